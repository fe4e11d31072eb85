/*
 * Runs a real server process and checks how its voice port relays blobs between members who log in
 * over the text port, each from a loopback address of its own. The tests share one server but make
 * fresh accounts and rooms through the counter m_round, so no test sees another's members. A voice
 * link is named by its first blob (SetRoom for a room, PrivateSound for a conversation), and the
 * tests read the server's log for "bound", "refused" and "disconnected" before asserting what each
 * link received. Relay follows the room's microphone holder, one-way grants in a conversation, and
 * a bounded backlog for a listener that stops reading.
 */
#include "BlobClient.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

// The one password every imported account gets and every login uses.
const QString kPassword = QStringLiteral("secret1");

// A member logged in from an address of its own, with the voice links it opens from
// the same address.
struct Member
{
    // Left null when the account import or the login fails; Name() dereferences it, so tests check
    // Text first.
    std::unique_ptr<TestClient> Text;
    QString Address;
    QString Name() const { return Text->View.OwnName; }
};

} // namespace

class TestServerVoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void holderIsHeardByTheOthersOnly();
    void bindingRefusals_data();
    void bindingRefusals();
    void conversationNeedsTheGrant();
    void slowListenerLosesBlobsNotTheOthers();

private:
    Member NewMember(const QString &base);
    QString NewRoom();
    bool Join(Member &member, const QString &room);
    // A voice link from the member's address whose first blob is that message.
    std::unique_ptr<BlobClient> Link(const Member &member, QStringView command, const QStringList &fields,
                                     int receiveBuffer = 0);
    // Waits until the server has bound the link.
    bool WaitBound(const BlobClient &link);
    // Sends the blob and closes the link, and waits until the server has seen it close:
    // the blob has then been handled, relayed or not.
    bool SendLast(BlobClient &link, const QByteArray &blob);

    // Started once in initTestCase and shared by every test in this class.
    std::unique_ptr<ServerProcess> m_server;
    // Bumped by both NewMember and NewRoom, so account suffixes, addresses and room names never
    // repeat within the run.
    int m_round = 0;
};

void TestServerVoice::initTestCase()
{
    m_server = std::make_unique<ServerProcess>();
    m_server->SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    // NewRoom adds every room under this subcategory, so both must exist before any test runs.
    QCOMPARE(m_server->Admin({"category", "add", "Africa"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"subcategory", "add", "Africa", "Chad"}).ExitCode, 0);
    QVERIFY(m_server->Start());
}

Member TestServerVoice::NewMember(const QString &base)
{
    Member member;
    const int n = ++m_round;
    member.Address = QStringLiteral("127.0.%1.%2").arg(n / 250).arg(n % 250 + 2);
    const QStringList names = m_server->ImportAccounts({base}, QString::number(n), kPassword);
    // The member comes back with a null Text, which the calling test's QVERIFY catches.
    if (names.isEmpty())
        return member;
    member.Text = std::make_unique<TestClient>(m_server->TextPort());
    member.Text->LocalAddress = member.Address;
    if (!member.Text->LogInWithList(names.first(), kPassword))
        member.Text.reset();
    return member;
}

QString TestServerVoice::NewRoom()
{
    const QString room = QStringLiteral("Voice %1").arg(++m_round);
    return m_server->Admin({"room", "add", room, "--subcategory", "Chad"}).ExitCode == 0 ? room : QString();
}

bool TestServerVoice::Join(Member &member, const QString &room)
{
    TestClient &client = *member.Text;
    // JoinRoom is resent on every try until an RJoinRoom reply is seen; Clear then drops whatever
    // else arrived, so later Next and TakeAll calls see only new messages.
    const bool joined = QTest::qWaitFor([&] {
        client.Send(u"JoinRoom", {client.View.OwnName, QStringLiteral("Chad"), room, QString(), QStringLiteral("0"),
                                  QString()});
        return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
    });
    client.Clear();
    return joined;
}

std::unique_ptr<BlobClient> TestServerVoice::Link(const Member &member, QStringView command, const QStringList &fields,
                                                  int receiveBuffer)
{
    auto link = std::make_unique<BlobClient>();
    // The link's local end is the member's address, which the server compares with the login's
    // address.
    if (!link->Connect(m_server->VoicePort(), member.Address, receiveBuffer))
        return nullptr;
    link->Name(command, fields);
    // Returned unbound; callers that need the server to have bound it call WaitBound.
    return link;
}

