/*
 * Checks voice in the conversation window between two members logged in through a started server,
 * with synthetic sound devices in place of real ones. Each test builds two Speaker clients, opens
 * their windows toward each other and waits until both voice links are active, then drives the
 * "Speak On" request and grant with canned dialog answers. What bob's recording playback received
 * is checked by its size and by MeasuredFrequency. The last test covers the Audio Setup page's
 * choice instead of the test's own devices.
 */
#include "AudioSetupPage.h"
#include "ConversationRegistry.h"
#include "ConversationWindows.h"
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "SyntheticAudio.h"
#include "TDM.h"
#include "TMsgForm.h"
#include "TestClient.h"
#include "TranscriptView.h"
#include "VoiceLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// The whole client logged in as one member, with synthetic sound devices.
struct Speaker
{
    Client client;
    SyntheticAudioDevices devices{false};
    std::unique_ptr<ConversationWindows> windows;

    // Pointing the client's Audio at these devices before any window exists makes every window
    // opened later capture and play through them.
    explicit Speaker(quint16 port) : client(port) { client.dm->Audio = &devices; }

    // The password "secret-" + name matches the accounts added in initTestCase. Returns false if
    // the link or the login times out; the windows are built only after login because
    // ConversationWindows takes the logged-in client's dm, res and window. The callback passed
    // answers false for every string.
    bool LogIn(const QString &name)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, QStringLiteral("secret-") + name);
        if (!client.WaitLoggedIn())
            return false;
        windows = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                        *client.window, [](const QString &) { return false; });
        return true;
    }
    TMsgForm *Open(const QString &peer) { return windows->OpenConversationWith(peer, 0, true); }
};

// The tone's frequency as its zero crossings tell it.
double MeasuredFrequency(const QByteArray &pcm, int sampleRate)
{
    // Counts sign changes between neighbouring 16-bit samples; a sine crosses zero twice per
    // cycle. Example: one second at 8000 Hz holds 8000 samples, and a 440 Hz tone gives about 880
    // crossings, so 880 / 2 * 8000 / 8000 = 440. An odd trailing byte is ignored.
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    // No samples gives 0 rather than a division by zero.
    return n ? crossings / 2.0 * sampleRate / n : 0.0;
}

} // namespace

