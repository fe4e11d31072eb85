#pragma once

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// A browser's side of the web site for tests: GET and POST over real HTTP with a
// cookie jar of its own, waiting for each answer.
class WebClient
{
public:
    explicit WebClient(quint16 port) : m_port(port) {}

    struct Page
    {
        int Status = 0;
        QByteArray ContentType;
        QByteArray Body;
        QString Text() const { return QString::fromUtf8(Body); }
        // The value of a hidden field of the page's form.
        QString Field(const QString &name) const
        {
            const QRegularExpression field(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
            return field.match(Text()).captured(1);
        }
    };

    QUrl Url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
    }

    Page Get(const QString &pathAndQuery) { return Wait(m_network.get(QNetworkRequest(Url(pathAndQuery)))); }
    Page GetUrl(const QUrl &url) { return Wait(m_network.get(QNetworkRequest(url))); }

    Page Post(const QString &path, const QList<QPair<QString, QString>> &fields)
    {
        QByteArray body;
        for (const auto &[key, value] : fields)
            body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        QNetworkRequest request(Url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        return Wait(m_network.post(request, body));
    }

    // Gets the form at path for its token, then posts fields with it.
    Page Submit(const QString &path, QList<QPair<QString, QString>> fields)
    {
        const Page form = Get(path);
        fields.prepend({QStringLiteral("csrf"), form.Field(QStringLiteral("csrf"))});
        return Post(path, fields);
    }

    void ForgetCookies() { m_network.setCookieJar(new QNetworkCookieJar); }

private:
    static Page Wait(QNetworkReply *reply)
    {
        std::unique_ptr<QNetworkReply> owner(reply);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
            return {};
        Page page;
        page.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        page.Body = reply->readAll();
        return page;
    }

    quint16 m_port;
    QNetworkAccessManager m_network;
};
