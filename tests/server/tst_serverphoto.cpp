/*
 * Runs the photo-name commands against a ServerProcess holding two imported accounts, alice and
 * bob. initTestCase records each account's user id from field 19 of the login reply. The photo
 * names accepted here start with that id and a dot. newPhotoReachesOtherMembers names a photo and
 * reads it back through AskPhoto from other sessions. The refusal test sets a known photo for
 * each, sends one bad ChangeUserPhoto, waits for the server log to gain the expected line, then
 * checks that both photos are unchanged.
 */
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

// One password for the import and every login.
const QString kPassword = QStringLiteral("secret1");

// The photo file name the server gives for member, asked as the client asks: its own
// details (GetUserIdDColor) and a conversation window's photo (GetPMUSERPhoto).
struct PhotoAnswers
{
    QString Details;
    QString Conversation;
};

std::optional<PhotoAnswers> AskPhoto(TestClient &client, const QString &member)
{
    // Both requests go out before either reply is read. The result is empty if either is missing,
    // and otherwise holds field 4 of the details and field 1 of the conversation reply.
    client.Send(u"GetUserIdDColor", {member});
    client.Send(u"GetPMUSERPhoto", {member});
    const std::optional<WireMessage> details = client.Next(u"RGetUserIdDColor");
    const std::optional<WireMessage> conversation = client.Next(u"RGetPMUSERPhoto");
    if (!details || !conversation)
        return std::nullopt;
    return PhotoAnswers{details->Field(4), conversation->Field(1)};
}

} // namespace

// The profile photo: the client uploads the picture itself, then names the file; the
// server keeps the name for every member who asks.
class TestServerPhoto : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void newPhotoReachesOtherMembers();
    void unsafeOrForeignNamesRefused_data();
    void unsafeOrForeignNamesRefused();

private:
    std::unique_ptr<ServerProcess> m_server;
    QString m_aliceId;
    QString m_bobId;
};

void TestServerPhoto::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    // Both accounts must be imported before the server starts.
    QVERIFY(m_server->ImportAccounts({"alice", "bob"}, QString(), kPassword).size() == 2);
    QVERIFY(m_server->Start());
    // These sessions end with initTestCase; each test logs in afresh.
    TestClient alice(m_server->TextPort()), bob(m_server->TextPort());
    const std::optional<WireMessage> a = alice.LogIn("alice", kPassword);
    const std::optional<WireMessage> b = bob.LogIn("bob", kPassword);
    QVERIFY(a && b);
    m_aliceId = a->Field(19);
    m_bobId = b->Field(19);
    // The ids must differ and be non-empty, else the foreign-name rows could not tell the two
    // photos apart.
    QVERIFY(!m_aliceId.isEmpty() && m_aliceId != m_bobId);
}

void TestServerPhoto::newPhotoReachesOtherMembers()
{
    TestClient alice(m_server->TextPort()), bob(m_server->TextPort());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(bob.LogInWithList("bob", kPassword));

    // The client's upload sequence, with the remote name it makes.
    const QString photo = m_aliceId + ".profile.jpg";
    alice.Send(u"UserPhotoClearOld", {"alice"});
    alice.Send(u"ChangeUserPhoto", {"alice", photo});
    alice.Send(u"GetUserIdDColor", {"alice"});
    const std::optional<WireMessage> own = alice.Next(u"RGetUserIdDColor");
    QVERIFY(own);
    QCOMPARE(own->Field(3), m_aliceId);
    QCOMPARE(own->Field(4), photo);

    // Asked in capitals: the lookup finds alice whatever the case of the name.
    std::optional<PhotoAnswers> seen = AskPhoto(bob, "ALICE");
    QVERIFY(seen);
    QCOMPARE(seen->Details, photo);
    QCOMPARE(seen->Conversation, photo);

    // Kept with the account: a new session of either still sees it.
    {
        TestClient later(m_server->TextPort());
        QVERIFY(later.LogInWithList("bob", kPassword)); // takes over bob's session
        seen = AskPhoto(later, "alice");
        QVERIFY(seen);
        QCOMPARE(seen->Conversation, photo);
    }

    // Clearing the old photo before an upload leaves none until the new one is named.
    alice.Send(u"UserPhotoClearOld", {"alice"});
    QVERIFY(alice.Sync());
    TestClient other(m_server->TextPort());
    QVERIFY(other.LogInWithList("bob", kPassword));
    seen = AskPhoto(other, "alice");
    QVERIFY(seen);
    QCOMPARE(seen->Details, QString());
    QCOMPARE(seen->Conversation, QString());
}

