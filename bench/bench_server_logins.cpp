// Load generator for parlomexd: logs in many clients at once over loopback and reports
// logins per second and the server's resident memory per connected client.
//
// Two floors, each measured in the same run on the same machine:
//  - connect plus handshake per second on the same server, for logins with cheap
//    password hashes (what the server's own work per login costs);
//  - Argon2id verifications per second on as many threads as the server uses, for
//    logins with the default (interactive) hashes, which that work bounds.
//
// bench_server_logins [--clients N] [--argon-clients M] [--runs R] [--window W]

#include "ParlomexVersion.h"
#include "PasswordHasher.h"
#include "TComClient.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sodium.h>
#include <sys/resource.h>

namespace {

// Every imported account has this one password; each Login request sends it, and
// VerificationsPerSecond hashes and verifies it.
const QString kPassword = QStringLiteral("bench-password");

// Defaults used when a flag is absent or its value is not a positive integer.
struct Options
{
    int Clients = 1000;
    int ArgonClients = 60;
    int Runs = 3;
    int Window = 200; // connections being opened or logged in at one time
};

// Reads the arguments two at a time, flag then value, from index 1 (index 0 is the program), so a
// flag with no value after it is dropped. toInt gives 0 for text that is not a number, and any
// value of zero or below leaves the default in place; unknown flags are skipped with their value.
Options ParseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (value <= 0)
            continue;
        if (arguments.at(i) == u"--clients")
            options.Clients = value;
        else if (arguments.at(i) == u"--argon-clients")
            options.ArgonClients = value;
        else if (arguments.at(i) == u"--runs")
            options.Runs = value;
        else if (arguments.at(i) == u"--window")
            options.Window = value;
    }
    return options;
}

// Lifts the soft limit on open descriptors up to the hard limit, because every wave keeps its
// sockets open until it is destroyed. A failure of either call is ignored and the old limit stays.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Finds the line "VmRSS:" in /proc/PID/status and returns its first number after the colon, in
// KiB. It returns -1 when the file cannot be opened or has no such line.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sorts a copy. An empty list gives 0, and an even count averages the two middle values: {3, 1, 2,
// 4} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

// The real parlomexd on a data folder of the bench's own.
class Server
{
public:
    explicit Server(const QString &dataDir) : m_dataDir(dataDir) {}
    ~Server() { Stop(); }

    // QSettings writes the value back to parlomexd.ini in the data folder when `ini` goes out of
    // scope. A setting therefore has to be written before the Import or Start that should read it.
    void Setting(const QString &key, const QString &value)
    {
        QSettings ini(m_dataDir + QStringLiteral("/parlomexd.ini"), QSettings::IniFormat);
        ini.setValue(key, value);
    }

    // Runs "account import" with the lines on standard input, one "name<TAB>password" per account.
    // It allows up to ten minutes, since slow hashes can make imports long, and it succeeds only
    // on exit code 0.
    bool Import(const QByteArray &lines)
    {
        QProcess admin;
        admin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        admin.start(QStringLiteral(PARLOMEXD_PATH), {QStringLiteral("account"), QStringLiteral("import"),
                                                     QStringLiteral("--data-dir"), m_dataDir});
        admin.write(lines);
        admin.closeWriteChannel();
        return admin.waitForFinished(600000) && admin.exitCode() == 0;
    }

    // Asks for port 0 on every listener, so the system picks free ports. The text port is learned
    // from the server's "parlomexd listening text=N" line on standard output, and standard error
    // is thrown away. Start is called again on the same QProcess in each run, after Stop.
    bool Start()
    {
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(PARLOMEXD_PATH),
                        {QStringLiteral("serve"), QStringLiteral("--data-dir"), m_dataDir,
                         QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                         QStringLiteral("0"), QStringLiteral("--voice-port"), QStringLiteral("0"),
                         QStringLiteral("--video-port"), QStringLiteral("0"), QStringLiteral("--web-port"),
                         QStringLiteral("0")});
        if (!m_process.waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("^parlomexd listening text=(\\d+)"));
        // Reset so that a port left from an earlier run is never taken as this run's.
        m_port = 0;
        // canReadLine comes first so lines already buffered are read without waiting. Otherwise
        // the loop waits up to 30 s for more output and gives up, with port 0, when none comes or
        // the process ends.
        while (m_port == 0 && (m_process.canReadLine() || m_process.waitForReadyRead(30000))) {
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_process.readLine()));
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
        }
        return m_port != 0;
    }

    // Asks the server to end, kills it if it has not ended within 10 s, then waits a further 5 s.
    // A server that is not running is left alone, so the destructor after an explicit Stop does
    // nothing.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 Port() const { return m_port; }
    // QProcess reports 0 when no process is running.
    qint64 Pid() const { return m_process.processId(); }

