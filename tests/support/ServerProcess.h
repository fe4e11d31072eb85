#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/resource.h>

// The real parlomexd, started on loopback with ports the system picks and a data
// folder of its own that is removed afterwards.
//
//     ServerProcess server;                  // PARLOMEXD_PATH names the binary
//     server.SetSetting("session/keepalive_seconds", 0.2);
//     QVERIFY(server.AddAccount("alice", "secret1"));
//     QVERIFY(server.Start());
//     ... connect to server.TextPort() ...
//
// Password hashes are made cheap (libsodium's minimum) so that tests create accounts
// quickly; a test can set them back.
//
// With PARLOMEX_TEST_DATABASE set to a PostgreSQL address (scripts/pg-cluster), each
// ServerProcess makes a database of its own there (dropped afterwards) and the server
// and its administration commands use it instead of SQLite.
class ServerProcess
{
public:
#ifdef PARLOMEXD_PATH
    ServerProcess() : ServerProcess(QStringLiteral(PARLOMEXD_PATH)) {}
#endif
    explicit ServerProcess(const QString &program) : m_program(program)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
        SetSetting(QStringLiteral("passwords/opslimit"), 1);
        SetSetting(QStringLiteral("passwords/memlimit"), 8192);
        if (const QString server = PostgresServer(); !server.isEmpty()) {
            static int made = 0;
            const QString name = QStringLiteral("parlomex_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
            if (RunSql(server, QStringLiteral("CREATE DATABASE %1").arg(name))) {
                QUrl url(server);
                url.setPath(u'/' + name);
                m_database = url.toString();
                SetSetting(QStringLiteral("database/url"), m_database);
            } else {
                // The server then fails to start or the admin command fails: loud.
                SetSetting(QStringLiteral("database/url"), QStringLiteral("postgresql://no-test-database/"));
            }
        }
    }
    ~ServerProcess()
    {
        Stop();
        if (!m_database.isEmpty())
            RunSql(PostgresServer(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QUrl(m_database).path().mid(1)));
    }

    // The PostgreSQL server the tests run against, or empty for SQLite.
    static QString PostgresServer()
    {
        return qEnvironmentVariable("PARLOMEX_TEST_DATABASE");
    }
    // The database this server uses when on PostgreSQL (empty on SQLite).
    QString DatabaseUrl() const
    {
        return m_database;
    }
    // Runs one statement through psql on the database url names.
    static bool RunSql(const QString &url, const QString &statement)
    {
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-qX"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                            QStringLiteral("-d"), url, QStringLiteral("-c"), statement});
        return psql.waitForFinished(60000) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
    }

    QString DataDir() const
    {
        return m_dir.path();
    }

    // "section/key" of DIR/parlomexd.ini; takes effect at the next Start.
    void SetSetting(const QString &key, const QVariant &value)
    {
        QSettings ini(m_dir.filePath(QStringLiteral("parlomexd.ini")), QSettings::IniFormat);
        ini.setValue(key, value.toString());
    }

    // The server's soft and hard limit of open descriptors, from the next Start.
    void SetOpenFileLimit(rlim_t limit)
    {
        m_process.setChildProcessModifier([limit] {
            const rlimit value{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &value);
        });
    }

    qint64 Pid() const
    {
        return m_process.processId();
    }

    // Starts serving on ports the system picks and waits for the "listening" line.
    // False when the server did not come up (see Log()).
    bool Start(int timeoutMs = 10000)
    {
        return StartOn(0, 0, 0, timeoutMs);
    }

