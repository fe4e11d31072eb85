#include "ServerProcess.h"
#include "TestClient.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// `parlomexd migrate-to` copies a SQLite data folder into PostgreSQL: every table, the
// counts checked and printed, and the copy serves as the original did. Needs a
// PostgreSQL server (PARLOMEX_TEST_DATABASE, set by scripts/test's second pass).
class TestServerMigrate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copiesEveryTableAndServesFromTheCopy();
    void refusals_data();
    void refusals();

private:
    // A data folder on SQLite with accounts, a contact, the demonstration directory, a
    // ticker text and a banner.
    static bool Fill(ServerProcess &source);
    static QMap<QString, qint64> SqliteCounts(const QString &dataDir, const QStringList &tables);
    static QMap<QString, qint64> PrintedCounts(const QString &out);
};

namespace {
const QString kPassword = QStringLiteral("secret1");
}

void TestServerMigrate::initTestCase()
{
    if (ServerProcess::PostgresServer().isEmpty())
        QSKIP("needs PostgreSQL: PARLOMEX_TEST_DATABASE (scripts/pg-cluster start)");
}

bool TestServerMigrate::Fill(ServerProcess &source)
{
    source.SetSetting(QStringLiteral("database/url"), QString());
    return source.AddAccount(QStringLiteral("alice"), kPassword) && source.AddAccount(QStringLiteral("bob"), kPassword) &&
           source.AddContact(QStringLiteral("alice"), QStringLiteral("bob")) &&
           source.Admin({QStringLiteral("directory"), QStringLiteral("seed"), QStringLiteral(PARLOMEX_SEED_FILE)})
                   .ExitCode == 0 &&
           source.Admin({QStringLiteral("ticker"), QStringLiteral("add"), QStringLiteral("it's news")}).ExitCode == 0;
}

QMap<QString, qint64> TestServerMigrate::SqliteCounts(const QString &dataDir, const QStringList &tables)
{
    QMap<QString, qint64> counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("parlomexd.sqlite")));
        if (db.open()) {
            for (const QString &table : tables) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
                    counts[table] = query.value(0).toLongLong();
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("source"));
    return counts;
}

QMap<QString, qint64> TestServerMigrate::PrintedCounts(const QString &out)
{
    QMap<QString, qint64> counts;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(u' ');
        bool number = false;
        const qint64 rows = words.value(1).toLongLong(&number);
        if (words.size() == 2 && number)
            counts[words[0]] = rows;
    }
    return counts;
}

void TestServerMigrate::copiesEveryTableAndServesFromTheCopy()
{
    ServerProcess source;
    QVERIFY(Fill(source));
    ServerProcess target; // a fresh PostgreSQL database, its data folder set to use it
    QVERIFY(!target.DatabaseUrl().isEmpty());

    // The test cluster trusts loopback, so the password is only there to be kept out
    // of what the command prints.
    QUrl withPassword(target.DatabaseUrl());
    withPassword.setPassword(QStringLiteral("s3cret-word"));
    const ServerProcess::Result copied = source.Admin({QStringLiteral("migrate-to"), withPassword.toString()});
    QVERIFY2(copied.ExitCode == 0, qPrintable(copied.Err));
    const QMap<QString, qint64> printed = PrintedCounts(copied.Out);
    // Every table of the schema is listed, each with the source's count.
    for (const QString table : {"accounts", "contacts", "ticker_texts", "room_categories", "room_subcategories",
                                "rooms", "directory_revision", "offline_messages", "complaints", "news"})
        QVERIFY2(printed.contains(table), qPrintable(table));
    QCOMPARE(printed, SqliteCounts(source.DataDir(), printed.keys()));
    QCOMPARE(printed.value(QStringLiteral("accounts")), 2);
    QVERIFY(printed.value(QStringLiteral("rooms")) > 0);
    QVERIFY(!copied.Out.contains(QStringLiteral("s3cret-word")) && !copied.Err.contains(QStringLiteral("s3cret-word")));

    // The copy serves: the password hashes, the contact list and the directory came along.
    QVERIFY(target.Start());
    TestClient alice(target.TextPort());
    QVERIFY(alice.LogInWithList(QStringLiteral("alice"), kPassword));
    QVERIFY(QTest::qWaitFor([&] { return alice.View.Offline.contains(QStringLiteral("bob")); }, 5000));
    const ServerProcess::Result rooms = target.Admin({QStringLiteral("room"), QStringLiteral("list")});
    QCOMPARE(rooms.ExitCode, 0);
    QCOMPARE(rooms.Out.count(u'\n'), printed.value(QStringLiteral("rooms")));

    // New rows continue after the copied ones.
    QVERIFY(target.AddAccount(QStringLiteral("carol"), kPassword));
    QVERIFY(target.Admin({QStringLiteral("account"), QStringLiteral("list")}).Out.contains(QStringLiteral("carol")));
}

void TestServerMigrate::refusals_data()
{
    QTest::addColumn<QString>("url");  // "TARGET": the fresh database, "USED": one that holds data
    QTest::addColumn<bool>("filled");  // the source folder holds a database
    QTest::addColumn<QString>("reason");
    QTest::newRow("target holds data") << "USED" << true << "already holds data";
    QTest::newRow("not postgresql") << "mysql://x@127.0.0.1/db" << true << "postgresql://";
    QTest::newRow("no database named") << "postgresql://x@127.0.0.1:1/" << true << "names no database";
    QTest::newRow("unknown option") << "TARGET?host=elsewhere" << true << "option not taken";
    QTest::newRow("empty data folder") << "TARGET" << false << "no database in";
}

void TestServerMigrate::refusals()
{
    QFETCH(QString, url);
    QFETCH(bool, filled);
    QFETCH(QString, reason);
    ServerProcess source;
    if (filled)
        QVERIFY(Fill(source));
    ServerProcess target;
    if (url == u"USED") {
        QVERIFY(target.AddAccount(QStringLiteral("zed"), kPassword));
        url = target.DatabaseUrl();
    }
    url.replace(QStringLiteral("TARGET"), target.DatabaseUrl());

    const ServerProcess::Result result = source.Admin({QStringLiteral("migrate-to"), url});
    QCOMPARE(result.ExitCode, 1);
    QVERIFY2(result.Err.contains(reason), qPrintable(result.Err));
    // Nothing of the source reached the target.
    const ServerProcess::Result accounts = target.Admin({QStringLiteral("account"), QStringLiteral("list")});
    QVERIFY(!accounts.Out.contains(QStringLiteral("alice")));
}

QTEST_GUILESS_MAIN(TestServerMigrate)
#include "tst_servermigrate.moc"