private:
    QString m_dataDir;
    QProcess m_process;
    quint16 m_port = 0;
};

// Opens count connections, at most window at a time still in progress; each shakes
// hands and, when names are given, logs in as the client does. The connections stay
// open until the wave is destroyed.
class Wave
{
public:
    // An empty `names` makes a handshake-only wave. Otherwise connection number i logs in as
    // names.at(i), so `names` needs at least `count` entries.
    Wave(quint16 port, int count, int window, QStringList names)
        : m_port(port), m_count(count), m_window(window), m_names(std::move(names))
    {
    }

    // Seconds from the first connection attempt to the last answer; negative when a
    // client failed.
    double Run()
    {
        // Opens up to `window` connections at once; each Finished opens the next, so at most
        // `window` are in progress. The event loop runs until Finished quits it. Example: count
        // 1000 and window 200 start 200 here and 800 more, one per finish.
        QEventLoop loop;
        m_loop = &loop;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < m_window && m_started < m_count; ++i)
            StartNext();
        // When everything finished or failed during StartNext, nothing would ever quit the loop,
        // so exec is skipped.
        if (m_done < m_count && !m_failed)
            loop.exec();
        // Cleared so a later Finished, such as an error on a connection still held open, never
        // reaches the loop that has ended.
        m_loop = nullptr;
        return m_failed ? -1 : double(clock.nsecsElapsed()) / 1e9;
    }

private:
    // Indexes are handed out in start order and select the account name. m_links owns the client,
    // so the raw pointer captured by the callbacks lives as long as the wave.
    void StartNext()
    {
        const int index = m_started++;
        auto link = std::make_unique<TComClient>();
        TComClient *client = link.get();
        m_links.push_back(std::move(link));
        client->SetHost(QStringLiteral("127.0.0.1"));
        client->SetPort(m_port);
        // The three requests are queued together on connect, with no wait for the handshake
        // answer.
        client->OnConnect = [this, client, index] {
            // The order the client uses: handshake, version, then the login.
            client->SendRequest(BuildWireMessage(u"CLIENT_SHAKE_HAND", {QStringLiteral("$5041524C")}));
            client->SendRequest(BuildWireMessage(u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)}));
            if (!m_names.isEmpty())
                client->SendRequest(BuildWireMessage(u"Login", {m_names.at(index),
                                                                kPassword,
                                                                QStringLiteral("BENCH"),
                                                                QStringLiteral("neWss"),
                                                                QStringLiteral("For Logins"),
                                                                {},
                                                                {},
                                                                {},
                                                                {},
                                                                {},
                                                                {},
                                                                {},
                                                                QStringLiteral(PARLOMEX_VERSION)}));
        };
        // One read may carry several messages; when OpenEnvelopes gives no text, nothing in that
        // read is counted. Only the awaited answer finishes a connection: the handshake reply in a
        // handshake wave, RLogin in a login wave. A login counts as good only when field 1 is
        // "OK".
        client->OnRead = [this](const QByteArray &body) {
            std::optional<QByteArray> text = OpenEnvelopes(body);
            WireMessage message;
            while (text && NextWireMessage(*text, message)) {
                const bool answer = m_names.isEmpty() ? message.Command == u"R_CLIENT_SHAKE_HAND"
                                                      : message.Command == u"RLogin";
                if (answer)
                    Finished(message.Command != u"RLogin" || message.Field(1) == u"OK");
            }
        };
        // A connection error counts as a failed finish.
        client->OnError = [this] { Finished(false); };
        client->SetActive(true);
    }

    // One failure marks the whole wave failed and stops further starts. The loop quits once every
    // started connection has been counted or the wave has failed.
    void Finished(bool ok)
    {
        if (!ok)
            m_failed = true;
        ++m_done;
        if (m_started < m_count && !m_failed)
            StartNext();
        if ((m_done == m_count || m_failed) && m_loop)
            m_loop->quit();
    }

    quint16 m_port;
    int m_count;
    int m_window;
    QStringList m_names;
    int m_started = 0;
    int m_done = 0;
    bool m_failed = false;
    // Set only while Run is executing.
    QEventLoop *m_loop = nullptr;
    // Every connection the wave opened; they close when the wave is destroyed.
    std::vector<std::unique_ptr<TComClient>> m_links;
};

