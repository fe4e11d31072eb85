#pragma once

#include <QHostAddress>
#include <QString>
#include <QThread>

struct ServerSettings;
class WebHost;

// The web site on a thread of its own (Qt HTTP Server on a QTcpServer there, with the
// site's own database connection), so that page requests, their password hashing and
// their database reads never hold up the chat server's I/O threads or its services.
class WebServer
{
public:
    WebServer(const ServerSettings &settings, const QString &dataDir);
    // Stops the thread; requests under way finish first.
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Opens the database and listens (port 0: the system picks); false with the reason.
    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 Port() const { return m_port; }

private:
    const ServerSettings &m_settings;
    QString m_dataDir;
    QThread m_thread;
    WebHost *m_host = nullptr; // lives on m_thread
    quint16 m_port = 0;
};
