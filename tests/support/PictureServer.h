/*
 * A loopback HTTP responder whose answers a test chooses through the request path. A new
 * connection gets a readyRead handler, and Answer gathers that socket's bytes until the header
 * ends. It then counts the path, writes the whole response and closes the socket. m_served is the
 * tally the test reads back, and m_requests holds each socket's partial request between reads.
 */
#pragma once

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A small web server on 127.0.0.1: it counts the requests for each path and answers
// by the path: "missing" 404, "page" an HTML page, "silent" never, "huge" a BMP
// picture of 9 MB, anything else a BMP picture of 30 x 60 pixels.
class PictureServer : public QObject
{
public:
    PictureServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal may stand for several queued connections, so the loop takes
        // them until none are left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        });
    }

    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // A path that was never requested reads as 0 through QMap::value's default.
    int Served(const QString &path) const { return m_served.value(path); }
    int ServedAll() const
    {
        int total = 0;
        for (const int n : m_served)
            total += n;
        return total;
    }

    static QSize PictureSize() { return {30, 60}; }

private:
    void Answer(QTcpSocket *socket)
    {
        // A request can arrive over several readyRead calls, so bytes are added to this socket's
        // buffer until the blank line that ends the header shows up.
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The path is the second blank-separated token of the request line, e.g. "GET /a.bmp
        // HTTP/1.1" gives "/a.bmp"; matching below is by substring.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        // Counting happens before the "silent" check, so requests that never get an answer still
        // show in Served.
        ++m_served[path];
        if (path.contains(u"silent"))
            return;
        QByteArray status = "200 OK";
        QByteArray type = "image/bmp";
        QByteArray body;
        if (path.contains(u"missing")) {
            status = "404 Not Found";
            type = "text/html";
            body = "<html>not here</html>";
        } else if (path.contains(u"huge")) {
            // The large picture is built once, on the first such request, and reused by every
            // later "huge" request.
            static const QByteArray huge = [] {
                QImage picture(2000, 1500, QImage::Format_RGB32);
                picture.fill(Qt::darkRed);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                picture.save(&buffer, "BMP");
                return bytes;
            }();
            body = huge;
        } else if (path.contains(u"page")) {
            type = "text/html";
            body = "<html>a page</html>";
        } else {
            QImage picture(PictureSize(), QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "BMP");
        }
        // Content-Length comes from the body actually built, and the socket is closed once the
        // write is queued, so each connection carries one request.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                      "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, int> m_served;
    QMap<QTcpSocket *, QByteArray> m_requests;
};
