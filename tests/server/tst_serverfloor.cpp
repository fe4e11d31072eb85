#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("secret1");
const QString kAdminCode = QStringLiteral("floor-code");
const QStringList kFloorCommands{"SetVoiceType", "SetHand", "RemoveAllHand", "SetMic", "MicON", "DelMic"};

using Clients = std::vector<TestClient *>;

// Every request sent before is handled, and every answer and broadcast written before
// has arrived: a first round trip per client for the former, a second for the latter.
bool Settle(const Clients &clients)
{
    for (int round = 0; round < 2; ++round)
        for (TestClient *client : clients)
            if (!client->Sync())
                return false;
    return true;
}

// The floor messages the client received and has not taken, in order, taken: "SetMic
// name", "MicON", "SetVoiceType 2 room role notice"...
QStringList TakeFloor(TestClient &client)
{
    QStringList seen;
    for (const QString &command : client.Pending()) {
        if (!kFloorCommands.contains(command))
            continue;
        const WireMessage message = *client.Next(command);
        QStringList words{command};
        for (int field = 1; field <= message.FieldCount; ++field)
            words << message.Field(field);
        seen << words.join(u' ').trimmed();
    }
    return seen;
}

// The hand and microphone fields of each member's ChatOnLine row, as a newcomer gets
// them: "name:hand,mic".
QStringList Rows(TestClient &client, const QString &room)
{
    client.Clear();
    client.Send(u"GetChatUsers", {room});
    QStringList rows;
    if (!client.Sync())
        return rows;
    for (const WireMessage &row : client.TakeAll(u"ChatOnLine"))
        rows << QStringLiteral("%1:%2,%3").arg(row.Field(1), row.Field(6), row.Field(7));
    return rows;
}

} // namespace

class TestServerFloor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void joinerLearnsTheModeAndTheFloor();
    void voiceModeChangesFromAdminRights();
    void grantsFollowTheMode_data();
    void grantsFollowTheMode();
    void handsQueueAndClear();
    void releases();
    void holderLeavingReleases_data();
    void holderLeavingReleases();
    void restrictedMembersNeverSpeak_data();
    void restrictedMembersNeverSpeak();
    void talkTimeTakesTheMicrophoneBack();

private:
    // A fresh member of that level, logged in.
    std::unique_ptr<TestClient> NewMember(ServerProcess &server, const QString &base, int level = 0);
    // A room of its own for each test, owned by a fresh account.
    QString NewRoom(ServerProcess &server, QString *owner);
    // Joins the room from the list (with the admin code when given); the members of the
    // room then learn of it, and whatever the joiner was told is dropped.
    bool Join(TestClient &client, const QString &room, const QString &adminCode = QString());
    // A server with settings of its own, its directory made.
    std::unique_ptr<ServerProcess> StartServer(const QList<QPair<QString, QVariant>> &settings);

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;
};

std::unique_ptr<ServerProcess> TestServerFloor::StartServer(const QList<QPair<QString, QVariant>> &settings)
{
    auto server = std::make_unique<ServerProcess>();
    server->SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    for (const auto &[key, value] : settings)
        server->SetSetting(key, value);
    if (server->Admin({"category", "add", "Africa"}).ExitCode != 0 ||
        server->Admin({"subcategory", "add", "Africa", "Chad"}).ExitCode != 0 || !server->Start())
        return nullptr;
    return server;
}

void TestServerFloor::initTestCase()
{
    m_server = StartServer({});
    QVERIFY(m_server);
}

