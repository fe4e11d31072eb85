#include "ServerProcess.h"
#include "TestClient.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString kPassword = QStringLiteral("secret1");
const QString kNotSaved = QStringLiteral("The server could not do this just now. Please try again later.");
const QString kNotStored = QStringLiteral("Message not sent: the server could not store it.");

// Another program holding the database's write lock, as an administration command
// in the middle of its work does: the server's writes wait for it, then fail.
class WriteLock
{
public:
    explicit WriteLock(const QString &dataDir)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("parlomexd.sqlite")));
    }
    ~WriteLock()
    {
        Release();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Take()
    {
        QSqlQuery begin(m_db);
        return m_db.open() && begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    void Release()
    {
        if (m_db.isOpen()) {
            QSqlQuery end(m_db);
            end.exec(QStringLiteral("ROLLBACK"));
        }
    }

private:
    QString m_name = QStringLiteral("test-lock");
    QSqlDatabase m_db;
};

// The lines the server logged after the first one containing from and before the
// first one after it containing to.
QStringList LinesBetween(const QString &log, const QString &from, const QString &to)
{
    const QStringList lines = log.split(u'\n');
    QStringList between;
    bool inside = false;
    for (const QString &line : lines) {
        if (!inside && line.contains(from)) {
            inside = true;
            continue;
        }
        if (inside && line.contains(to))
            return between;
        if (inside)
            between << line;
    }
    return {};
}

} // namespace

// The server's live state and its database: the requests that carry messages and
// presence between members logged in run no SQL; the writes that last are answered
// only once written, and a write the database refuses is answered as an error.
class TestServerStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void liveRequestsRunNoStatement_data();
    void liveRequestsRunNoStatement();
    void changesReachTheLiveMembersAndLast();
    void failedWriteIsAnErrorNotANotFound_data();
    void failedWriteIsAnErrorNotANotFound();
    void failedBlockBlocksNothing();
    void heldMessageOnAFullDiskIsRefusedAsAnError();
    void messageHeldWhileThePeerLogsInReachesIt();

private:
    // Fresh members for one test on the shared server: the names given with a number
    // appended.
    QStringList NewMembers(const QStringList &bases);

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;
};

void TestServerStorage::initTestCase()
{
    if (!ServerProcess::PostgresServer().isEmpty())
        QSKIP("counts statements through SQLite's trace hook and holds the SQLite file's lock: SQLite only");
    m_server = std::make_unique<ServerProcess>();
    m_server->SetSetting(QStringLiteral("database/log_statements"), 1);
    m_server->SetSetting(QStringLiteral("private/message_burst"), 1000);
    // The directory's periodic re-read is a statement of its own that could fall between
    // a test's marks; these tests make no administration changes to re-read.
    m_server->SetSetting(QStringLiteral("rooms/reload_seconds"), 3600);
    QVERIFY(m_server->Start());
}

QStringList TestServerStorage::NewMembers(const QStringList &bases)
{
    return m_server->ImportAccounts(bases, QString::number(++m_round), kPassword);
}

void TestServerStorage::liveRequestsRunNoStatement_data()
{
    // What alice sends (her name and bob's are put in), and what bob (or alice herself)
    // must receive.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("received");
    QTest::addColumn<bool>("bySender");
    QTest::newRow("private message") << "PrivMsg" << QStringList{"BOB", "ALICE", "hello", "t1"} << "PrivMsg"
                                     << false;
    QTest::newRow("typing notice") << "timerPrivatetyping" << QStringList{"BOB", "ALICE", "", "t1"}
                                   << "RtimerPrivatetyping" << false;
    QTest::newRow("buzz") << "BuzzMessage" << QStringList{"BOB", "ALICE", "", "t1"} << "RBuzzMessage" << false;
    QTest::newRow("receipt") << "RRPrivMsg" << QStringList{"BOB", "t9"} << "RRPrivMsg" << false;
    QTest::newRow("status") << "SET_STATUS" << QStringList{"ALICE", "AWAY"} << "RSET_STATUS" << false;
    QTest::newRow("going offline") << "makeOfflineStatus" << QStringList{"ALICE"} << "OffLine" << false;
    QTest::newRow("contacts online") << "GetAllOnLine" << QStringList{"ALICE"} << "CLOnLine" << true;
}

