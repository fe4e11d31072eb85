/*
 * Runs the room voice path end to end against a real parlomexd, with every client's sound going
 * through synthetic capture and playback devices. initTestCase builds one category, subcategory,
 * two rooms and three accounts, then starts the server. Each test logs whole clients in through
 * RoomMember, joins rooms, waits for every room's voice link to come up and then drives capture,
 * microphone requests and the mute button. What a member heard is judged by the devices it played
 * on, the pipeline's stored bytes and the pitch MeasuredFrequency reads from recorded PCM.
 */
#include "ConversationWindows.h"
#include "MainFormClient.h"
#include "RoomVoice.h"
#include "RoomWindows.h"
#include "ServerProcess.h"
#include "SyntheticAudio.h"
#include "TChatForm.h"
#include "TChatFormState.h"
#include "VoicePipeline.h"
#include "WireMessage.h"

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// One password for every account; initTestCase registers it and LogIn sends it, so the two must
// agree.
const QString Password = QStringLiteral("secret-pw");

// The whole client logged in as one member, with synthetic sound devices.
struct RoomMember
{
    Client client;
    SyntheticAudioDevices devices{false};
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;

    // Routes this client's audio through its own synthetic devices, so the test can feed its
    // microphone and read its speaker through LastCapture and LastPlayback.
    explicit RoomMember(quint16 port) : client(port) { client.dm->Audio = &devices; }

    bool LogIn(const QString &name)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, Password);
        if (!client.WaitLoggedIn())
            return false;
        // The conversations are built before the rooms because RoomWindows takes a reference to
        // them.
        conversations = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs,
                                                              client.shell, *client.window,
                                                              [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                              *client.window, *conversations, [](const QString &) { return false; });
        return true;
    }

    TChatForm *Join(const QString &room)
    {
        TDM &dm = *client.dm;
        dm.SendRequest(u"JoinCatRoom", {dm.OwnName, QStringLiteral("1"), room, QString(), QStringLiteral("0"), QString()});
        // Stays null if no room window appears within 10 s; callers check the result with QVERIFY.
        TChatForm *window = nullptr;
        (void)QTest::qWaitFor([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }, 10000);
        return window;
    }

    // The microphone requests as the talk button sends them: SetMic and MicON together.
    void AskMic(const TChatForm *window)
    {
        TDM &dm = *client.dm;
        const QStringList fields{dm.OwnName, window->State().Room, window->State().Category};
        dm.SendRequest(u"SetMic", fields);
        dm.SendRequest(u"MicON", fields);
    }
};

double MeasuredFrequency(const QByteArray &pcm, int sampleRate)
{
    // The PCM is read as native 16-bit samples; a trailing odd byte is ignored.
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    // A tone crosses zero twice per cycle: 880 sign changes over 8000 samples at 8000 Hz give 880
    // / 2 * 8000 / 8000 = 440 Hz. Empty input returns 0 rather than dividing by zero.
    return n ? crossings / 2.0 * sampleRate / n : 0.0;
}

} // namespace