std::unique_ptr<TestClient> TestServerFloor::NewMember(ServerProcess &server, const QString &base, int level)
{
    const QStringList names = server.ImportAccounts({base}, QString::number(++m_round), kPassword);
    if (names.isEmpty())
        return nullptr;
    if (level > 0 && server.Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
        return nullptr;
    auto client = std::make_unique<TestClient>(server.TextPort());
    if (!client->LogInWithList(names.first(), kPassword))
        return nullptr;
    client->Clear();
    return client;
}

QString TestServerFloor::NewRoom(ServerProcess &server, QString *owner)
{
    const QString suffix = QString::number(++m_round);
    *owner = server.ImportAccounts({"owner"}, suffix, kPassword).value(0);
    const QString room = QStringLiteral("Floor %1").arg(suffix);
    if (owner->isEmpty() ||
        server.Admin({"room", "add", room, "--subcategory", "Chad", "--owner", *owner, "--admin-code", kAdminCode})
                .ExitCode != 0)
        return {};
    return room;
}

bool TestServerFloor::Join(TestClient &client, const QString &room, const QString &adminCode)
{
    // The directory is read again a moment after the room was made: ask until it is.
    const bool joined = QTest::qWaitFor([&] {
        client.Send(u"JoinRoom", {client.View.OwnName, QStringLiteral("Chad"), room, QString(), QStringLiteral("0"),
                                  adminCode});
        return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
    });
    client.Clear();
    return joined;
}

void TestServerFloor::joinerLearnsTheModeAndTheFloor()
{
    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto member = NewMember(*m_server, "member");
    auto admin = NewMember(*m_server, "coded");
    QVERIFY(member && admin);

    // Each joiner is told the room's mode with its join answer, with its own role.
    const auto joinAndMode = [&](TestClient &client, const QString &code) {
        client.Clear();
        client.Send(u"JoinRoom", {client.View.OwnName, "Chad", room, QString(), "0", code});
        if (!client.Sync() || client.TakeAll(u"RJoinRoom").size() != 1)
            return QStringList{"no join answer"};
        return TakeFloor(client);
    };
    // The first join waits for the directory to know the room; then the owner comes again.
    QVERIFY(Join(*owner, room));
    owner->Send(u"ExitRoom", {owner->View.OwnName, "Chad", room, "0"});
    QVERIFY(owner->Sync());
    QCOMPARE(joinAndMode(*owner, QString()), QStringList{"SetVoiceType 1 " + room + " Room Super Admin"});
    QCOMPARE(joinAndMode(*admin, kAdminCode), QStringList{"SetVoiceType 1 " + room + " Room Admin"});
    QCOMPARE(joinAndMode(*member, QString()), QStringList{"SetVoiceType 1 " + room});

    // A late joiner's list shows the hands and the holder as they stand.
    owner->Send(u"SetHand", {owner->View.OwnName, room, "Chad"});
    member->Send(u"SetMic", {member->View.OwnName, room, "Chad"});
    QVERIFY(Settle({owner.get(), member.get(), admin.get()}));
    auto late = NewMember(*m_server, "late");
    QVERIFY(late && Join(*late, room));
    QCOMPARE(Rows(*late, room), (QStringList{owner->View.OwnName + ":1,0", admin->View.OwnName + ":0,0",
                                             member->View.OwnName + ":0,1", late->View.OwnName + ":0,0"}));
}

void TestServerFloor::voiceModeChangesFromAdminRights()
{
    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto member = NewMember(*m_server, "member");
    auto staff = NewMember(*m_server, "staff", 2);
    QVERIFY(member && staff);
    QVERIFY(Join(*owner, room) && Join(*member, room) && Join(*staff, room));
    const Clients all{owner.get(), member.get(), staff.get()};

    // Without admin rights, or a mode that does not exist: nothing changes, nobody hears.
    member->Send(u"SetVoiceType", {"2", room});
    owner->Send(u"SetVoiceType", {"4", room});
    owner->Send(u"SetVoiceType", {"2", "No Such Room"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList());

    // The owner sets it: everyone hears it once, each with its own role text.
    owner->Send(u"SetVoiceType", {"2", room});
    QVERIFY(Settle(all));
    const QString notice = ownerName + " set the voice type to \"Admin controlled voice\".";
    QCOMPARE(TakeFloor(*owner), QStringList{"SetVoiceType 2 " + room + " Room Super Admin " + notice});
    QCOMPARE(TakeFloor(*member), QStringList{"SetVoiceType 2 " + room + "  " + notice});
    QCOMPARE(TakeFloor(*staff), QStringList{"SetVoiceType 2 " + room + " Room Admin " + notice});

    // A member of level 2 has admin rights too.
    staff->Send(u"SetVoiceType", {"3", room});
    QVERIFY(Settle(all));
    QCOMPARE(TakeFloor(*member).value(0).section(u' ', 0, 1), QString("SetVoiceType 3"));

    // The mode is stored with the room: it outlives the server.
    QCOMPARE(m_server->Stop(), 0);
    QVERIFY(m_server->Start());
    auto after = NewMember(*m_server, "after");
    QVERIFY(after);
    after->Send(u"JoinRoom", {after->View.OwnName, "Chad", room, QString(), "0", QString()});
    const std::optional<WireMessage> mode = after->Next(u"SetVoiceType");
    QVERIFY(mode);
    QCOMPARE(mode->Field(1), QString("3"));
}

void TestServerFloor::grantsFollowTheMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("askerLevel");
    QTest::addColumn<bool>("forOther");   // the asker names the other member ("Give Mic")
    QTest::addColumn<bool>("held");       // a third member holds the microphone before
    QTest::addColumn<QStringList>("heard"); // by everyone: A the asker, B the other, H the holder

    const QStringList none;
    QTest::newRow("free voice, free microphone") << "1" << 0 << false << false << QStringList{"SetMic A", "MicON"};
    QTest::newRow("free voice, taken") << "1" << 0 << false << true << none;
    QTest::newRow("free voice, an admin while taken") << "1" << 2 << false << true << none;
    QTest::newRow("admin voice, a member asks") << "2" << 0 << false << false << none;
    QTest::newRow("admin voice, an admin asks") << "2" << 2 << false << false << QStringList{"SetMic A", "MicON"};
    QTest::newRow("admin voice, an admin takes it over")
        << "2" << 2 << false << true << QStringList{"DelMic H", "SetMic A", "MicON"};
    QTest::newRow("admin voice, an admin gives it") << "2" << 2 << true << false << QStringList{"SetMic B"};
    QTest::newRow("admin voice, given while taken") << "2" << 2 << true << true << QStringList{"DelMic H", "SetMic B"};
    QTest::newRow("auto voice, free microphone") << "3" << 0 << false << false << QStringList{"SetMic A", "MicON"};
    QTest::newRow("auto voice, taken") << "3" << 0 << false << true << none;
    QTest::newRow("free voice, a member gives it") << "1" << 0 << true << false << none;
}

void TestServerFloor::grantsFollowTheMode()
{
    QFETCH(QString, mode);
    QFETCH(int, askerLevel);
    QFETCH(bool, forOther);
    QFETCH(bool, held);
    QFETCH(QStringList, heard);

    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto asker = NewMember(*m_server, "asker", askerLevel);
    auto other = NewMember(*m_server, "other");
    auto holder = NewMember(*m_server, "holder");
    QVERIFY(asker && other && holder);
    QVERIFY(Join(*owner, room) && Join(*asker, room) && Join(*other, room) && Join(*holder, room));
    const Clients all{owner.get(), asker.get(), other.get(), holder.get()};

    if (held)
        owner->Send(u"SetMic", {holder->View.OwnName, room, "Chad"}); // the owner gives it in any mode
    owner->Send(u"SetVoiceType", {mode, room});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        client->Clear();

    const QString target = forOther ? other->View.OwnName : asker->View.OwnName;
    asker->SendText(BuildWireMessage(u"SetMic", {target, room, "Chad"}) +
                    BuildWireMessage(u"MicON", {asker->View.OwnName, room, "Chad"}));
    QVERIFY(Settle(all));
    QStringList expected;
    for (QString line : heard)
        expected << line.replace(" A", " " + asker->View.OwnName)
                        .replace(" B", " " + other->View.OwnName)
                        .replace(" H", " " + holder->View.OwnName);
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), expected);

    // Asking again while holding changes nothing and is not said again.
    if (!heard.isEmpty()) {
        TestClient &granted = forOther ? *other : *asker;
        granted.Send(u"SetMic", {granted.View.OwnName, room, "Chad"});
        QVERIFY(Settle(all));
        for (TestClient *client : all)
            QCOMPARE(TakeFloor(*client), QStringList());
    }
}