void TestServerStorage::liveRequestsRunNoStatement()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    QFETCH(QString, received);
    QFETCH(bool, bySender);
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    QVERIFY(m_server->AddContact(bob, alice)); // bob hears alice's presence
    QVERIFY(m_server->AddContact(alice, bob));
    TestClient a(m_server->TextPort()), b(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));
    for (QString &field : fields)
        field = field == u"ALICE" ? alice : field == u"BOB" ? bob : field;
    a.Clear();
    b.Clear();

    const QString begin = QStringLiteral("MARK_BEGIN_%1").arg(m_round), end = QStringLiteral("MARK_END_%1").arg(m_round);
    a.Send(begin); // an unknown word: the server logs it and does nothing else
    a.Send(command, fields);
    // The client asks for its offline contacts every few seconds, held messages or not.
    a.Send(u"GetCList", {alice});
    QVERIFY(a.Sync());
    QVERIFY(b.Sync());
    TestClient &receiver = bySender ? a : b;
    QVERIFY2(receiver.TakeAll(received).size() == 1, qPrintable(receiver.Pending().join(u' ')));
    // A write behind it, through the database thread: once it is answered, any
    // statement the request above had made on that thread has been logged too.
    a.Send(u"privarcyOption", {alice, "0"});
    a.Send(end);
    QVERIFY(a.Sync());
    QVERIFY(m_server->WaitForLog(end));

    const QStringList statements = LinesBetween(m_server->Log(), u'"' + begin + u'"', u'"' + end + u'"')
                                       .filter(QStringLiteral("parlomexd: sql "));
    QVERIFY2(!statements.isEmpty(), "the write behind the request logs its statements");
    for (const QString &statement : statements)
        QVERIFY2(statement.contains(u"privacy"), qPrintable(statement));
}

void TestServerStorage::changesReachTheLiveMembersAndLast()
{
    const QStringList names = NewMembers({"alice", "bob"});
    QVERIFY(!names.isEmpty());
    const QString alice = names[0], bob = names[1];
    {
        TestClient a(m_server->TextPort()), b(m_server->TextPort());
        QVERIFY(a.LogInWithList(alice, kPassword));
        QVERIFY(b.LogInWithList(bob, kPassword));

        // Listed: bob's presence reaches alice from then on, without a new login.
        a.Send(u"AddCList", {alice, bob});
        QVERIFY(a.Sync());
        QCOMPARE(a.View.OnlineNames(), (QStringList{alice, bob}));
        b.Send(u"makeOfflineStatus", {bob});
        QVERIFY(b.Sync());
        QVERIFY(a.Sync());
        QCOMPARE(a.View.OnlineNames(), QStringList{alice});

        // Blocked: refused at once, and privacy level 2 keeps out whom alice does not list.
        a.Send(u"RAddBlockUsers", {alice, bob});
        QVERIFY(a.Next(u"RAddBlockUser"));
        b.Send(u"PrivMsg", {alice, bob, "blocked?", "t1"});
        QVERIFY(b.Next(u"RNotPrivateMsg"));
        a.Send(u"DelCList", {alice, bob});
        a.Send(u"RDelBLists", {alice, bob});
        a.Send(u"privarcyOption", {alice, "2"});
        QVERIFY(a.Next(u"RDelBList"));
        QVERIFY(a.Sync());
        // Unlisted: bob's presence no longer reaches alice.
        b.Send(u"makeOnlineStatus", {bob});
        QVERIFY(b.Sync());
        QVERIFY(a.Sync());
        QCOMPARE(a.View.OnlineNames(), QStringList{alice});
        QCOMPARE(a.View.Offline, QStringList{});
        b.Send(u"PrivMsg", {alice, bob, "not listed", "t2"});
        QVERIFY(b.Next(u"RNotPrivateMsg"));
        QVERIFY(a.TakeAll(u"PrivMsg").isEmpty());
    }
    // The same after a restart: it was written, not only kept in memory.
    QVERIFY(m_server->Restart());
    TestClient a(m_server->TextPort()), b(m_server->TextPort());
    QVERIFY(a.LogInWithList(alice, kPassword));
    QVERIFY(b.LogInWithList(bob, kPassword));
    QCOMPARE(a.View.Offline, QStringList{});
    a.Send(u"getprivarcyOption", {alice});
    const std::optional<WireMessage> level = a.Next(u"showprivarcyOption");
    QVERIFY(level);
    QCOMPARE(level->Field(1), QString("2"));
    b.Send(u"PrivMsg", {alice, bob, "still not listed", "t3"});
    QVERIFY(b.Next(u"RNotPrivateMsg"));
    a.Send(u"privarcyOption", {alice, "0"});
    QVERIFY(a.Sync());
    b.Send(u"PrivMsg", {alice, bob, "now", "t4"});
    const std::optional<WireMessage> arrived = a.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), QString("now"));
}

