#include "MediaListener.h"

#include "ServerLog.h"

MediaListener::MediaListener(asio::io_context &context, const QString &kind)
    : m_context(context), m_kind(kind), m_accept(context, kind)
{
}

bool MediaListener::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    return m_accept.Listen(address, port, error);
}

void MediaListener::Start()
{
    m_accept.Start([this]() -> asio::io_context & { return m_context; },
                   [this](asio::ip::tcp::socket socket, const std::string &address, quint16 port) {
                       asio::error_code ignored;
                       socket.close(ignored);
                       m_accept.DescriptorFreed();
                       LogLine(QStringLiteral("%1 peer=%2:%3 refused: no %1 relay yet")
                                   .arg(m_kind, QString::fromStdString(address))
                                   .arg(port));
                   });
}