void TestServerFloor::handsQueueAndClear()
{
    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto a = NewMember(*m_server, "handa");
    auto b = NewMember(*m_server, "handb");
    QVERIFY(a && b);
    QVERIFY(Join(*owner, room) && Join(*a, room) && Join(*b, room));
    const Clients all{owner.get(), a.get(), b.get()};
    const QString nameA = a->View.OwnName;
    const QString nameB = b->View.OwnName;

    // A then B raise; the list a newcomer gets shows both.
    a->Send(u"SetHand", {nameA, room, "Chad"});
    QVERIFY(a->Sync());
    b->Send(u"SetHand", {nameB, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), (QStringList{"SetHand " + nameA, "SetHand " + nameB}));

    // Someone else's name in the own-name field is refused.
    a->Send(u"SetHand", {nameB, room, "Chad"});
    // A's grant lowers A's hand; B stays in the queue.
    a->Send(u"SetMic", {nameA, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList{"SetMic " + nameA});
    QCOMPARE(Rows(*owner, room), (QStringList{ownerName + ":0,0", nameA + ":0,1", nameB + ":1,0"}));

    // The same request lowers a raised hand.
    b->Send(u"SetHand", {nameB, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList{"SetHand " + nameB});
    QCOMPARE(Rows(*owner, room).value(2), nameB + ":0,0");

    // Only admin rights clear all hands.
    b->Send(u"SetHand", {nameB, room, "Chad"});
    QVERIFY(b->Sync());
    owner->Send(u"SetHand", {ownerName, room, "Chad"});
    a->Send(u"RemoveAllHand", {room});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), (QStringList{"SetHand " + nameB, "SetHand " + ownerName}));
    owner->Send(u"RemoveAllHand", {room});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList{"RemoveAllHand"});
    QCOMPARE(Rows(*owner, room), (QStringList{ownerName + ":0,0", nameA + ":0,1", nameB + ":0,0"}));

    // A hand raised after the clearing queues again from the start.
    b->Send(u"SetHand", {nameB, room, "Chad"});
    QVERIFY(Settle(all));
    QCOMPARE(TakeFloor(*owner), QStringList{"SetHand " + nameB});
}