    // Stops the server and starts a new one on the same ports and data folder, as an
    // administrator restarting the service does.
    bool Restart(int timeoutMs = 10000)
    {
        Stop();
        return StartOn(m_text, m_voice, m_video, timeoutMs, m_web);
    }

private:
    bool StartOn(quint16 text, quint16 voice, quint16 video, int timeoutMs, quint16 web = 0)
    {
        m_stdout.clear();
        m_process.setProgram(m_program);
        m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--data-dir"), DataDir(),
                                QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--port"), QString::number(text), QStringLiteral("--voice-port"),
                                QString::number(voice), QStringLiteral("--video-port"), QString::number(video),
                                QStringLiteral("--web-port"), QString::number(web)});
        m_process.start();
        if (!m_process.waitForStarted(timeoutMs))
            return false;
        static const QRegularExpression listening(
            QStringLiteral("^parlomexd listening text=(\\d+) voice=(\\d+) video=(\\d+) web=(\\d+)\\n"));
        QRegularExpressionMatch match;
        const bool up = QTest::qWaitFor(
            [&] {
                m_stdout += m_process.readAllStandardOutput();
                match = listening.match(QString::fromUtf8(m_stdout));
                return match.hasMatch() || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (!up || !match.hasMatch())
            return false;
        m_text = quint16(match.captured(1).toUInt());
        m_voice = quint16(match.captured(2).toUInt());
        m_video = quint16(match.captured(3).toUInt());
        m_web = quint16(match.captured(4).toUInt());
        return true;
    }

public:

    // SIGTERM, then the exit status (-1 when it had to be killed or crashed).
    int Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    bool IsRunning() const
    {
        return m_process.state() != QProcess::NotRunning;
    }
    QByteArray StandardOutput() const
    {
        return m_stdout;
    }

    quint16 TextPort() const
    {
        return m_text;
    }
    quint16 VoicePort() const
    {
        return m_voice;
    }
    quint16 VideoPort() const
    {
        return m_video;
    }
    // The web site's port.
    quint16 WebPort() const
    {
        return m_web;
    }

    // What the server has written to standard error so far.
    QString Log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    // Waits until the log holds text (the server logs each refusal).
    bool WaitForLog(const QString &text, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return Log().contains(text); }, timeoutMs);
    }

    struct Result
    {
        int ExitCode = -1;
        QString Out;
        QString Err;
    };

    // Runs an administration command on the same data folder, input on its stdin.
    Result Admin(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess admin;
        admin.start(m_program, arguments + QStringList{QStringLiteral("--data-dir"), DataDir()});
        Result result;
        if (!admin.waitForStarted(10000))
            return result;
        admin.write(input);
        admin.closeWriteChannel();
        if (!admin.waitForFinished(60000)) {
            admin.kill();
            admin.waitForFinished();
            return result;
        }
        result.ExitCode = admin.exitStatus() == QProcess::NormalExit ? admin.exitCode() : -1;
        result.Out = QString::fromUtf8(admin.readAllStandardOutput());
        result.Err = QString::fromUtf8(admin.readAllStandardError());
        return result;
    }

    bool AddAccount(const QString &name, const QString &password, const QStringList &options = {}) const
    {
        return Admin(QStringList{QStringLiteral("account"), QStringLiteral("add"), name} + options,
                     password.toUtf8() + '\n')
                   .ExitCode == 0;
    }

    // Creates one account per base name, each named base + suffix, all with one
    // password, in one admin call. The names, or nothing when the import failed.
    QStringList ImportAccounts(const QStringList &bases, const QString &suffix, const QString &password) const
    {
        QStringList names;
        QByteArray lines;
        for (const QString &base : bases) {
            names << base + suffix;
            lines += names.last().toUtf8() + '\t' + password.toUtf8() + '\n';
        }
        return Admin({QStringLiteral("account"), QStringLiteral("import")}, lines).ExitCode == 0
                   ? names
                   : QStringList{};
    }

    bool AddContact(const QString &name, const QString &other) const
    {
        return Admin({QStringLiteral("contact"), QStringLiteral("add"), name, other}).ExitCode == 0;
    }

private:
    QString m_program;
    QTemporaryDir m_dir;
    QString m_database;
    QProcess m_process;
    QByteArray m_stdout;
    QString m_log;
    quint16 m_text = 0;
    quint16 m_voice = 0;
    quint16 m_video = 0;
    quint16 m_web = 0;
};
