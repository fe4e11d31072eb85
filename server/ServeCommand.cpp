/*
 * Runs the serve command. It checks the words and options, the listen address and the ports before
 * it touches the disk. Then it prepares the data folder, the settings, the database and, if asked,
 * TLS. It starts the I/O threads and a watcher that ends Qt's event loop on a signal. The chat and
 * web servers live only in an inner block around the event loop, so they are destroyed before the
 * final log line. Every early failure is logged and returns exit status 1.
 */
#include "ServeCommand.h"

#include "AccountStore.h"
#include "ChatServer.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "Database.h"
#include "DatabaseUrl.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "SignalWatcher.h"
#include "TlsSetup.h"
#include "net/IoThreads.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

// A missing option gives the fallback, and "0" is accepted. A value that is not a number, or is
// above 65535, gives nothing. For example, "--port 70000" gives nothing and "--port 8080" gives
// 8080.
std::optional<quint16> Port(const CommandLine &line, const QString &name, quint16 fallback)
{
    if (!line.Options.contains(name))
        return fallback;
    bool ok = false;
    const uint value = line.Option(name).toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// Every connection is a descriptor; the soft limit (often 1024) would cap the server
// well below what it can serve.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    // Only the soft limit is raised, and only up to the hard limit. A failed setrlimit is ignored,
    // and the server runs with the old limit.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Fail(const QString &reason)
{
    LogLine(reason);
    return 1;
}

} // namespace

QStringList ServeOptions()
{
    return {QStringLiteral("data-dir"),   QStringLiteral("config"),     QStringLiteral("listen"),
            QStringLiteral("port"),       QStringLiteral("voice-port"), QStringLiteral("video-port"),
            QStringLiteral("web-port"),   QStringLiteral("database")};
}

int RunServe(const CommandLine &line, const QString &dataDir)
{
    // Any word after the first makes the command fail.
    if (line.Words.size() != 1)
        return Fail(QStringLiteral("serve takes no arguments; see --help"));
    const QString optionProblem = line.CheckOptions(ServeOptions());
    if (!optionProblem.isEmpty())
        return Fail(optionProblem);

    QHostAddress address(QHostAddress::Any);
    // setAddress accepts only a numeric address; without --listen the server listens on every
    // address.
    if (line.Options.contains(QStringLiteral("listen")) &&
        !address.setAddress(line.Option(QStringLiteral("listen"))))
        return Fail(QStringLiteral("--listen needs a numeric address"));
    // Without options the text, voice and video ports are 20049, 20050 and 20051.
    const std::optional<quint16> text = Port(line, QStringLiteral("port"), 20049);
    const std::optional<quint16> voice = Port(line, QStringLiteral("voice-port"), 20050);
    const std::optional<quint16> video = Port(line, QStringLiteral("video-port"), 20051);
    if (!text || !voice || !video)
        return Fail(QStringLiteral("a port must be 0 to 65535"));

    QString error;
    if (!DataFolder::Prepare(dataDir, &error))
        return Fail(error);
    ServerSettings settings = ServerSettings::Load(dataDir, line.Option(QStringLiteral("config")));
    // --database overrides database/url from the settings file, for this run only.
    if (line.Options.contains(QStringLiteral("database")))
        settings.DatabaseUrl = line.Option(QStringLiteral("database"));
    // The web/port setting, clamped into 0..65535, is the fallback, so --web-port takes precedence
    // over the file.
    const std::optional<quint16> webPort =
        Port(line, QStringLiteral("web-port"), quint16(qBound(0, settings.WebPort, 65535)));
    if (!webPort)
        return Fail(QStringLiteral("a port must be 0 to 65535"));
    Database database;
    Database::Options databaseOptions;
    databaseOptions.Url = settings.DatabaseUrl;
    if (!database.Open(dataDir, databaseOptions))
        return Fail(QStringLiteral("cannot open the database: %1").arg(database.Error()));
    AccountStore store(database.Connection());
    std::unique_ptr<asio::ssl::context> tls;
    if (settings.TlsEnabled) {
        tls = TlsSetup::MakeContext(TlsSetup::Resolve(dataDir, settings.TlsCertificate),
                                    TlsSetup::Resolve(dataDir, settings.TlsKey), &error);
        if (!tls)
            return Fail(QStringLiteral("cannot use TLS: %1 (`parlomexd cert make` writes a first pair)").arg(error));
    }

    // Ignoring SIGPIPE makes a write to a closed socket return an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();
    IoThreads io(settings.IoThreads);
    SignalWatcher signals(io.Context(0));
    if (!signals.IsValid())
        return Fail(QStringLiteral("cannot watch for SIGTERM"));
    // The handler only quits the event loop; QCoreApplication::exec then returns, and the servers
    // are torn down in order.
    QObject::connect(&signals, &SignalWatcher::Terminate, qApp, [](int signalNumber) {
        LogLine(QStringLiteral("signal %1: shutting down").arg(signalNumber));
        QCoreApplication::quit();
    });

    int status = 0;
    {
        ChatServer server(settings, store, io);
        if (tls)
            server.UseTls(tls.get());
        if (!server.Listen(address, *text, *voice, *video, &error))
            return Fail(QStringLiteral("cannot listen: %1").arg(error));
        WebServer web(settings, dataDir);
        if (!web.Listen(address, *webPort, &error))
            return Fail(QStringLiteral("cannot listen: web port %1: %2").arg(*webPort).arg(error));
        // The I/O threads start only after both servers have bound their ports.
        io.Start();
        // The ready line goes to standard output and reports the ports as the servers give them,
        // not as they were asked for.
        const QByteArray ready = QStringLiteral("parlomexd listening text=%1 voice=%2 video=%3 web=%4\n")
                                     .arg(server.TextPort())
                                     .arg(server.VoicePort())
                                     .arg(server.VideoPort())
                                     .arg(web.Port())
                                     .toUtf8();
        std::fwrite(ready.constData(), 1, size_t(ready.size()), stdout);
        std::fflush(stdout);
        // An empty database URL means SQLite. Any other URL is logged only in its redacted form.
        LogLine(QStringLiteral("serving %1 on %2 with %3 I/O threads, database %4%5")
                    .arg(dataDir, address.toString())
                    .arg(io.Count())
                    .arg(settings.DatabaseUrl.isEmpty() ? QStringLiteral("SQLite")
                                                        : DatabaseUrl::Redacted(settings.DatabaseUrl),
                         tls ? QStringLiteral(", TLS on every port") : QString()));
        status = QCoreApplication::exec();
    }
    LogLine(QStringLiteral("stopped"));
    return status;
}
