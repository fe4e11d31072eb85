/*
 * Drives the server program's administration commands through ServerProcess, with each test on its
 * own data folder. The tests check exit codes, the single line of reason on stderr and what
 * appears on stdout. The commands table feeds one test row by row. Other tests seed accounts,
 * start the server, talk to it through TestClient, stop it, change data offline and start it
 * again, to show what the folder keeps. The settings tests read the ini file the server writes.
 * The last one peeks at the stored password hash through PeekDatabase.
 */
#include "DatabasePeek.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

// The administration commands and what the data folder keeps across restarts.
class TestServerAdmin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void accountList();
    void databaseSurvivesRestart();
    void serveCommandLine_data();
    void serveCommandLine();
    void settingsFileIsWrittenWithDefaults();
    void zeroHashCostMeansInteractive();
};

// Each row runs against a fresh folder in which alice took user id 1, so bob gets id 2. The says
// column is matched as a substring, so a row only needs the telling part of the message.
void TestServerAdmin::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on stdout when it succeeds, on stderr when not

    // Every row starts from a folder that holds the account "alice".
    QTest::newRow("add") << QStringList{"account", "add", "bob", "--level", "3", "--sex", "m", "--age", "40"}
                         << QByteArray("secret2\n") << 0 << "account bob added with user id 2";
    // Expects success when the password line on stdin ends in CR LF, as a file written on another
    // platform would. Only the word added is checked.
    QTest::newRow("add, password with CR LF")
        << QStringList{"account", "add", "bob"} << QByteArray("secret2\r\n") << 0 << "added";
    // Names clash regardless of letter case: ALICE is refused because alice already exists.
    QTest::newRow("name taken in another letter case")
        << QStringList{"account", "add", "ALICE"} << QByteArray("secret2\n") << 1
        << "the name ALICE is taken";
    QTest::newRow("level out of range") << QStringList{"account", "add", "bob", "--level", "6"}
                                        << QByteArray("secret2\n") << 1 << "--level must be 0 to 5";
    QTest::newRow("sex neither M nor F") << QStringList{"account", "add", "bob", "--sex", "X"}
                                         << QByteArray("secret2\n") << 1 << "--sex must be M or F";
    QTest::newRow("age out of range") << QStringList{"account", "add", "bob", "--age", "120"}
                                      << QByteArray("secret2\n") << 1 << "--age must be 0 to 99";
    QTest::newRow("country not a number") << QStringList{"account", "add", "bob", "--country", "UK"}
                                          << QByteArray("secret2\n") << 1 << "--country must be a number";
    // abcd has four characters, one below the minimum of 5 that the message names.
    QTest::newRow("password too short")
        << QStringList{"account", "add", "bob"} << QByteArray("abcd\n") << 1 << "shorter than 5";
    // An empty input stands for stdin closed with nothing written to it.
    QTest::newRow("no password") << QStringList{"account", "add", "bob"} << QByteArray() << 1
                                 << "no password on standard input";
    QTest::newRow("name with a bracket")
        << QStringList{"account", "add", "bo[b"} << QByteArray("secret2\n") << 1 << "the name holds one of";
    QTest::newRow("name with a colon")
        << QStringList{"account", "add", "a:b"} << QByteArray("secret2\n") << 1 << "the name holds one of";
    // The name has 33 characters, one over the limit of 32.
    QTest::newRow("name too long") << QStringList{"account", "add", QString(33, 'n')}
                                   << QByteArray("secret2\n") << 1 << "longer than 32";
    QTest::newRow("unknown option") << QStringList{"account", "add", "bob", "--colour", "5"}
                                    << QByteArray("secret2\n") << 1 << "unknown option --colour";
    // The name is given as Alice, yet the answer spells it alice. The lookup ignores letter case
    // and reports the stored spelling.
    QTest::newRow("passwd") << QStringList{"account", "passwd", "Alice"} << QByteArray("another1\n") << 0
                            << "password of alice changed";
    QTest::newRow("passwd of nobody") << QStringList{"account", "passwd", "nobody"}
                                      << QByteArray("another1\n") << 1 << "no account named nobody";
    QTest::newRow("level") << QStringList{"account", "level", "alice", "4"} << QByteArray() << 0
                           << "level of alice set to 4";
    QTest::newRow("level not a number") << QStringList{"account", "level", "alice", "four"} << QByteArray()
                                        << 1 << "the level must be 0 to 5";
    // Import takes one NAME, tab, PASSWORD per line. The blank middle line does not fail the run,
    // so two accounts are reported.
    QTest::newRow("import") << QStringList{"account", "import"}
                            << QByteArray("carol\tsecret3\n\ndave\tsecret4\n") << 0 << "2 accounts added";
    // The second line clashes with alice, so the whole import fails even though carol alone would
    // be accepted.
    QTest::newRow("import is all or none")
        << QStringList{"account", "import"} << QByteArray("carol\tsecret3\nalice\tsecret4\n") << 1
        << "the name alice is taken";
    // A space stands where the tab belongs. The reason names the line, counting from 1.
    QTest::newRow("import line without a tab")
        << QStringList{"account", "import"} << QByteArray("carol secret3\n") << 1
        << "line 1: expected NAME, a tab, PASSWORD";
    QTest::newRow("contact of nobody")
        << QStringList{"contact", "add", "alice", "nobody"} << QByteArray() << 1 << "no account named nobody";
    QTest::newRow("contact of oneself")
        << QStringList{"contact", "add", "alice", "ALICE"} << QByteArray() << 1 << "cannot list itself";
    // A text of one blank is refused like an empty one.
    QTest::newRow("empty ticker text")
        << QStringList{"ticker", "add", " "} << QByteArray() << 1 << "a ticker text is 1 to 255 characters";
    QTest::newRow("unknown command") << QStringList{"account", "remove", "alice"} << QByteArray() << 1
                                     << "unknown command";
    QTest::newRow("missing argument")
        << QStringList{"contact", "add", "alice"} << QByteArray() << 1 << "contact add takes 2 argument(s)";
}