class TestConversationVoice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> m_server;
    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        for (const char *name : {"alice", "bob"})
            QVERIFY(m_server->AddAccount(QString::fromLatin1(name), QStringLiteral("secret-") + QString::fromLatin1(name)));
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // alice asks, bob's Yes grants, and alice's voice then reaches bob's speaker, decoded;
    // before the grant nothing she captures reaches him.
    void askGrantAndSpeak()
    {
        Speaker alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice")));
        Speaker bob(Port());
        QVERIFY(bob.LogIn(QStringLiteral("bob")));
        TMsgForm *bobWindow = bob.Open(QStringLiteral("alice"));
        TMsgForm *aliceWindow = alice.Open(QStringLiteral("bob"));
        QVERIFY(aliceWindow && bobWindow);
        // The button is only worth pressing once both voice links are up; until then nothing could
        // travel.
        QVERIFY(QTest::qWaitFor([&] { return aliceWindow->Voice()->Active() && bobWindow->Voice()->Active(); }));
        QCOMPARE(aliceWindow->SpeakButton->text(), QStringLiteral("Speak On"));
        QVERIFY(aliceWindow->SpeakButton->isEnabled());

        // Captured before the grant: the server drops it.
        VoicePipeline &aliceVoice = aliceWindow->Voice()->Pipeline();
        // Going by Produce(2000) being two seconds, this is three seconds of tone; if any of it
        // reached bob, his recording would exceed the two-second bound checked later.
        QVERIFY(aliceVoice.StartCapture());
        alice.devices.LastCapture()->Produce(3000);
        aliceVoice.StopCapture();

        // "Speak On" asks and changes nothing until the answer.
        bob.client.dialogs.answers = {true};
        QTest::mouseClick(aliceWindow->SpeakButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->SpeakButton->text(), QStringLiteral("Speak On"));
        QVERIFY(QTest::qWaitFor([&] { return !bob.client.dialogs.shown.isEmpty(); }));
        QVERIFY(bob.client.dialogs.shown.first().question);
        QVERIFY(bob.client.dialogs.shown.first().text.contains(QStringLiteral("alice")));
        // The question is placed over bob's conversation window with alice.
        QCOMPARE(bob.client.dialogs.shown.first().over, QPointer<QWidget>(bobWindow));
        QVERIFY(QTest::qWaitFor([&] { return aliceWindow->SpeakButton->text() == u"Speak Off"; }));
        QVERIFY(aliceWindow->speaksTimer->isActive());
        QVERIFY(!bobWindow->Voice()->Pipeline().Playing());
        QVERIFY(!bob.devices.LastPlayback());

        // A second grant while speaking changes nothing.
        aliceWindow->MicRequestGranted();
        QCOMPARE(aliceWindow->SpeakButton->text(), QStringLiteral("Speak Off"));

        // The timer's tick starts capture; two seconds of tone pass the start cushion.
        aliceWindow->speaksTimerTimer();
        QVERIFY(aliceVoice.Capturing());
        alice.devices.LastCapture()->Produce(2000);
        QVERIFY(aliceWindow->MMLevel2->value() > 20);
        QVERIFY(QTest::qWaitFor([&] { return bobWindow->Voice()->Pipeline().Playing(); }));
        RecordingPlayback *bobSpeaker = bob.devices.LastPlayback();
        QVERIFY(bobSpeaker);
        // Pulling up to 1 << 20 bytes, more than was ever sent, leaves everything decoded in
        // Recorded().
        bobSpeaker->Pull(1 << 20);
        const QByteArray heard = bobSpeaker->Recorded();
        // Only what was sent after the grant: at most the two seconds.
        QVERIFY(heard.size() <= 2 * 8000 * 2);
        QVERIFY(heard.size() >= 2048 / 60 * 320 * 2);
        // Measured from the first quarter onward, skipping the start of playback; 440 Hz must be
        // met within 40 Hz. On failure the whole buffer's frequency is printed.
        QVERIFY2(std::abs(MeasuredFrequency(heard.mid(heard.size() / 4), 8000) - 440.0) < 40.0,
                 qPrintable(QString::number(MeasuredFrequency(heard, 8000))));
        QVERIFY(bobWindow->MMLevel1->value() > 20);
        // The speaker does not hear herself.
        QVERIFY(!alice.devices.LastPlayback());

        // "Speak Off" stops speaking.
        QTest::mouseClick(aliceWindow->SpeakButton, Qt::LeftButton);
        QCOMPARE(aliceWindow->SpeakButton->text(), QStringLiteral("Speak On"));
        QVERIFY(!aliceWindow->speaksTimer->isActive());
        QVERIFY(!aliceVoice.Capturing());
    }

    // No: nothing is granted, and the asker's caption stays.
    void refusedRequest()
    {
        Speaker alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice")));
        Speaker bob(Port());
        QVERIFY(bob.LogIn(QStringLiteral("bob")));
        TMsgForm *bobWindow = bob.Open(QStringLiteral("alice"));
        TMsgForm *aliceWindow = alice.Open(QStringLiteral("bob"));
        QVERIFY(QTest::qWaitFor([&] { return aliceWindow->Voice()->Active() && bobWindow->Voice()->Active(); }));
        // No this time; the grant must never come.
        bob.client.dialogs.answers = {false};
        aliceWindow->SpeakButtonClick();
        QVERIFY(QTest::qWaitFor([&] { return !bob.client.dialogs.shown.isEmpty(); }));
        // A message bob sends afterwards arrives after any grant he might have sent.
        bobWindow->SendMemo->setPlainText(QStringLiteral("after"));
        bobWindow->SendButClick();
        QVERIFY(QTest::qWaitFor([&] { return aliceWindow->ChMemo->Lines().join(QString()).contains(u"after"); }));
        QCOMPARE(aliceWindow->SpeakButton->text(), QStringLiteral("Speak On"));
        QVERIFY(!aliceWindow->speaksTimer->isActive());
    }

    // The Audio Setup page's choice is what a window opened afterwards uses.
    void audioSetupChoiceReachesNewWindows()
    {
        Speaker alice(Port());
        // Without the test's devices the window must take its device from Preferences.
        alice.client.dm->Audio = nullptr;
        QVERIFY(alice.LogIn(QStringLiteral("alice")));
        AudioSetupPage page(alice.client.dm->Preferences);
        page.cbDeviceKind->setCurrentIndex(page.cbDeviceKind->findData(QStringLiteral("synthetic")));
        // A synthetic kind has no input to choose, so the input list is disabled.
        QVERIFY(!page.cbInput->isEnabled());
        page.chkLowLatency->setChecked(true);
        page.Apply();
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        QVERIFY(window->Voice()->Pipeline().StartCapture());
        // The capture object's type proves the synthetic kind reached the new window.
        QVERIFY(qobject_cast<ToneCapture *>(window->Voice()->Pipeline().Capture()));
        // A fresh page reads back what Apply stored.
        AudioSetupPage reopened(alice.client.dm->Preferences);
        QCOMPARE(reopened.cbDeviceKind->currentData().toString(), QStringLiteral("synthetic"));
        QVERIFY(reopened.chkLowLatency->isChecked());
    }
};

QTEST_MAIN(TestConversationVoice)
#include "tst_conversationvoice.moc"