void TestServerStorage::failedWriteIsAnErrorNotANotFound_data()
{
    // What alice asks while another program holds the database's write lock (her name
    // and bob's are put in), the answer she must get, and the answer she must not.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("success");
    QTest::newRow("list") << "AddCList" << QStringList{"ALICE", "BOB"} << "RSysShowMsg" << kNotSaved << "CLOnLine";
    QTest::newRow("unlist") << "DelCList" << QStringList{"ALICE", "BOB"} << "RSysShowMsg" << kNotSaved
                            << "RDelCList";
    QTest::newRow("block") << "RAddBlockUsers" << QStringList{"ALICE", "BOB"} << "RSysShowMsg" << kNotSaved
                           << "RAddBlockUser";
    QTest::newRow("unblock") << "RDelBLists" << QStringList{"ALICE", "BOB"} << "RSysShowMsg" << kNotSaved
                             << "RDelBList";
    QTest::newRow("privacy") << "privarcyOption" << QStringList{"ALICE", "1"} << "RSysShowMsg" << kNotSaved << "";
    QTest::newRow("saved status") << "MakeCustomMessage" << QStringList{"ALICE", "at lunch"} << "RSysShowMsg"
                                  << kNotSaved << "RMakeCustomMessage";
    QTest::newRow("message held") << "PrivMsg" << QStringList{"CAROL", "ALICE", "for later", "t1"} << "RPrivMsg"
                                  << kNotStored << "OfflineMsg";
}

void TestServerStorage::failedWriteIsAnErrorNotANotFound()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(QString, success);
    ServerProcess server;
    server.SetSetting(QStringLiteral("database/busy_timeout_ms"), 50);
    const QStringList names = server.ImportAccounts({"alice", "bob", "carol"}, QString(), kPassword);
    QCOMPARE(names.size(), 3);
    QVERIFY(server.Start());
    TestClient a(server.TextPort()), b(server.TextPort());
    QVERIFY(a.LogInWithList("alice", kPassword));
    QVERIFY(b.LogInWithList("bob", kPassword));
    for (QString &field : fields)
        field = field == u"ALICE" ? "alice" : field == u"BOB" ? "bob" : field == u"CAROL" ? "carol" : field;

    {
        WriteLock lock(server.DataDir());
        QVERIFY(lock.Take());
        a.Clear();
        a.Send(command, fields);
        const std::optional<WireMessage> refused = a.Next(answer);
        QVERIFY(refused);
        QCOMPARE(refused->Field(answer == u"RPrivMsg" ? 29 : 1), text);
        QVERIFY(a.Sync());
        if (!success.isEmpty())
            QVERIFY(a.TakeAll(success).isEmpty());
        QVERIFY2(server.Log().contains("database is locked"), qPrintable(server.Log()));
        QVERIFY(!server.Log().contains("unknown member"));
    }
    // Once the lock is gone the same request goes through.
    a.Clear();
    a.Send(command, fields);
    QVERIFY(a.Sync());
    QVERIFY(a.TakeAll(answer == u"RPrivMsg" ? u"RPrivMsg" : u"RSysShowMsg").isEmpty());
    if (!success.isEmpty())
        QVERIFY(!a.TakeAll(success).isEmpty());
}