// Round trips of CLIENT_GETVER from one connected client, every 10 ms while it runs:
// how long other work on the server keeps an answer waiting.
class LatencyProbe
{
public:
    // At most one CLIENT_GETVER is outstanding at a time: m_sent is valid only while a request
    // waits for its answer. The timer and the socket work only while some event loop runs, in
    // practice inside Wave::Run.
    explicit LatencyProbe(quint16 port)
    {
        m_link.SetHost(QStringLiteral("127.0.0.1"));
        m_link.SetPort(port);
        m_link.OnConnect = [this] {
            m_link.SendRequest(BuildWireMessage(u"CLIENT_SHAKE_HAND", {QStringLiteral("$5041524C")}));
        };
        m_link.OnRead = [this](const QByteArray &body) {
            std::optional<QByteArray> text = OpenEnvelopes(body);
            WireMessage message;
            while (text && NextWireMessage(*text, message)) {
                if (message.Command == u"R_CLIENT_SHAKE_HAND")
                    m_ready = true;
                // An answer that arrives with no request outstanding is not recorded.
                if (message.Command == u"R_CLIENT_GETVER" && m_sent.isValid()) {
                    m_millis << double(m_sent.nsecsElapsed()) / 1e6;
                    m_sent.invalidate();
                }
            }
        };
        m_link.SetActive(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // A tick that comes while an answer is still awaited sends nothing, so a slow answer
            // is one long sample, not several.
            if (m_ready && !m_sent.isValid()) {
                m_sent.start();
                m_link.SendRequest(BuildWireMessage(u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)}));
            }
        });
        m_timer.start(10);
    }

    // 0 when no round trip was recorded.
    double MedianMs() const { return Median(m_millis); }
    double MaxMs() const
    {
        return m_millis.isEmpty() ? 0 : *std::max_element(m_millis.begin(), m_millis.end());
    }

private:
    TComClient m_link;
    QTimer m_timer;
    QElapsedTimer m_sent;
    QList<double> m_millis;
    bool m_ready = false;
};

// Argon2id verifications per second of the server's default hashes on threads workers.
double VerificationsPerSecond(int threads, int count)
{
    // The hash is made once, outside the timed part. Only the `count` verifications, spread over
    // `threads` pool workers, are timed, and their results are not checked.
    PasswordHasher hasher(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, threads);
    const QByteArray hash = hasher.Hash(kPassword);
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        pool.start([&hash] { PasswordHasher::Verify(hash, kPassword); });
    pool.waitForDone();
    // Example: 8 threads give 32 verifications; if they take 2 s, the result is 16 per second.
    return count / (double(clock.nsecsElapsed()) / 1e9);
}