bool TestServerVoice::WaitBound(const BlobClient &link)
{
    // The log names a link by its local address and port, as the server sees it from the other
    // side.
    return m_server->WaitForLog(
        QStringLiteral("peer=%1:%2 bound").arg(link.Socket.localAddress().toString()).arg(link.Socket.localPort()));
}

bool TestServerVoice::SendLast(BlobClient &link, const QByteArray &blob)
{
    // Captured before disconnectFromHost, while the socket still reports its local end.
    const QString peer = QStringLiteral("peer=%1:%2 ").arg(link.Socket.localAddress().toString()).arg(link.Socket.localPort());
    link.Send(blob);
    link.Socket.disconnectFromHost();
    return m_server->WaitForLog(peer + QStringLiteral("disconnected"), 10000);
}

void TestServerVoice::holderIsHeardByTheOthersOnly()
{
    const QString room = NewRoom();
    Member speaker = NewMember("speaker");
    Member listener = NewMember("listener");
    Member quiet = NewMember("quiet");
    QVERIFY(speaker.Text && listener.Text && quiet.Text);
    QVERIFY(Join(speaker, room) && Join(listener, room) && Join(quiet, room));
    // A room link names only the room, not the member.
    auto speakerLink = Link(speaker, u"SetRoom", {room});
    auto listenerLink = Link(listener, u"SetRoom", {room});
    auto quietLink = Link(quiet, u"SetRoom", {room});
    QVERIFY(speakerLink && listenerLink && quietLink);

    speaker.Text->Send(u"SetMic", {speaker.Name(), room, "Chad"});
    QVERIFY(speaker.Text->Next(u"SetMic"));
    // Both listeners must be bound before the first blob, or it could be relayed before they count
    // as listeners.
    QVERIFY(WaitBound(*quietLink) && WaitBound(*listenerLink));
    speakerLink->Send("voice one");
    speakerLink->Send("voice two");
    QVERIFY(listenerLink->WaitFor("voice two"));
    QVERIFY(quietLink->WaitFor("voice two"));
    QCOMPARE(listenerLink->Blobs, (QList<QByteArray>{"voice one", "voice two"}));

    // A member without the microphone is heard by no one.
    QVERIFY(SendLast(*quietLink, "not my turn"));
    speakerLink->Send("voice three");
    QVERIFY(listenerLink->WaitFor("voice three"));
    // The quiet member's blob never reached the listener: only the speaker's three are there, in
    // order.
    QCOMPARE(listenerLink->Blobs, (QList<QByteArray>{"voice one", "voice two", "voice three"}));

    // The microphone passes on: the former holder hears the new one, and never heard
    // itself.
    speaker.Text->Send(u"DelMic", {speaker.Name(), room, "Chad"});
    QVERIFY(speaker.Text->Next(u"DelMic"));
    listener.Text->Send(u"SetMic", {listener.Name(), room, "Chad"});
    // Earlier SetMic messages may name the former holder, so this waits for the one that names the
    // listener.
    QVERIFY(QTest::qWaitFor([&] {
        const std::optional<WireMessage> granted = listener.Text->Next(u"SetMic", 100);
        return granted && granted->Field(1) == listener.Name();
    }));
    listenerLink->Send("answer");
    QVERIFY(speakerLink->WaitFor("answer"));
    QCOMPARE(speakerLink->Blobs, QList<QByteArray>{"answer"});
    // Still three: the listener never heard its own "answer".
    QCOMPARE(listenerLink->Blobs.size(), 3);

    // Leaving the room closes the member's voice link for it.
    listener.Text->Send(u"ExitRoom", {listener.Name(), "Chad", room, "0"});
    QVERIFY(listenerLink->WaitClosed());
}

void TestServerVoice::bindingRefusals_data()
{
    QTest::addColumn<QString>("first");     // the first blob: "room", "conversation", or raw text
    QTest::addColumn<QString>("named");     // who the first blob names: "self", "other", "unknown"
    QTest::addColumn<bool>("fromElsewhere"); // the link comes from another address than the login
    QTest::addColumn<bool>("inRoom");
    QTest::addColumn<bool>("bound");

    QTest::newRow("room, in it, same address") << "room" << "self" << false << true << true;
    QTest::newRow("room, not in it") << "room" << "self" << false << false << false;
    QTest::newRow("room, from another address") << "room" << "self" << true << true << false;
    QTest::newRow("conversation, same address") << "conversation" << "self" << false << false << true;
    QTest::newRow("conversation, from another address") << "conversation" << "self" << true << false << false;
    QTest::newRow("conversation in another's name") << "conversation" << "other" << false << false << false;
    QTest::newRow("conversation with nobody") << "conversation" << "unknown" << false << false << false;
    QTest::newRow("first blob names nothing") << "hello" << "self" << false << true << false;
}

