#pragma once

#include "NetStream.h"

#include <QHostAddress>
#include <QString>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <functional>

// A listening port and its accepts, on one I/O thread. When the process has no
// descriptor left for a new connection (or accept fails otherwise for more than that
// one connection), accepting pauses (logged once) until a descriptor is freed or a
// second has passed, instead of failing again at once for ever.
class AcceptLoop
{
public:
    // Gives the context a new connection's socket belongs to.
    using Target = std::function<asio::io_context &()>;
    // The new connection (TLS not yet shaken hands on a TLS port) and its peer's address
    // (an IPv4 peer of a dual-stack port as IPv4).
    using Accepted = std::function<void(NetStream stream, const std::string &address, quint16 port)>;

    AcceptLoop(asio::io_context &context, const QString &name);

    // Binds and listens; QHostAddress::Any takes IPv6 and IPv4 where the system allows.
    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 Port() const { return m_port; }
    // Before Start: every connection speaks TLS with this context (which must outlive
    // the loop); the links shake hands on their own threads.
    void UseTls(asio::ssl::context *context) { m_tls = context; }

    // Accepts from now on (on the loop's thread once it runs).
    void Start(Target target, Accepted accepted);
    // Any thread: a descriptor was closed, so a paused loop tries again now.
    void DescriptorFreed();

private:
    void AcceptNext();
    void Failed(const asio::error_code &error);

    asio::io_context &m_context;
    QString m_name;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_retry;
    quint16 m_port = 0;
    Target m_target;
    Accepted m_accepted;
    asio::ssl::context *m_tls = nullptr;
    std::atomic<bool> m_paused{false};
};
