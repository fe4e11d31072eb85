#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The files the packages install beside the programs: the service's unit, the default
// settings and the client's desktop entry.
class TestPackageFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unitVerifies();
    void defaultSettingsAreTheServers();
    void desktopEntryValidates();
};

namespace {

const QString kPackaging = QStringLiteral(PARLOMEX_PACKAGING_DIR);

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    int ExitCode = -1;
    QString Err;
};

Run RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Err = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    return run;
}

} // namespace

// systemd-analyze reports unknown keys and bad values on stderr and still exits with 0,
// so both must be clean. It also checks that ExecStart's program exists: the copy runs
// the one just built.
void TestPackageFiles::unitVerifies()
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QByteArray unit = ReadAll(kPackaging + QStringLiteral("/parlomexd.service"));
    QVERIFY(unit.contains("ExecStart=/usr/sbin/parlomexd serve --config /etc/parlomexd/parlomexd.ini"));
    unit.replace("/usr/sbin/parlomexd", PARLOMEXD_PATH);
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("parlomexd.service")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(unit);
    copy.close();
    const Run run = RunTool(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), copy.fileName()});
    QVERIFY2(run.ExitCode == 0 && run.Err.trimmed().isEmpty(), qPrintable(run.Err));
}

// The shipped settings show each setting commented out with its default: every one
// must be a key the server knows, with the default the server writes itself.
void TestPackageFiles::defaultSettingsAreTheServers()
{
    const QString shipped = kPackaging + QStringLiteral("/parlomexd.ini");
    QVERIFY(QSettings(shipped, QSettings::IniFormat).allKeys().isEmpty()); // all commented out

    QTemporaryDir data;
    QCOMPARE(RunTool(QStringLiteral(PARLOMEXD_PATH), {QStringLiteral("account"), QStringLiteral("list"),
                                                      QStringLiteral("--data-dir"), data.path()})
                 .ExitCode,
             0);
    const QSettings defaults(data.filePath(QStringLiteral("parlomexd.ini")), QSettings::IniFormat);
    QVERIFY(defaults.allKeys().size() > 10);

    static const QRegularExpression section(QStringLiteral("^\\[([a-z_]+)\\]$"));
    static const QRegularExpression setting(QStringLiteral("^;([a-z_]+)=(.*)$"));
    QString current;
    int shown = 0;
    for (const QString &line : QString::fromUtf8(ReadAll(shipped)).split(u'\n')) {
        if (const QRegularExpressionMatch match = section.match(line); match.hasMatch()) {
            current = match.captured(1);
        } else if (const QRegularExpressionMatch match = setting.match(line); match.hasMatch()) {
            const QString key = current + u'/' + match.captured(1);
            QVERIFY2(defaults.contains(key), qPrintable(key + QStringLiteral(" is not a setting")));
            QVERIFY2(defaults.value(key).toString() == match.captured(2),
                     qPrintable(key + QStringLiteral(": shipped ") + match.captured(2) + QStringLiteral(", server ") +
                                defaults.value(key).toString()));
            ++shown;
        }
    }
    QVERIFY(shown > 10);
}

void TestPackageFiles::desktopEntryValidates()
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    const Run run = RunTool(validate, {kPackaging + QStringLiteral("/org.parlomex.Parlomex.desktop")});
    QVERIFY2(run.ExitCode == 0 && run.Err.trimmed().isEmpty(), qPrintable(run.Err));
}

QTEST_GUILESS_MAIN(TestPackageFiles)
#include "tst_packagefiles.moc"
