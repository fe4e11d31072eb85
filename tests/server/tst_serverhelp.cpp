/*
 * Tests parlomexd's command-line help and its handling of a settings file named with --config. For
 * each command listed by CommandHelp::All(), the option names found in its help text must match
 * exactly the options the command takes: ServeOptions() for serve, and AdminCommands::OptionsOf
 * for everything else. The other slots run commands through ServerProcess::Admin and check the
 * Result's exit code, its Out and Err text, and which files exist in the data folder afterwards.
 */
#include "AdminCommands.h"
#include "CommandHelp.h"
#include "ServeCommand.h"
#include "ServerProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// parlomexd's help: every command has one that names each option the command takes
// and none it refuses, and the program prints it for --help, "help COMMAND" and
// "COMMAND --help"; and the settings file named with --config.
class TestServerHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpNamesTheOptionsTaken_data();
    void helpNamesTheOptionsTaken();
    void programPrintsHelp_data();
    void programPrintsHelp();
    void unknownCommandIsRefused_data();
    void unknownCommandIsRefused();
    void configFileIsReadNotWritten();
    void missingConfigFileIsRefused();
};

namespace {

QStringList OptionsTaken(const QString &words)
{
    return words == u"serve" ? ServeOptions() : AdminCommands::OptionsOf(words);
}

QSet<QString> OptionsNamed(const QString &help)
{
    QSet<QString> named;
    // Static, so the pattern is built once. It captures the name after "--": a lowercase letter
    // followed by lowercase letters and hyphens. For example, "--level 0-5" yields "level" and
    // "--data-dir DIR" yields "data-dir".
    static const QRegularExpression option(QStringLiteral("--([a-z][a-z-]*)"));
    for (const QRegularExpressionMatch &match : option.globalMatch(help))
        named.insert(match.captured(1));
    // --help is dropped from the set, so a help text may mention it without it counting as an
    // option the command takes.
    named.remove(QStringLiteral("help"));
    return named;
}

} // namespace

void TestServerHelp::helpNamesTheOptionsTaken_data()
{
    QTest::addColumn<QString>("words");
    // Adds one row per command, named by its words, e.g. "account add".
    for (const CommandHelp &command : CommandHelp::All())
        QTest::newRow(qPrintable(command.Words)) << command.Words;
}

void TestServerHelp::helpNamesTheOptionsTaken()
{
    QFETCH(QString, words);
    // The words are split on single spaces back into the list form that HelpOn takes.
    const QString help = CommandHelp::HelpOn(words.split(u' '));
    const QStringList taken = OptionsTaken(words);
    // Every command must take data-dir.
    QVERIFY(taken.contains(QStringLiteral("data-dir")));
    const QSet<QString> named = OptionsNamed(help);
    // The two loops together demand set equality: this one catches an option the help leaves out.
    for (const QString &option : taken)
        QVERIFY2(named.contains(option), qPrintable(words + QStringLiteral(": --") + option + QStringLiteral(" not in help")));
    // This loop catches an option the help names but the command would refuse.
    for (const QString &option : named)
        QVERIFY2(taken.contains(option), qPrintable(words + QStringLiteral(": help names --") + option +
                                                   QStringLiteral(", which it refuses")));
}

void TestServerHelp::programPrintsHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    // says must appear in stdout and notSays must not; an empty notSays skips that check.
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("notSays");
    QTest::newRow("--help") << QStringList{"--help"} << "room admin add|remove ROOM MEMBER" << "";
    QTest::newRow("help alone") << QStringList{"help"} << "account import" << "";
    QTest::newRow("help COMMAND")
        << QStringList{"help", "account", "add"} << "parlomexd account add NAME [--level 0-5]" << "account passwd";
    // --help after ordinary arguments still prints the help for that one command only.
    QTest::newRow("COMMAND --help, with arguments")
        << QStringList{"banner", "add", "Hello", "--help"} << "--picture URL" << "account add";
    QTest::newRow("help on a group") << QStringList{"help", "account"} << "parlomexd account passwd NAME"
                                     << "room add";
    QTest::newRow("serve --help") << QStringList{"serve", "--help"} << "--voice-port N" << "account";
}

void TestServerHelp::programPrintsHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(QString, notSays);
    ServerProcess folder;
    const ServerProcess::Result result = folder.Admin(arguments);
    QCOMPARE(result.ExitCode, 0);
    QVERIFY2(result.Out.contains(says), qPrintable(result.Out));
    // Every help output, whether for one command or many, names --data-dir DIR.
    QVERIFY(result.Out.contains(QStringLiteral("--data-dir DIR")));
    if (!notSays.isEmpty())
        QVERIFY2(!result.Out.contains(notSays), qPrintable(result.Out));
    // Help touches no data folder.
    QVERIFY(!QFile::exists(folder.DataDir() + QStringLiteral("/parlomexd.sqlite")));
}

void TestServerHelp::unknownCommandIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    // Each row must exit with code 1 and print its message to stderr; a group name on its own,
    // such as "account", is not a command.
    QTest::newRow("help on nothing known") << QStringList{"help", "frobnicate"} << "no command \"frobnicate\"";
    QTest::newRow("unknown command") << QStringList{"frobnicate", "now"} << "unknown command \"frobnicate now\"";
    QTest::newRow("a group alone") << QStringList{"account"} << "unknown command \"account\"";
}

void TestServerHelp::unknownCommandIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    ServerProcess folder;
    const ServerProcess::Result result = folder.Admin(arguments);
    QCOMPARE(result.ExitCode, 1);
    QVERIFY2(result.Err.contains(says), qPrintable(result.Err));
}

void TestServerHelp::configFileIsReadNotWritten()
{
    ServerProcess folder;
    // Any parlomexd.ini already in the data folder is removed first, so its absence afterwards
    // shows the command wrote none.
    QFile::remove(folder.DataDir() + QStringLiteral("/parlomexd.ini"));
    QTemporaryDir etc;
    const QString config = etc.filePath(QStringLiteral("parlomexd.ini"));
    {
        // The block closes the file before the command runs, so the written text is complete when
        // the command reads it.
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; the administrator's settings\n[client]\nversion=9.9.9.9\n");
    }
    QVERIFY(folder.Admin({"account", "add", "alice", "--config", config}, "secret1\n").ExitCode == 0);
    // The data folder gets the database but no settings file of its own ...
    QVERIFY(QFile::exists(folder.DataDir() + QStringLiteral("/parlomexd.sqlite")));
    QVERIFY(!QFile::exists(folder.DataDir() + QStringLiteral("/parlomexd.ini")));
    // ... and the given one is left as it was.
    QFile file(config);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The comparison is byte-exact, so any rewrite of the file fails, even one that keeps the same
    // settings.
    QCOMPARE(file.readAll(), QByteArray("; the administrator's settings\n[client]\nversion=9.9.9.9\n"));
}

void TestServerHelp::missingConfigFileIsRefused()
{
    ServerProcess folder;
    const QString missing = folder.DataDir() + QStringLiteral("/no-such.ini");
    // Both an admin command and serve must refuse a settings file that does not exist.
    for (const QStringList &command : {QStringList{"account", "list"}, QStringList{"serve", "--port", "0"}}) {
        const ServerProcess::Result result = folder.Admin(command + QStringList{"--config", missing});
        QCOMPARE(result.ExitCode, 1);
        QVERIFY2(result.Err.contains(QStringLiteral("cannot read the settings file")), qPrintable(result.Err));
    }
    // Refusing the path must not create it.
    QVERIFY(!QFile::exists(missing));
}

QTEST_GUILESS_MAIN(TestServerHelp)
#include "tst_serverhelp.moc"