void TestServerFloor::releases()
{
    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto speaker = NewMember(*m_server, "speaker");
    auto other = NewMember(*m_server, "other");
    QVERIFY(speaker && other);
    QVERIFY(Join(*owner, room) && Join(*speaker, room) && Join(*other, room));
    const Clients all{owner.get(), speaker.get(), other.get()};
    const QString name = speaker->View.OwnName;

    speaker->Send(u"SetMic", {name, room, "Chad"});
    QVERIFY(speaker->Sync());
    // Nobody but the holder starts speaking; nobody without rights takes it away, nor
    // releases a microphone nobody holds.
    other->Send(u"MicON", {other->View.OwnName, room, "Chad"});
    other->Send(u"DelMic", {name, room, "Chad"});
    other->Send(u"DelMic", {other->View.OwnName, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList{"SetMic " + name});

    // The holder lets go; the microphone is free for the next.
    speaker->Send(u"DelMic", {name, room, "Chad"});
    QVERIFY(speaker->Sync());
    other->Send(u"SetMic", {other->View.OwnName, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), (QStringList{"DelMic " + name, "SetMic " + other->View.OwnName}));

    // An admin takes it away ("Remove Mic").
    owner->Send(u"DelMic", {other->View.OwnName, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList{"DelMic " + other->View.OwnName});
    QCOMPARE(Rows(*owner, room), (QStringList{ownerName + ":0,0", name + ":0,0", other->View.OwnName + ":0,0"}));
}

void TestServerFloor::holderLeavingReleases_data()
{
    QTest::addColumn<bool>("drops"); // the connection goes, instead of leaving the room
    QTest::newRow("leaves the room") << false;
    QTest::newRow("connection drops") << true;
}

void TestServerFloor::holderLeavingReleases()
{
    QFETCH(bool, drops);
    QString ownerName;
    const QString room = NewRoom(*m_server, &ownerName);
    auto owner = std::make_unique<TestClient>(m_server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto speaker = NewMember(*m_server, "speaker");
    auto waiting = NewMember(*m_server, "waiting");
    auto next = NewMember(*m_server, "next");
    QVERIFY(speaker && waiting && next);
    QVERIFY(Join(*owner, room) && Join(*speaker, room) && Join(*waiting, room) && Join(*next, room));
    const QString name = speaker->View.OwnName;

    speaker->Send(u"SetMic", {name, room, "Chad"});
    waiting->Send(u"SetHand", {waiting->View.OwnName, room, "Chad"});
    QVERIFY(Settle({owner.get(), speaker.get(), waiting.get(), next.get()}));
    owner->Clear();
    next->Clear();

    if (drops) {
        speaker->Link.Socket->abort();
        // The server has seen it go once the others are told it left.
        QVERIFY(owner->Next(u"ChatOffLine"));
    } else {
        speaker->Send(u"ExitRoom", {name, "Chad", room, "0"});
        QVERIFY(speaker->Sync());
    }
    // The waiting member goes too: its hand leaves the queue with it.
    waiting->Send(u"ExitRoom", {waiting->View.OwnName, "Chad", room, "0"});
    QVERIFY(Settle({waiting.get(), owner.get(), next.get()}));
    QCOMPARE(TakeFloor(*owner), QStringList{"DelMic " + name});
    QCOMPARE(Rows(*owner, room), (QStringList{ownerName + ":0,0", next->View.OwnName + ":0,0"}));

    next->Send(u"SetMic", {next->View.OwnName, room, "Chad"});
    QVERIFY(Settle({next.get(), owner.get()}));
    QCOMPARE(TakeFloor(*owner), QStringList{"SetMic " + next->View.OwnName});
}

void TestServerFloor::restrictedMembersNeverSpeak_data()
{
    QTest::addColumn<QString>("restrictions"); // site-wide: text, video, voice, all media
    QTest::newRow("voice") << "0010";
    QTest::newRow("all media") << "0001";
}

void TestServerFloor::restrictedMembersNeverSpeak()
{
    QFETCH(QString, restrictions);
    auto server = StartServer({{QStringLiteral("client/restrictions"), restrictions}});
    QVERIFY(server);
    QString ownerName;
    const QString room = NewRoom(*server, &ownerName);
    auto owner = std::make_unique<TestClient>(server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto member = NewMember(*server, "muted");
    QVERIFY(member);
    QVERIFY(Join(*owner, room) && Join(*member, room));
    const Clients all{owner.get(), member.get()};

    member->Send(u"SetHand", {member->View.OwnName, room, "Chad"});
    member->Send(u"SetMic", {member->View.OwnName, room, "Chad"});
    owner->Send(u"SetMic", {member->View.OwnName, room, "Chad"});
    owner->Send(u"SetMic", {ownerName, room, "Chad"});
    QVERIFY(Settle(all));
    for (TestClient *client : all)
        QCOMPARE(TakeFloor(*client), QStringList());
}

void TestServerFloor::talkTimeTakesTheMicrophoneBack()
{
    auto server = StartServer({{QStringLiteral("rooms/talk_seconds"), 0.2}});
    QVERIFY(server);
    QString ownerName;
    const QString room = NewRoom(*server, &ownerName);
    auto owner = std::make_unique<TestClient>(server->TextPort());
    QVERIFY(owner->LogInWithList(ownerName, kPassword));
    auto speaker = NewMember(*server, "speaker");
    QVERIFY(speaker);
    QVERIFY(Join(*owner, room) && Join(*speaker, room));

    speaker->Send(u"SetMic", {speaker->View.OwnName, room, "Chad"});
    const std::optional<WireMessage> released = owner->Next(u"DelMic");
    QVERIFY(released);
    QCOMPARE(released->Field(1), speaker->View.OwnName);
    speaker->Send(u"SetMic", {speaker->View.OwnName, room, "Chad"}); // free again
    QVERIFY(owner->Next(u"SetMic"));
}

QTEST_GUILESS_MAIN(TestServerFloor)
#include "tst_serverfloor.moc"
