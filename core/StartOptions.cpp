/*
 * Turns the command line into StartOptions. The option names are declared once and the values are
 * read after parsing. Server and site texts go through ParseServerAddress and ParseSiteAddress,
 * which can also be used on their own. Any unacceptable value ends reading with nothing and one
 * message.
 */
#include "StartOptions.h"

#include <QCommandLineParser>

namespace {

const QString DataDirOption = QStringLiteral("data-dir");
const QString ServerOption = QStringLiteral("server");
const QString SiteOption = QStringLiteral("site");
const QString TlsOption = QStringLiteral("tls");
const QString TlsNoVerifyOption = QStringLiteral("tls-no-verify");

std::optional<quint16> ParsePort(QStringView text)
{
    // At most five characters, so toInt cannot overflow; leading zeros pass, "00080" giving 80.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts; the code-point test keeps only 0 to 9.
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
    }
    const int port = text.toInt();
    // 0 and 65536 to 99999 are refused.
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

void SetError(QString *error, const QString &message)
{
    // A null error pointer just drops the message.
    if (error)
        *error = message;
}

} // namespace

std::optional<ServerAddress> ParseServerAddress(const QString &text)
{
    ServerAddress address;
    QStringView rest;
    // "[::1]:8080" gives host ::1 and port 8080; "[::1]" gives no port; "[::1]x" fails.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        address.host = text.mid(1, close - 1);
        rest = QStringView(text).mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        rest = rest.mid(1);
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        address.host = text.left(colon);
        rest = QStringView(text).mid(colon + 1);
        if (rest.isEmpty())
            return std::nullopt;
    } else {
        address.host = text; // a name, an IPv4 address or a bare IPv6 address
    }
    // "[]" and empty text end here.
    if (address.host.isEmpty())
        return std::nullopt;
    if (!rest.isEmpty()) {
        address.port = ParsePort(rest);
        if (!address.port)
            return std::nullopt;
    }
    return address;
}

std::optional<QUrl> ParseSiteAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A full address must be http or https with a host, and carry no query, fragment or user name.
    if (trimmed.contains(QStringLiteral("://"))) {
        QUrl url(trimmed, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https") ||
            url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
            return std::nullopt;
        return url;
    }
    const std::optional<ServerAddress> address = ParseServerAddress(trimmed);
    if (!address)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address->host);
    if (address->port)
        url.setPort(*address->port);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void AddStartOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(DataDirOption, QStringLiteral("Keep the program's files in DIR."),
                                        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(
        ServerOption, QStringLiteral("Connect to HOST (and PORT) instead of the server of init_ip.ini."),
        QStringLiteral("HOST[:PORT]")));
    parser.addOption(QCommandLineOption(
        SiteOption, QStringLiteral("Open the web site's pages at ADDRESS instead of the site of init_ip.ini."),
        QStringLiteral("[http://]HOST[:PORT]")));
    parser.addOption(QCommandLineOption(
        TlsOption, QStringLiteral("Speak TLS to the server; a certificate no authority vouches for is put to you "
                                  "once, with its fingerprint.")));
    parser.addOption(QCommandLineOption(
        TlsNoVerifyOption, QStringLiteral("Speak TLS to the server and take any certificate (private against "
                                          "listeners only, not against someone posing as the server).")));
}

std::optional<StartOptions> ReadStartOptions(const QCommandLineParser &parser, QString *error)
{
    StartOptions options;
    if (parser.isSet(DataDirOption)) {
        options.dataDir = parser.value(DataDirOption);
        // An empty value would look the same as no option at all, so it is refused.
        if (options.dataDir.isEmpty()) {
            SetError(error, QStringLiteral("--data-dir needs a folder."));
            return std::nullopt;
        }
    }
    if (parser.isSet(ServerOption)) {
        // The server text is trimmed here; ParseSiteAddress trims its own.
        options.server = ParseServerAddress(parser.value(ServerOption).trimmed());
        if (!options.server) {
            SetError(error, QStringLiteral("--server needs HOST or HOST:PORT with a port from 1 to 65535."));
            return std::nullopt;
        }
    }
    if (parser.isSet(SiteOption)) {
        options.site = ParseSiteAddress(parser.value(SiteOption));
        if (!options.site) {
            SetError(error, QStringLiteral("--site needs HOST[:PORT] or an http or https address."));
            return std::nullopt;
        }
    }
    // Unset when neither flag is given; --tls-no-verify wins when both are, giving false.
    if (parser.isSet(TlsOption) || parser.isSet(TlsNoVerifyOption))
        options.tlsVerify = !parser.isSet(TlsNoVerifyOption);
    return options;
}

std::optional<StartOptions> ParseStartOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    AddStartOptions(parser);
    // Unknown options and missing values end here with the parser's own message.
    if (!parser.parse(arguments)) {
        SetError(error, parser.errorText());
        return std::nullopt;
    }
    return ReadStartOptions(parser, error);
}