// The first room window's voice against the real parlomexd: whole clients with
// synthetic microphones and speakers.
class TestRoomVoice : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // Rooms and accounts are set up through the admin command before Start, so they exist when
        // the first client connects.
        QCOMPARE(m_server->Admin({"category", "add", "Test Rooms"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Test Rooms", "Voice Tests"}).ExitCode, 0);
        for (const char *room : {"Voice Room", "Other Room"})
            QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Voice Tests"}).ExitCode, 0);
        for (const char *name : {"ann", "bob", "cat"})
            QVERIFY(m_server->AddAccount(QString::fromLatin1(name), Password));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // The holder's tone reaches the other member of the room, decoded; not the holder
    // herself, not a member of another room; a non-holder's capture reaches no one.
    void holderIsHeardByTheRoomOnly()
    {
        RoomMember ann(Port()), bob(Port()), cat(Port());
        QVERIFY(ann.LogIn(QStringLiteral("ann")));
        QVERIFY(bob.LogIn(QStringLiteral("bob")));
        QVERIFY(cat.LogIn(QStringLiteral("cat")));
        TChatForm *annRoom = ann.Join(QStringLiteral("Voice Room"));
        TChatForm *bobRoom = bob.Join(QStringLiteral("Voice Room"));
        TChatForm *catRoom = cat.Join(QStringLiteral("Other Room"));
        QVERIFY(annRoom && bobRoom && catRoom);
        for (TChatForm *window : {annRoom, bobRoom, catRoom}) {
            QVERIFY(window->Voice());
            QVERIFY(QTest::qWaitFor([&] { return window->Voice()->LinkActive(); }));
        }
        // The pipeline's rate must match the rate of the codec the room names, or the measured
        // pitch would be scaled.
        const int rate = annRoom->Voice()->Pipeline().Format().sampleRate;
        QCOMPARE(VoiceCodecFormat::FromName(annRoom->State().Codec)->sampleRate, rate);

        // bob has no microphone: what he captures goes nowhere.
        bobRoom->Voice()->StartCapture();
        QVERIFY(bobRoom->Voice()->Capturing());
        // bob captures without asking for the microphone; the empty stores checked at the end show
        // this sound went nowhere.
        bob.devices.LastCapture()->Produce(3000);
        bobRoom->Voice()->StopCapture();

        ann.AskMic(annRoom);
        annRoom->Voice()->StartCapture();
        QVERIFY(annRoom->Voice()->Capturing());
        // Until the grant is through, her first blobs may be dropped: she speaks on until
        // bob plays.
        for (int i = 0; i < 50 && !bobRoom->Voice()->Pipeline().Playing(); ++i) {
            // Up to 50 rounds of 200 each, with a wait of up to 200 ms per round, give the grant
            // time to reach the server.
            ann.devices.LastCapture()->Produce(200);
            (void)QTest::qWaitFor([&] { return bobRoom->Voice()->Pipeline().Playing(); }, 200);
        }
        QVERIFY(bobRoom->Voice()->Pipeline().Playing());
        RecordingPlayback *bobSpeaker = bob.devices.LastPlayback();
        bobSpeaker->Pull(1 << 22);
        const QByteArray heard = bobSpeaker->Recorded();
        // The first quarter of the recording is skipped, and 40 Hz of error is allowed around the
        // 440 Hz tone.
        QVERIFY2(std::abs(MeasuredFrequency(heard.mid(heard.size() / 4), rate) - 440.0) < 40.0,
                 qPrintable(QString::number(MeasuredFrequency(heard, rate))));

        // Neither the holder nor the other room heard anything, nor ann bob's capture.
        QVERIFY(!ann.devices.LastPlayback());
        // cat, in the other room, never opened a playback device.
        QVERIFY(!cat.devices.LastPlayback());
        QCOMPARE(catRoom->Voice()->Pipeline().Store().Bytes(), qsizetype(0));
        // ann's own pipeline stored nothing: the holder does not hear herself and bob's earlier
        // capture never reached her.
        QCOMPARE(annRoom->Voice()->Pipeline().Store().Bytes(), qsizetype(0));
    }

    // Mute closes the link and plays nothing; sound on opens it again.
    void muteClosesAndReopensTheLink()
    {
        RoomMember ann(Port());
        QVERIFY(ann.LogIn(QStringLiteral("ann")));
        TChatForm *window = ann.Join(QStringLiteral("Voice Room"));
        QVERIFY(window && window->Voice());
        QVERIFY(QTest::qWaitFor([&] { return window->Voice()->LinkActive(); }));
        // The first click mutes, and the link must go down; the second click must bring it back
        // with sound on again.
        QTest::mouseClick(window->MuteButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !window->Voice()->LinkActive(); }));
        QVERIFY(!window->Voice()->Pipeline().SoundOn());
        QTest::mouseClick(window->MuteButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return window->Voice()->LinkActive(); }));
        QVERIFY(window->Voice()->Pipeline().SoundOn());
    }
};

QTEST_MAIN(TestRoomVoice)
#include "tst_roomvoice.moc"