void TestServerVoice::bindingRefusals()
{
    QFETCH(QString, first);
    QFETCH(QString, named);
    QFETCH(bool, fromElsewhere);
    QFETCH(bool, inRoom);
    QFETCH(bool, bound);

    const QString room = NewRoom();
    Member member = NewMember("binder");
    Member other = NewMember("peer");
    QVERIFY(member.Text && other.Text);
    if (inRoom)
        QVERIFY(Join(member, room));
    // A member with no text client, used only for the address the link connects from.
    Member from{nullptr, fromElsewhere ? other.Address : member.Address};
    const QString own = named == u"other" ? other.Name() : member.Name();
    // For example, with m_round at 7 the peer is named "nobody7". With "other", own and peer are
    // swapped: the link claims the other's name towards the member.
    const QString peer = named == u"unknown" ? QStringLiteral("nobody%1").arg(m_round)
                         : named == u"other"  ? member.Name()
                                              : other.Name();

    auto link = std::make_unique<BlobClient>();
    QVERIFY(link->Connect(m_server->VoicePort(), from.Address));
    if (first == u"room")
        link->Name(u"SetRoom", {room});
    else if (first == u"conversation")
        link->Name(u"PrivateSound", {own, peer});
    else
        link->Send(first.toUtf8());
    // Built from from.Address rather than the socket's, since Connect binds the link to that
    // address.
    const QString peerText = QStringLiteral("peer=%1:%2 ").arg(from.Address).arg(link->Socket.localPort());
    QVERIFY(m_server->WaitForLog(peerText + (bound ? "bound" : "refused")));
    // A refused link must be closed by the server; a bound one stays open.
    if (!bound)
        QVERIFY(link->WaitClosed());
    QCOMPARE(link->Gone(), !bound);
}

void TestServerVoice::conversationNeedsTheGrant()
{
    Member a = NewMember("asker");
    Member b = NewMember("granter");
    QVERIFY(a.Text && b.Text);
    auto aLink = Link(a, u"PrivateSound", {a.Name(), b.Name()});
    auto bLink = Link(b, u"PrivateSound", {b.Name(), a.Name()});
    QVERIFY(aLink && bLink);
    QVERIFY(WaitBound(*aLink) && WaitBound(*bLink));

    // Before any grant, nothing goes either way; an answer nobody asked for grants
    // nothing.
    auto early = Link(a, u"PrivateSound", {a.Name(), b.Name()}); // takes the place of aLink
    // The server closes the older link for the same pair once the newer one arrives.
    QVERIFY(aLink->WaitClosed());
    QVERIFY(SendLast(*early, "too early"));
    // The new aLink stands in for early, which SendLast has closed.
    aLink = Link(a, u"PrivateSound", {a.Name(), b.Name()});
    b.Text->Send(u"MicRequestSuccess", {a.Name(), "OK"});
    QVERIFY(b.Text->Sync() && a.Text->Sync());
    // No request was made, so B's answer produced no RMicRequestSuccess for A.
    QVERIFY(a.Text->TakeAll(u"RMicRequestSuccess").isEmpty());

    // A asks, B is asked, B allows, A is told.
    a.Text->Send(u"makeRequestOnMic", {a.Name(), b.Name()});
    const std::optional<WireMessage> asked = b.Text->Next(u"RmakeRequestOnMic");
    QVERIFY(asked);
    // Field 2 is the asker's name exactly; field 1 need only contain it.
    QCOMPARE(asked->Field(2), a.Name());
    QVERIFY(asked->Field(1).contains(a.Name()));
    b.Text->Send(u"MicRequestSuccess", {a.Name(), "OK"});
    QVERIFY(a.Text->Next(u"RMicRequestSuccess"));

    aLink->Send("hello b");
    QVERIFY(bLink->WaitFor("hello b"));
    QCOMPARE(bLink->Blobs, QList<QByteArray>{"hello b"});

    // The grant goes one way: B is heard by A only once A has allowed it too.
    QVERIFY(SendLast(*bLink, "hello a"));
    // bLink was closed by SendLast; this link takes its place, and "hello a" never reaching aLink
    // is shown below.
    auto bAgain = Link(b, u"PrivateSound", {b.Name(), a.Name()});
    b.Text->Send(u"makeRequestOnMic", {b.Name(), a.Name()});
    QVERIFY(a.Text->Next(u"RmakeRequestOnMic"));
    a.Text->Send(u"MicRequestSuccess", {b.Name(), "OK"});
    QVERIFY(b.Text->Next(u"RMicRequestSuccess"));
    bAgain->Send("now a");
    QVERIFY(aLink->WaitFor("now a"));
    QCOMPARE(aLink->Blobs, QList<QByteArray>{"now a"});
}

