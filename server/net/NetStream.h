#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>

#include <memory>
#include <utility>

// One accepted connection as the links see it: the TCP socket itself, or TLS over it
// when the port speaks TLS. A plain link is read by waiting for readiness and reading
// what the socket holds (no buffer per idle connection); a TLS link cannot be, since
// the TLS layer may hold decrypted bytes the socket no longer signals, so the links
// read it with an asynchronous read into a buffer of their own.
class NetStream
{
public:
    using Socket = asio::ip::tcp::socket;
    using Tls = asio::ssl::stream<Socket>;

    explicit NetStream(Socket socket) : m_plain(std::make_unique<Socket>(std::move(socket))) {}
    NetStream(Socket socket, asio::ssl::context &context)
        : m_tls(std::make_unique<Tls>(std::move(socket), context))
    {
    }

    bool IsTls() const { return m_tls != nullptr; }
    Socket &Lowest() { return m_tls ? m_tls->next_layer() : *m_plain; }
    Socket::executor_type Executor() { return Lowest().get_executor(); }

    // TLS only: the server's side of the handshake.
    template <typename Handler> void AsyncHandshake(Handler &&handler)
    {
        m_tls->async_handshake(asio::ssl::stream_base::server, std::forward<Handler>(handler));
    }
    // TLS only.
    template <typename Buffer, typename Handler> void AsyncReadSome(const Buffer &buffer, Handler &&handler)
    {
        m_tls->async_read_some(buffer, std::forward<Handler>(handler));
    }
    // TLS writes the first buffer of the sequence; the plain socket gathers them all.
    template <typename Buffers, typename Handler> void AsyncWriteSome(const Buffers &buffers, Handler &&handler)
    {
        if (m_tls)
            m_tls->async_write_some(buffers, std::forward<Handler>(handler));
        else
            m_plain->async_write_some(buffers, std::forward<Handler>(handler));
    }
    // Closes the descriptor at once: a TLS close_notify is not waited for, since the
    // inner protocol says itself when a conversation ends.
    void Close()
    {
        asio::error_code ignored;
        Lowest().shutdown(Socket::shutdown_both, ignored);
        Lowest().close(ignored);
    }

private:
    std::unique_ptr<Socket> m_plain;
    std::unique_ptr<Tls> m_tls;
};