void TestServerPhoto::unsafeOrForeignNamesRefused_data()
{
    QTest::addColumn<QString>("sentAs"); // the own-name field
    QTest::addColumn<QString>("name");   // the file name; "ID" stands for alice's user id
    QTest::addColumn<QString>("logged");
    QTest::newRow("a path upwards") << "alice"
                                    << "ID.x/../../../home/alice/.bashrc"
                                    << "not a plain file name";
    QTest::newRow("a path from the root") << "alice"
                                          << "/etc/ID.jpg"
                                          << "not a plain file name";
    QTest::newRow("a Windows path") << "alice"
                                    << "ID.x\\..\\evil.exe"
                                    << "not a plain file name";
    QTest::newRow("a control character") << "alice"
                                         << "ID.jp\ng"
                                         << "control character";
    QTest::newRow("another member's picture") << "alice"
                                              << "BOB.jpg"
                                              << "not named after the member's user id";
    QTest::newRow("a bare name") << "alice"
                                 << "photo.jpg"
                                 << "not named after the member's user id";
    QTest::newRow("the id without its dot") << "alice"
                                            << "ID0.jpg"
                                            << "not named after the member's user id";
    QTest::newRow("empty") << "alice"
                           << ""
                           << "not named after the member's user id";
    // "ID." plus 300 characters is well over the 255 limit.
    QTest::newRow("too long") << "alice" << "ID." + QString(300, u'x') << "longer than 255 characters";
    // alice's session sends bob's name in the own-name field; the name itself is bob's valid form.
    QTest::newRow("under another member's name") << "bob"
                                                 << "BOB.jpg"
                                                 << "refused: ChangeUserPhoto names \"bob\"";
}

void TestServerPhoto::unsafeOrForeignNamesRefused()
{
    QFETCH(QString, sentAs);
    QFETCH(QString, name);
    QFETCH(QString, logged);
    // "ID" and "BOB" are swapped for the real user ids before sending.
    name.replace("ID", m_aliceId).replace("BOB", m_bobId);

    TestClient alice(m_server->TextPort()), bob(m_server->TextPort());
    QVERIFY(alice.LogInWithList("alice", kPassword));
    QVERIFY(bob.LogInWithList("bob", kPassword));
    // Distinct known photos for both, so any change to either shows below.
    const QString alicePhoto = m_aliceId + ".png";
    const QString bobPhoto = m_bobId + ".gif";
    alice.Send(u"ChangeUserPhoto", {"alice", alicePhoto});
    bob.Send(u"ChangeUserPhoto", {"bob", bobPhoto});
    QVERIFY(alice.Sync() && bob.Sync());

    // The log keeps lines from earlier rows, so only a new occurrence proves this row's refusal.
    const qsizetype loggedBefore = m_server->Log().count(logged);
    alice.Send(u"ChangeUserPhoto", {sentAs, name});
    QVERIFY(alice.Sync());
    // Waits up to 5000 ms for the refusal line to appear.
    QVERIFY(QTest::qWaitFor([&] { return m_server->Log().count(logged) > loggedBefore; }, 5000));

    // Nobody's photo changed.
    std::optional<PhotoAnswers> seen = AskPhoto(bob, "alice");
    QVERIFY(seen);
    QCOMPARE(seen->Details, alicePhoto);
    QCOMPARE(seen->Conversation, alicePhoto);
    // bob's photo is checked too, since one row names bob and another names bob's picture.
    seen = AskPhoto(alice, "bob");
    QVERIFY(seen);
    QCOMPARE(seen->Details, bobPhoto);
}

QTEST_GUILESS_MAIN(TestServerPhoto)
#include "tst_serverphoto.moc"
