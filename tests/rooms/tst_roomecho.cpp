#include "EchoButtons.h"
#include "ReverbPreset.h"
#include "ReverbSwitch.h"
#include "RoomWindowPeer.h"
#include "TConfigForm.h"
#include "TEchoForm.h"

#include <QPushButton>
#include <QTest>

#include <vector>

// The room window's echo switch and the settings window's echo button, on a room
// window that a loopback peer playing the server let the user into.
class TestRoomEcho : public QObject
{
    Q_OBJECT

    // The sample at `at` after a pulse at 0, run through the room's capture reverb.
    static int EchoAt(ReverbSwitch *reverb, int at)
    {
        std::vector<qint16> sound(size_t(at) + 1, 0);
        sound[0] = 10000;
        reverb->Process(sound.data(), int(sound.size()), 1, 8000);
        return sound[size_t(at)];
    }

private Q_SLOTS:
    void switchLoadsTheCurrentPreset_data()
    {
        QTest::addColumn<bool>("iniExists");
        QTest::addColumn<QString>("storedName"); // Data/EchoPreset.dat; empty: no file
        QTest::addColumn<int>("echoFrame");      // where the first reflection lands at 8 kHz
        QTest::addColumn<int>("echoLevel");      // 0: the effect stays off
        // 10000 * input gain 80% * reflection gain.
        QTest::newRow("chosen preset") << true << "Simple Echo" << 1200 << 5040;
        QTest::newRow("no choice yet: Distance Echo") << true << "" << 1280 << 2400;
        QTest::newRow("no preset file: caption only") << false << "Simple Echo" << 1200 << 0;
    }

    void switchLoadsTheCurrentPreset()
    {
        QFETCH(bool, iniExists);
        QFETCH(QString, storedName);
        QFETCH(int, echoFrame);
        QFETCH(int, echoLevel);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        const QString folder = p.Dm().ProgramFolder();
        if (iniExists)
            QVERIFY(ReverbPresetFile::Defaults().Write(ReverbIniPath(folder)));
        // As the program read Data/EchoPreset.dat at start (the default when missing).
        if (!storedName.isEmpty())
            p.Dm().EchoPresetName = storedName;
        QCOMPARE(p.Dm().EchoPresetName, storedName.isEmpty() ? QString("Reverb.Distance Echo") : storedName);
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QVERIFY(window->buEcho->isEnabled());
        QCOMPARE(window->buEcho->text(), QString("Echo On"));
        QCOMPARE(EchoAt(window->RoomReverb, echoFrame), 0);

        window->buEcho->click();
        QCOMPARE(window->buEcho->text(), QString("Echo Off"));
        QCOMPARE(window->RoomReverb->Enabled(), echoLevel != 0);
        QCOMPARE(EchoAt(window->RoomReverb, echoFrame), echoLevel);

        window->buEcho->click();
        QCOMPARE(window->buEcho->text(), QString("Echo On"));
        QVERIFY(!window->RoomReverb->Enabled());
        QCOMPARE(EchoAt(window->RoomReverb, echoFrame), 0);
    }

    void switchNeedsRights_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("basic member") << 0 << RankColor::Basic << false;
        QTest::newRow("plus member") << 1 << RankColor::Plus << false;
        QTest::newRow("VIP member") << 1 << RankColor::Vip << true;
        QTest::newRow("gold member") << 1 << RankColor::Gold << true;
        QTest::newRow("staff") << 2 << RankColor::Help << true;
    }

    void switchNeedsRights()
    {
        QFETCH(int, accountType);
        QFETCH(quint32, colour);
        QFETCH(bool, enabled);
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        SetUserRights(p.Dm().UserRights, 1, accountType, "ann", colour);
        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        QCOMPARE(window->buEcho->isEnabled(), enabled);

        TConfigForm *config = new TConfigForm(p.Dm(), p.client->dialogs);
        config->show();
        QCOMPARE(config->Echo()->SKButton2->isEnabled(), enabled);
        config->close();
    }

    // The settings window's button works the switch of the room window in front and
    // shows the same caption; the other button opens the echo setup window.
    void settingsButtonWorksTheRoomSwitch()
    {
        RoomWindowPeer p;
        QVERIFY(p.Start("ann", "0"));
        QVERIFY(ReverbPresetFile::Defaults().Write(ReverbIniPath(p.Dm().ProgramFolder())));

        QPointer<TConfigForm> early = new TConfigForm(p.Dm(), p.client->dialogs);
        early->show();
        QVERIFY(!early->Echo()->SKButton2->isEnabled()); // no room window yet
        early->close();

        TChatForm *window = p.Join("Lobby");
        QVERIFY(window);
        TConfigForm *config = new TConfigForm(p.Dm(), p.client->dialogs);
        config->show();
        QPushButton *echo = config->Echo()->SKButton2;
        QVERIFY(echo->isEnabled());
        QCOMPARE(echo->text(), QString("Echo On"));
        echo->click();
        QCOMPARE(echo->text(), QString("Echo Off"));
        QCOMPARE(window->buEcho->text(), QString("Echo Off"));
        QVERIFY(window->RoomReverb->Enabled());
        QCOMPARE(window->RoomReverb->Settings().name, QString("Distance Echo"));
        window->buEcho->click();
        QCOMPARE(echo->text(), QString("Echo On"));
        QVERIFY(!window->RoomReverb->Enabled());

        config->Echo()->SKButton3->click();
        QPointer<TEchoForm> setup = config->Echo()->EchoForm();
        QVERIFY(setup);
        QVERIFY(setup->isVisible());
        QCOMPARE(setup->windowTitle(), QString("Echo Setup"));
        setup->close();
        config->close();
    }
};

QTEST_MAIN(TestRoomEcho)
#include "tst_roomecho.moc"
