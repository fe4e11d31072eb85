/*
 * Reads cookies and url-encoded form bodies out of raw request bytes. A cookie's value is
 * everything after the first '=' of the first pair with that name, and of repeated form fields
 * only the first is kept.
 */
#include "WebExchange.h"

QByteArray WebRequest::CookieValue(const QByteArray &name) const
{
    for (const QByteArray &part : Cookie.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        // A pair with no name or no '=' never matches.
        if (equals > 0 && pair.left(equals) == name)
            return pair.mid(equals + 1);
    }
    return {};
}

QHash<QString, QString> WebRequest::ParseForm(const QByteArray &body)
{
    QHash<QString, QString> form;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // "+" is a blank in a form; a real plus sign arrives as %2B.
        key.replace('+', ' ');
        // Done before percent-decoding, so "a+b%2B" becomes "a b+".
        value.replace('+', ' ');
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(key));
        if (!form.contains(name)) // the first of repeated fields counts
            form.insert(name, QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}
