/*
 * Owns one listening socket and keeps one asynchronous accept pending on its context. Each
 * accepted socket is created on the context that Target picks, wrapped in a NetStream (TLS once
 * UseTls was called) and handed to Accepted, and then the next accept starts. Errors that concern
 * one connection are retried at once; any other error pauses accepting on a one-second timer,
 * which DescriptorFreed can cut short from another thread, hence the atomic pause flag.
 */
#include "AcceptLoop.h"

#include "ServerLog.h"

#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>

#include <cerrno>

namespace {

// Errors that concern one connection only: the next accept is fine.
bool Transient(const asio::error_code &error)
{
    // These mean the pending connection failed or the call was interrupted, so another accept can
    // go ahead immediately.
    return error == asio::error::connection_aborted || error == asio::error::interrupted ||
           error == asio::error::try_again || error == asio::error::would_block || error.value() == EPROTO ||
           error.value() == EPERM || error.value() == ENETDOWN || error.value() == ENOPROTOOPT ||
           error.value() == EHOSTDOWN || error.value() == ENONET || error.value() == EHOSTUNREACH ||
           error.value() == EOPNOTSUPP || error.value() == ENETUNREACH;
}

bool OutOfDescriptors(const asio::error_code &error)
{
    return error == asio::error::no_descriptors || error.value() == ENFILE || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory;
}

} // namespace

AcceptLoop::AcceptLoop(asio::io_context &context, const QString &name)
    : m_context(context), m_name(name), m_acceptor(context), m_retry(context)
{
}

bool AcceptLoop::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    asio::error_code failure;
    // Any failing step closes the acceptor again, so the IPv4 fallback can open it afresh.
    auto open = [&](const asio::ip::tcp::endpoint &endpoint, bool dualStack) {
        failure.clear();
        m_acceptor.open(endpoint.protocol(), failure);
        if (!failure && dualStack)
            m_acceptor.set_option(asio::ip::v6_only(false), failure);
        if (!failure)
            m_acceptor.set_option(asio::socket_base::reuse_address(true), failure);
        if (!failure)
            m_acceptor.bind(endpoint, failure);
        if (!failure)
            m_acceptor.listen(1024, failure);
        if (failure && m_acceptor.is_open()) {
            asio::error_code ignored;
            m_acceptor.close(ignored);
        }
        return !failure;
    };
    bool listening = false;
    if (address == QHostAddress::Any) {
        // Dual-stack IPv6 is tried first; if the system refuses it, plain IPv4 on the same port.
        listening = open(asio::ip::tcp::endpoint(asio::ip::tcp::v6(), port), true) ||
                    open(asio::ip::tcp::endpoint(asio::ip::tcp::v4(), port), false);
    } else {
        const asio::ip::address bound = asio::ip::make_address(address.toString().toStdString(), failure);
        listening = !failure && open(asio::ip::tcp::endpoint(bound, port), false);
    }
    if (!listening) {
        *error = QString::fromStdString(failure.message());
        return false;
    }
    // Read back from the socket, so a request for port 0 reports the port the system chose.
    m_port = m_acceptor.local_endpoint(failure).port();
    return true;
}

void AcceptLoop::Start(Target target, Accepted accepted)
{
    m_target = std::move(target);
    m_accepted = std::move(accepted);
    asio::post(m_context, [this] { AcceptNext(); });
}

void AcceptLoop::AcceptNext()
{
    m_acceptor.async_accept(m_target(), [this](const asio::error_code &error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted)
            return;
        if (error) {
            Failed(error);
            return;
        }
        // exchange(false) logs the recovery once, on the first accept after a pause.
        if (m_paused.exchange(false)) {
            LogLine(QStringLiteral("%1 port: accepting again").arg(m_name));
        }
        asio::error_code failure;
        const asio::ip::tcp::endpoint peer = socket.remote_endpoint(failure);
        // A socket whose peer cannot be read is dropped here as it goes out of scope; accepting
        // continues.
        if (!failure) {
            asio::ip::address address = peer.address();
            // An IPv4 client on a dual-stack port arrives as an IPv4-mapped IPv6 address and is
            // reported as plain IPv4.
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            m_accepted(m_tls ? NetStream(std::move(socket), *m_tls) : NetStream(std::move(socket)),
                       address.to_string(), peer.port());
        }
        AcceptNext();
    });
}

void AcceptLoop::Failed(const asio::error_code &error)
{
    if (Transient(error)) {
        AcceptNext();
        return;
    }
    // Anything else would fail again at once: wait for a freed descriptor or a second.
    if (!m_paused.exchange(true)) {
        const QString what = OutOfDescriptors(error) ? QStringLiteral("out of descriptors") : QStringLiteral("accept failed");
        LogLine(QStringLiteral("%1 port: %2 (%3); accepting paused until a descriptor is freed or a second has passed")
                    .arg(m_name, what, QString::fromStdString(error.message())));
    }
    m_retry.expires_after(std::chrono::seconds(1));
    m_retry.async_wait([this](const asio::error_code &waitError) {
        if (!waitError)
            AcceptNext();
    });
}

void AcceptLoop::DescriptorFreed()
{
    if (!m_paused)
        return;
    asio::post(m_context, [this] {
        // cancel returns how many waits it cancelled. Only when the one-second wait was still
        // pending is accept restarted here. That wait's handler then sees an error and does
        // nothing, so exactly one accept stays pending.
        if (m_paused && m_retry.cancel() > 0)
            AcceptNext();
    });
}