// Success is judged on stdout and failure on stderr. On failure stderr must hold exactly one
// newline, so any extra usage text or diagnostics would break every failing row.
void TestServerAdmin::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    ServerProcess folder;
    QVERIFY(folder.AddAccount("alice", "secret1"));
    const ServerProcess::Result result = folder.Admin(arguments, input);
    QCOMPARE(result.ExitCode, exitCode);
    const QString text = exitCode == 0 ? result.Out : result.Err;
    QVERIFY2(text.contains(says), qPrintable(text));
    if (exitCode != 0)
        QCOMPARE(result.Err.count('\n'), 1); // one line with the reason
}

// The list is tab separated: id, level, country, sex, then age. Bob was added without options, so
// he shows level 0, an empty country and sex, and age 0. He keeps his capital B, so names are
// listed as stored.
void TestServerAdmin::accountList()
{
    ServerProcess folder;
    QVERIFY(folder.AddAccount("alice", "secret1",
                              {"--level", "2", "--country", "44", "--sex", "F", "--age", "30"}));
    QVERIFY(folder.AddAccount("Bob", "secret2"));
    const ServerProcess::Result result = folder.Admin({"account", "list"});
    QCOMPARE(result.ExitCode, 0);
    QCOMPARE(result.Out, QString("1\talice\t2\t44\tF\t30\n2\tBob\t0\t\t\t0\n"));
}

// Seeds the folder offline and runs the server. Data is changed both through a live client and
// through admin commands while the server is stopped. After a restart everything must read back
// from the folder.
void TestServerAdmin::databaseSurvivesRestart()
{
    ServerProcess server;
    QVERIFY(server.AddAccount("alice", "secret1"));
    QVERIFY(server.AddAccount("bob", "secret2"));
    QVERIFY(server.AddContact("bob", "alice"));
    QCOMPARE(server.Admin({"ticker", "add", "kept"}).ExitCode, 0);
    QVERIFY(server.Start());
    {
        TestClient bob(server.TextPort());
        QVERIFY(bob.LogInWithList("bob", "secret2"));
        // Deleting and re-adding alice from bob's list over the wire puts a contact change through
        // the running server itself, not only through the admin tool.
        bob.Send(u"DelCList", {"bob", "alice"});
        bob.Send(u"AddCList", {"bob", "alice"});
        QVERIFY(bob.Sync());
    }
    // Stop yields the exit code. Exit 0, stopped in the log and exactly one line on stdout show an
    // orderly shutdown with nothing else printed.
    QCOMPARE(server.Stop(), 0);
    QVERIFY(server.Log().contains("stopped"));
    QCOMPARE(server.StandardOutput().count('\n'), 1);

    // Changed while the server is down.
    QCOMPARE(server.Admin({"account", "passwd", "alice"}, "changed1\n").ExitCode, 0);
    QCOMPARE(server.Admin({"account", "level", "alice", "1"}).ExitCode, 0);

    QVERIFY(server.Start());
    TestClient alice(server.TextPort());
    // Field 2 reads PASS when the old password is refused after the offline passwd change.
    QCOMPARE(alice.LogIn("alice", "secret1")->Field(2), QString("PASS"));
    const std::optional<WireMessage> login = alice.LogIn("alice", "changed1");
    QCOMPARE(login->Field(1), QString("OK"));
    // Field 5 carries the level set with the server down.
    QCOMPARE(login->Field(5), QString("1"));
    QCOMPARE(login->Field(8), QString::number(0xFF0000)); // the colour of level 1

    TestClient bob(server.TextPort());
    QVERIFY(bob.LogInWithList("bob", "secret2"));
    // alice shows online on bob's list after the restart, so the contact re-added over the wire
    // survived.
    QCOMPARE(bob.View.OnlineNames(), (QStringList{"bob", "alice"}));
    bob.Send(u"GetBInfo", {"bob"});
    // The ticker added before the first start is still served after the second start.
    QCOMPARE(bob.Next(u"RGetBInfo")->Field(1), QString("kept"));
    QCOMPARE(server.Stop(), 0);
}

