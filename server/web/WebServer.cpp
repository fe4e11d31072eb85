/*
 * Runs the site on its own thread. Listen starts the thread, moves a new WebHost there and runs
 * its Start as a blocking queued call; Start opens the web database, listens, and builds the
 * WebSite with the port actually bound. Each request is then copied into a WebRequest, passed to
 * WebSite::Handle, and written back by Write with the fixed safety headers. The destructor deletes
 * the host on its thread before stopping the thread.
 */
#include "WebServer.h"

#include "Database.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "WebSite.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// The largest request body taken: the forms are a few hundred bytes.
constexpr qint64 kMaxBodyBytes = 64 * 1024;

// HEAD is routed like GET; Write then drops the body.
WebRequest::Method MethodOf(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
    case QHttpServerRequest::Method::Head:
        return WebRequest::Method::Get;
    case QHttpServerRequest::Method::Post:
        return WebRequest::Method::Post;
    default:
        return WebRequest::Method::Other;
    }
}

} // namespace

// The HTTP side: turns Qt HTTP Server's requests into WebRequests for the site and its
// answers into responses with the same safety headers on every page.
class WebHost : public QAbstractHttpServer
{
public:
    WebHost(const ServerSettings &settings, QString dataDir) : m_settings(settings), m_dataDir(std::move(dataDir)) {}

    bool Start(const QHostAddress &address, quint16 port, quint16 *bound, QString *error)
    {
        Database::Options options;
        options.Role = QStringLiteral("web");
        options.BusyTimeoutMs = m_settings.DatabaseBusyTimeoutMs;
        options.Url = m_settings.DatabaseUrl;
        // The database is opened before listening, so a failed open leaves no port open.
        if (!m_database.Open(m_dataDir, options)) {
            *error = QStringLiteral("web database: %1").arg(m_database.Error());
            return false;
        }
        auto *server = new QTcpServer(this);
        if (!server->listen(address, port)) {
            *error = server->errorString();
            delete server;
            return false;
        }
        bind(server);
        *bound = server->serverPort();
        // The site gets the port actually bound, which differs from the one asked for when that
        // was 0.
        m_site = std::make_unique<WebSite>(m_settings, m_dataDir, m_database.Connection(), *bound);
        return true;
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        WebRequest web;
        web.Verb = MethodOf(request.method());
        web.Path = request.url().path();
        web.Query = request.query();
        web.Peer = request.remoteAddress().toString();
        // Without the header, the split yields one empty entry, which is not an address, so the
        // socket's address stays.
        if (m_settings.WebTrustForwardedFor != 0) {
            // The proxy in front appends the address it saw last.
            const QByteArray forwarded = request.value(QByteArrayLiteral("X-Forwarded-For"));
            const QString last = QString::fromLatin1(forwarded.split(',').last().trimmed());
            if (!QHostAddress(last).isNull())
                web.Peer = last;
        }
        web.Cookie = request.value(QByteArrayLiteral("Cookie"));
        const QByteArray body = request.body();
        web.BodyBytes = body.size();
        WebResponse response;
        if (!m_site) {
            response = WebResponse::Html(503, QStringLiteral("Not available"));
        } else if (body.size() > kMaxBodyBytes) {
            response = WebResponse::Html(413, QStringLiteral("Too large"));
        } else {
            if (web.Verb == WebRequest::Method::Post)
                web.Form = WebRequest::ParseForm(body);
            response = m_site->Handle(web);
        }
        Write(request, socket, response);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Write(request, socket, WebResponse::Html(404, QStringLiteral("Not found")));
    }

private:
    void Write(const QHttpServerRequest &request, QTcpSocket *socket, const WebResponse &response)
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(response.Status));
        responder.writeHeader(QByteArrayLiteral("Content-Type"), response.ContentType);
        // For HEAD this still states the full body's length, as GET would, although no body
        // follows.
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(response.Body.size()));
        responder.writeHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        // Pages run no scripts and load nothing but pictures; the reset link's address
        // never leaves in a Referer.
        responder.writeHeader(QByteArrayLiteral("Content-Security-Policy"),
                              QByteArrayLiteral("default-src 'none'; img-src * data:; style-src 'unsafe-inline'; "
                                                "form-action 'self'; frame-ancestors 'none'"));
        responder.writeHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
        responder.writeHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
        // The site's own headers, such as Set-Cookie and Cache-Control, follow the fixed ones.
        for (const auto &[name, value] : response.Headers)
            responder.writeHeader(name, value);
        if (request.method() == QHttpServerRequest::Method::Head)
            responder.writeBody(QByteArray());
        else
            responder.writeBody(response.Body);
    }

    const ServerSettings &m_settings;
    QString m_dataDir;
    Database m_database;
    std::unique_ptr<WebSite> m_site;
};

WebServer::WebServer(const ServerSettings &settings, const QString &dataDir)
    : m_settings(settings), m_dataDir(dataDir)
{
    m_thread.setObjectName(QStringLiteral("web"));
}

WebServer::~WebServer()
{
    // The host is deleted through a blocking call on its own thread, where its socket and database
    // connection live, and only then is the thread stopped.
    if (m_host) {
        WebHost *host = m_host;
        QMetaObject::invokeMethod(
            host, [host] { delete host; }, Qt::BlockingQueuedConnection);
        m_host = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
}

bool WebServer::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    // The thread must run first, because the blocking call below waits on its event loop.
    m_thread.start();
    auto *host = new WebHost(m_settings, m_dataDir);
    host->moveToThread(&m_thread);
    bool ok = false;
    quint16 bound = 0;
    QString reason;
    // The lambda may capture locals by reference because the call returns only after the lambda
    // has run.
    QMetaObject::invokeMethod(
        host, [&] { ok = host->Start(address, port, &bound, &reason); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        // A host that failed to start is deleted on its thread; the thread itself stops in the
        // destructor.
        QMetaObject::invokeMethod(
            host, [host] { delete host; }, Qt::BlockingQueuedConnection);
        *error = reason;
        return false;
    }
    m_host = host;
    m_port = bound;
    return true;
}
