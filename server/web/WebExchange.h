#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One request as the site sees it, independent of the HTTP library that parsed it.
struct WebRequest
{
    enum class Method { Get, Post, Other };
    Method Verb = Method::Get;
    QString Path;
    QUrlQuery Query;
    QHash<QString, QString> Form; // a POST's url-encoded fields
    QString Peer;                 // the address the budgets count by
    QByteArray Cookie;            // the Cookie header as sent
    qint64 BodyBytes = 0;

    QString QueryValue(const QString &key) const { return Query.queryItemValue(key, QUrl::FullyDecoded); }
    // The value of one cookie, or empty.
    QByteArray CookieValue(const QByteArray &name) const;
    // Parses an application/x-www-form-urlencoded body.
    static QHash<QString, QString> ParseForm(const QByteArray &body);
};

struct WebResponse
{
    int Status = 200;
    QByteArray ContentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers; // besides type, length and the safety headers

    static WebResponse Html(int status, const QString &html)
    {
        WebResponse response;
        response.Status = status;
        response.Body = html.toUtf8();
        return response;
    }
};
