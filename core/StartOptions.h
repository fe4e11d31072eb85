#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QCommandLineParser;

inline constexpr quint16 DefaultServerPort = 20049;
// The server address when init_ip.ini does not name one.
inline const QString DefaultServerAddress = QStringLiteral("127.0.0.1");

// A server as "HOST", "HOST:PORT", "[IPV6]:PORT", "[IPV6]" or a bare IPv6 address.
struct ServerAddress
{
    QString host;
    std::optional<quint16> port;
};

// Nothing when the host is empty or a port is given that is not 1 to 65535.
std::optional<ServerAddress> ParseServerAddress(const QString &text);

// The web site's address: "http://HOST[:PORT][/PATH]", "https://..." or a bare
// "HOST[:PORT]" (http). Nothing for any other scheme or no host.
std::optional<QUrl> ParseSiteAddress(const QString &text);

// What the command line chose.
struct StartOptions
{
    QString dataDir;                     // --data-dir DIR: the program folder
    std::optional<ServerAddress> server; // --server HOST[:PORT]: instead of init_ip.ini
    std::optional<QUrl> site;            // --site ADDRESS: the web site, instead of init_ip.ini
    // --tls: TLS to the server, whatever init_ip.ini says; --tls-no-verify: TLS taking
    // any certificate.
    std::optional<bool> tlsVerify;
};

// Declares --data-dir and --server; the caller may add more (help, version).
void AddStartOptions(QCommandLineParser &parser);

// The options of a parser that has parsed; nothing, with a message for the user, when
// a value is not acceptable.
std::optional<StartOptions> ReadStartOptions(const QCommandLineParser &parser, QString *error = nullptr);

// Parses arguments (the program name first) with just these options.
std::optional<StartOptions> ParseStartOptions(const QStringList &arguments, QString *error = nullptr);
