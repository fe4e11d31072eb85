#include "DatabaseUrl.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// libpq options that only choose how to connect; anything else (host overrides, a
// password in the query) is refused so the address means what it shows.
bool AllowedOption(const QString &key)
{
    return key == u"sslmode" || key == u"sslrootcert" || key == u"connect_timeout" || key == u"application_name";
}

} // namespace

std::optional<DatabaseUrl> DatabaseUrl::Parse(const QString &text, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"postgresql" && scheme != u"postgres")) {
        *error = QStringLiteral("the database address must be postgresql://USER@HOST:PORT/NAME");
        return std::nullopt;
    }
    DatabaseUrl parsed;
    parsed.Host = url.host();
    parsed.Port = url.port(5432);
    parsed.User = url.userName(QUrl::FullyDecoded);
    parsed.Password = url.password(QUrl::FullyDecoded);
    parsed.Name = url.path(QUrl::FullyDecoded).mid(1);
    if (parsed.Name.isEmpty() || parsed.Name.contains(u'/')) {
        *error = QStringLiteral("the database address names no database");
        return std::nullopt;
    }
    QStringList options;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!AllowedOption(key) || value.contains(u';') || value.contains(u'=')) {
            *error = QStringLiteral("the database address has an option not taken: %1").arg(key);
            return std::nullopt;
        }
        options << key + u'=' + value;
    }
    parsed.ConnectOptions = options.join(u';');
    return parsed;
}

QString DatabaseUrl::Redacted(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid())
        return QStringLiteral("(an address that does not parse)");
    return url.toDisplayString(QUrl::RemovePassword);
}