void TestServerVoice::slowListenerLosesBlobsNotTheOthers()
{
    const QString room = NewRoom();
    Member speaker = NewMember("speaker");
    Member fast = NewMember("fast");
    Member slow = NewMember("slow");
    QVERIFY(speaker.Text && fast.Text && slow.Text);
    QVERIFY(Join(speaker, room) && Join(fast, room) && Join(slow, room));
    auto speakerLink = Link(speaker, u"SetRoom", {room});
    auto fastLink = Link(fast, u"SetRoom", {room});
    // A 4,096-byte receive buffer keeps the system from holding much of the backlog, so the server
    // itself has to drop blobs for this link.
    auto slowLink = Link(slow, u"SetRoom", {room}, 4096);
    QVERIFY(speakerLink && fastLink && slowLink);
    speaker.Text->Send(u"SetMic", {speaker.Name(), room, "Chad"});
    QVERIFY(speaker.Text->Next(u"SetMic"));
    QVERIFY(WaitBound(*slowLink) && WaitBound(*fastLink));

    // 12 MB in blobs of 4,000 bytes, in rounds of three (less than a listener's bound,
    // so the fast listener keeps up whatever the system buffers), while the slow one
    // takes nothing in.
    slowLink->Paused = true;
    constexpr int kRounds = 1000;
    // 1,000 rounds of three make 3,000 blobs of 4,000 bytes, the 12 MB above.
    constexpr int kPerRound = 3;
    const auto blob = [](int n) {
        QByteArray bytes(4000, char('a' + n % 26));
        // The first eight bytes carry the zero-padded sequence number, for example 42 as
        // "00000042", read back later with left(8).toInt().
        bytes.replace(0, 8, QByteArray::number(n).rightJustified(8, '0'));
        return bytes;
    };
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i)
            speakerLink->Send(blob(round * kPerRound + i));
        // Waiting for the last blob of each round keeps the fast listener at most three blobs
        // behind.
        QVERIFY(fastLink->WaitFor(blob(round * kPerRound + kPerRound - 1)));
    }
    // The fast listener lost nothing to the slow one's backlog.
    QCOMPARE(fastLink->Blobs.size(), kRounds * kPerRound);

    // The slow listener reads again: what was kept for it arrives in order, the rest
    // was dropped, and its link still carries what is said now.
    slowLink->Paused = false;
    // Drains what the socket buffered while the link was paused.
    slowLink->Read();
    int marker = 0;
    // A new marker is sent each try until one reaches the slow link within 200 ms, proving it
    // carries live voice again after its backlog.
    QVERIFY(QTest::qWaitFor([&] {
        const QByteArray now = "marker " + QByteArray::number(++marker);
        speakerLink->Send(now);
        return fastLink->WaitFor(now) && QTest::qWaitFor([&] { return slowLink->Blobs.contains(now); }, 200);
    }, 20000));
    QVERIFY(!slowLink->Gone());
    QList<int> numbers;
    for (const QByteArray &received : std::as_const(slowLink->Blobs))
        if (!received.startsWith("marker"))
            numbers << received.left(8).toInt();
    QVERIFY(std::is_sorted(numbers.cbegin(), numbers.cend()));
    // Fewer than 1,500 of the 3,000 arrived, so most of the backlog was dropped rather than
    // queued.
    QVERIFY2(numbers.size() < kRounds * kPerRound / 2,
             qPrintable(QStringLiteral("the slow listener got %1 of %2").arg(numbers.size()).arg(kRounds * kPerRound)));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestServerVoice)
#include "tst_servervoice.moc"