void TestServerStorage::failedBlockBlocksNothing()
{
    ServerProcess server;
    server.SetSetting(QStringLiteral("database/busy_timeout_ms"), 50);
    QCOMPARE(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size(), 2);
    QVERIFY(server.Start());
    TestClient a(server.TextPort()), b(server.TextPort());
    QVERIFY(a.LogInWithList("alice", kPassword));
    QVERIFY(b.LogInWithList("bob", kPassword));
    {
        WriteLock lock(server.DataDir());
        QVERIFY(lock.Take());
        a.Send(u"RAddBlockUsers", {"alice", "bob"});
        QVERIFY(a.Next(u"RSysShowMsg"));
    }
    // What the member was told is what holds: bob is not blocked, in memory either.
    b.Send(u"PrivMsg", {"alice", "bob", "still here", "t1"});
    const std::optional<WireMessage> arrived = a.Next(u"PrivMsg");
    QVERIFY(arrived);
    QCOMPARE(arrived->Field(2), QString("still here"));
    a.Send(u"GetBlockUserList", {"alice"});
    QVERIFY(a.Sync());
    QVERIFY(a.TakeAll(u"RGetBlockUserList").isEmpty());
}

void TestServerStorage::heldMessageOnAFullDiskIsRefusedAsAnError()
{
    ServerProcess server;
    // The file may not grow beyond what it holds at start: a message that needs a
    // page more finds the disk full.
    server.SetSetting(QStringLiteral("database/max_pages"), 1);
    QCOMPARE(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size(), 2);
    QVERIFY(server.Start());
    TestClient a(server.TextPort());
    QVERIFY(a.LogInWithList("alice", kPassword));

    a.Send(u"PrivMsg", {"bob", "alice", QString(20000, QChar(u'x')), "big"});
    const std::optional<WireMessage> refused = a.Next(u"RPrivMsg");
    QVERIFY(refused);
    QCOMPARE(refused->Field(3), QString("big"));
    QCOMPARE(refused->Field(29), kNotStored);
    QVERIFY(a.Sync());
    QVERIFY(a.TakeAll(u"OfflineMsg").isEmpty());
    QVERIFY(server.WaitForLog("PrivMsg not stored"));
    QVERIFY(!server.Log().contains("unknown member"));

    // A name nobody has is still told apart from a failure.
    a.Send(u"PrivMsg", {"nobody", "alice", "hi", "t2"});
    const std::optional<WireMessage> unknown = a.Next(u"RPrivMsg");
    QVERIFY(unknown);
    QCOMPARE(unknown->Field(29), QString("Message not sent: there is no member nobody."));
}

void TestServerStorage::messageHeldWhileThePeerLogsInReachesIt()
{
    ServerProcess server;
    // Long enough for bob to log in while alice's message waits for the lock.
    server.SetSetting(QStringLiteral("database/busy_timeout_ms"), 30000);
    QCOMPARE(server.ImportAccounts({"alice", "bob"}, QString(), kPassword).size(), 2);
    QVERIFY(server.Start());
    TestClient a(server.TextPort());
    QVERIFY(a.LogInWithList("alice", kPassword));

    auto b = std::make_unique<TestClient>(server.TextPort());
    {
        WriteLock lock(server.DataDir());
        QVERIFY(lock.Take());
        a.Send(u"PrivMsg", {"bob", "alice", "first", "t1"});
        // Bob logs in and asks for his list while the message is not written yet.
        QVERIFY(b->LogInWithList("bob", kPassword));
        QVERIFY(b->TakeAll(u"PrivMsg").isEmpty());
    }
    // Written once the lock goes: it reaches bob without a new login, once.
    const std::optional<WireMessage> held = b->Next(u"PrivMsg");
    QVERIFY(held);
    QCOMPARE(held->Field(2), QString("first"));
    QVERIFY(a.Next(u"OfflineMsg"));
    QVERIFY(server.WaitForLog("1 held private messages delivered"));
    b->Send(u"GetCList", {"bob"});
    QVERIFY(b->Sync());
    QVERIFY(b->TakeAll(u"PrivMsg").isEmpty());

    // Later messages between the two go straight across, after it.
    a.Send(u"PrivMsg", {"bob", "alice", "second", "t2"});
    const std::optional<WireMessage> live = b->Next(u"PrivMsg");
    QVERIFY(live);
    QCOMPARE(live->Field(2), QString("second"));

    // Forgotten once written: a new login of bob does not get it again.
    b.reset();
    TestClient again(server.TextPort());
    QVERIFY(again.LogInWithList("bob", kPassword));
    QVERIFY(again.TakeAll(u"PrivMsg").isEmpty());
}

QTEST_GUILESS_MAIN(TestServerStorage)
#include "tst_serverstorage.moc"