// Prefix plus the index padded with zeros to five digits, e.g. "load00042"; from 100000 on the
// index simply has more digits.
QStringList Names(const QString &prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

QByteArray ImportLines(const QStringList &names)
{
    QByteArray lines;
    for (const QString &name : names)
        lines += name.toUtf8() + '\t' + kPassword.toUtf8() + '\n';
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // libsodium must be initialised before PasswordHasher is used in VerificationsPerSecond.
    if (sodium_init() < 0)
        return 1;
    const Options options = ParseOptions(QCoreApplication::arguments());
    // Raised before any connection is opened.
    RaiseOpenFileLimit();

    // `dir` is declared before `server`, so the server is destroyed, and stopped, before the
    // folder is removed.
    QTemporaryDir dir;
    Server server(dir.path());
    // Long keepalive and handshake timeouts, because a finished wave's connections stay open and
    // idle while later waves run.
    server.Setting(QStringLiteral("session/keepalive_seconds"), QStringLiteral("600"));
    server.Setting(QStringLiteral("handshake/timeout_seconds"), QStringLiteral("120"));

    // Cheap hashes for the many, the default ones for the few.
    const QStringList cheap = Names(QStringLiteral("load"), options.Clients);
    const QStringList argon = Names(QStringLiteral("argon"), options.ArgonClients);
    // The hash parameters in the ini differ at each import: the minimum for the cheap accounts,
    // the interactive ones for the Argon2id accounts, which also stay in place for serving.
    server.Setting(QStringLiteral("passwords/opslimit"), QString::number(crypto_pwhash_OPSLIMIT_MIN));
    server.Setting(QStringLiteral("passwords/memlimit"), QString::number(crypto_pwhash_MEMLIMIT_MIN));
    if (!server.Import(ImportLines(cheap)))
        return 1;
    server.Setting(QStringLiteral("passwords/opslimit"), QString::number(crypto_pwhash_OPSLIMIT_INTERACTIVE));
    server.Setting(QStringLiteral("passwords/memlimit"), QString::number(crypto_pwhash_MEMLIMIT_INTERACTIVE));
    if (!server.Import(ImportLines(argon)))
        return 1;

    const int threads = QThread::idealThreadCount(); // the server's default hashing threads
    // One entry per run, summarised by median at the end; the probe's maximum is printed per run
    // only.
    QList<double> loginRates, floorRates, kibPerClient, argonRates, argonFloors, probeMedians;
    for (int run = 1; run <= options.Runs; ++run) {
        // The server is restarted for each run, so each run begins with no one logged in.
        if (!server.Start())
            return 1;
        const qint64 before = ResidentKiB(server.Pid());
        double rate = 0, floor = 0, perClient = 0;
        {
            // Memory per client is the growth from half to all of them logged in, so
            // that what the first logins start once (worker threads, caches) is left out.
            const int half = options.Clients / 2;
            // Both halves stay connected until the block ends, so `after` covers every client.
            // Example: 1001 clients give 500 and then 501 logins, and the memory growth from
            // `middle` to `after` is divided by 501.
            Wave first(server.Port(), half, options.Window, cheap.mid(0, half));
            const double firstSeconds = first.Run();
            const qint64 middle = ResidentKiB(server.Pid());
            Wave second(server.Port(), options.Clients - half, options.Window, cheap.mid(half));
            const double secondSeconds = second.Run();
            const qint64 after = ResidentKiB(server.Pid());
            // Checked only after both waves, so the memory figures are read even when a wave
            // failed.
            if (firstSeconds < 0 || secondSeconds < 0)
                return 1;
            // Only the two Run durations count; the memory read between the waves is left out.
            rate = options.Clients / (firstSeconds + secondSeconds);
            perClient = double(after - middle) / (options.Clients - half);
            std::printf(
                "run %d: %d logins in %.2f s; server memory %lld KiB at start, %lld KiB with %d logged in, "
                "%lld KiB with all\n",
                run, options.Clients, firstSeconds + secondSeconds, before, middle, half, after);
        }
        {
            // The login waves' connections have closed with their block, so this floor runs on the
            // same server without them.
            Wave handshakes(server.Port(), options.Clients, options.Window, {});
            const double seconds = handshakes.Run();
            if (seconds < 0)
                return 1;
            floor = options.Clients / seconds;
        }
        double argonRate = 0, probeMedian = 0, probeMax = 0;
        {
            // The probe is created first; its connection and its samples progress only inside
            // logins.Run, so its round trips are measured while the Argon2id logins are being
            // verified.
            LatencyProbe probe(server.Port());
            Wave logins(server.Port(), options.ArgonClients, options.Window, argon);
            const double seconds = logins.Run();
            if (seconds < 0)
                return 1;
            argonRate = options.ArgonClients / seconds;
            probeMedian = probe.MedianMs();
            probeMax = probe.MaxMs();
        }
        server.Stop();
        // Measured after Stop, with the server process ended, on the same thread count the server
        // is taken to use.
        const double argonFloor = VerificationsPerSecond(threads, 4 * threads);
        std::printf(
            "run %d: logins %.0f/s, floor connect+handshake %.0f/s, ratio %.2f; %.1f KiB per client\n", run,
            rate, floor, rate / floor, perClient);
        std::printf("run %d: Argon2id logins %.1f/s, floor %.1f verifications/s on %d threads, ratio %.2f; "
                    "meanwhile another client's round trip %.2f ms median, %.2f ms at most\n",
                    run, argonRate, argonFloor, threads, argonRate / argonFloor, probeMedian, probeMax);
        // Flushed each run so that per-run lines appear as they happen, even when output goes to a
        // pipe or file.
        std::fflush(stdout);
        loginRates << rate;
        floorRates << floor;
        kibPerClient << perClient;
        argonRates << argonRate;
        argonFloors << argonFloor;
        probeMedians << probeMedian;
    }
    // The ratios here are ratios of medians, not medians of the per-run ratios.
    std::printf("median of %d runs, %d clients: logins %.0f/s, floor connect+handshake %.0f/s, ratio %.2f; "
                "memory %.1f KiB per connected client\n",
                options.Runs, options.Clients, Median(loginRates), Median(floorRates),
                Median(loginRates) / Median(floorRates), Median(kibPerClient));
    std::printf("median of %d runs, %d clients with Argon2id interactive hashes: logins %.1f/s, floor %.1f "
                "verifications/s, ratio %.2f; another client's round trip meanwhile %.2f ms\n",
                options.Runs, options.ArgonClients, Median(argonRates), Median(argonFloors),
                Median(argonRates) / Median(argonFloors), Median(probeMedians));
    return 0;
}