// Every row expects exit code 1 and a substring of stderr.
void TestServerAdmin::serveCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("port out of range")
        << QStringList{"serve", "--port", "70000"} << "a port must be 0 to 65535";
    // A host name is refused; only a literal numeric address is accepted.
    QTest::newRow("address not numeric")
        << QStringList{"serve", "--listen", "example.org"} << "--listen needs a numeric address";
    QTest::newRow("unknown option") << QStringList{"serve", "--verbose", "1"} << "unknown option --verbose";
    QTest::newRow("stray argument") << QStringList{"serve", "now"} << "serve takes no arguments";
}

void TestServerAdmin::serveCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // serve goes through Admin like any other command, so a bad option must make it exit with 1
    // instead of serving.
    ServerProcess folder;
    const ServerProcess::Result result = folder.Admin(arguments);
    QCOMPARE(result.ExitCode, 1);
    QVERIFY2(result.Err.contains(says), qPrintable(result.Err));
}

void TestServerAdmin::settingsFileIsWrittenWithDefaults()
{
    ServerProcess folder;
    // Removing the file first makes the values below come from what the server writes during any
    // command, not from a file left by the folder's setup.
    QFile::remove(folder.DataDir() + "/parlomexd.ini");
    QCOMPARE(folder.Admin({"account", "list"}).ExitCode, 0);
    QSettings ini(folder.DataDir() + "/parlomexd.ini", QSettings::IniFormat);
    QCOMPARE(ini.value("handshake/client_text").toString(), QString("$5041524C"));
    QCOMPARE(ini.value("handshake/server_text").toString(), QString("$4F4D4558"));
    QCOMPARE(ini.value("handshake/timeout_seconds").toString(), QString("10"));
    QCOMPARE(ini.value("client/version").toString(), QString("0.0.1.6"));
    QCOMPARE(ini.value("session/keepalive_seconds").toString(), QString("30"));
    QCOMPARE(ini.value("limits/max_frame_bytes").toString(), QString("1048576"));
    QCOMPARE(ini.value("passwords/opslimit").toString(), QString("2"));        // Argon2id interactive
    QCOMPARE(ini.value("passwords/memlimit").toString(), QString("67108864")); // 64 MiB
}

// The settings file documents 0 as libsodium's interactive limits; an account made
// with it must not get the weakest hash the floor allows.
void TestServerAdmin::zeroHashCostMeansInteractive()
{
    ServerProcess folder;
    QCOMPARE(folder.Admin({"account", "list"}).ExitCode, 0); // writes the settings file
    // Zero for both limits is the setting the settings file documents for the interactive
    // defaults.
    folder.SetSetting("passwords/opslimit", 0);
    folder.SetSetting("passwords/memlimit", 0);
    QVERIFY(folder.AddAccount("alice", "secret1"));
    const std::optional<QVariant> peeked =
        PeekDatabase(folder, QStringLiteral("SELECT password_hash FROM accounts WHERE name = 'alice'"));
    // Fails the test if the query returned no value, for instance because no row for alice exists.
    QVERIFY(peeked);
    const QString hash = peeked->toString();
    // In the encoded hash, m is memory in KiB and t is the number of passes. m=65536 is 64 MiB and
    // t=2 matches opslimit 2, the same defaults settingsFileIsWrittenWithDefaults expects, so the
    // zeros did not lower the cost.
    QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,")), qPrintable(hash));
}

QTEST_GUILESS_MAIN(TestServerAdmin)
#include "tst_serveradmin.moc"
