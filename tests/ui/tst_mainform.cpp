/*
 * Drives the main window end to end against real server processes. Each test builds a Client on a
 * server port, logs in through the login panel or by calling the window's handlers directly, and
 * then checks widgets, timers, files in the client's folder and the messages that a second
 * TestClient receives. One shared server is started once in initTestCase, with accounts of several
 * levels, a mutual contact pair and one ticker text. Tests that stop and restart a server take
 * their own from OwnServer, so the shared one stays up for the rest. Boxes are recorded in
 * client.dialogs.shown and answered from client.dialogs.answers, and timer ticks are often run by
 * hand so the tests need not wait for the real intervals.
 */
#include "ContactModel.h"
#include "ContactTree.h"
#include "FeatureSwitches.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "InfoTicker.h"
#include "LoopbackPeer.h"
#include "MainFormClient.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "PythonServer.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "ServerProcess.h"
#include "SessionServices.h"
#include "TComClient.h"
#include "TDM.h"
#include "TIMData.h"
#include "TMainForm.h"
#include "TResForm.h"
#include "TestClient.h"
#include "TrayIcon.h"
#include "TfrmdownloadClick.h"
#include "TfrmloginWait.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // The shared server, started in initTestCase and used by every test that never stops its
    // server.
    std::unique_ptr<ServerProcess> m_server;

    // A server of one test's own, which the test may stop and start again: frank has
    // the contacts gina and harry.
    static std::unique_ptr<ServerProcess> OwnServer()
    {
        // Each call builds a separate process with its own accounts, so stopping it cannot disturb
        // m_server or the other tests.
        auto server = std::make_unique<ServerProcess>();
        // The || chain stops at the first step that fails and returns nullptr, so callers only
        // need to QVERIFY the pointer.
        if (!server->AddAccount(QStringLiteral("frank"), QStringLiteral("secret6")) ||
            !server->AddAccount(QStringLiteral("gina"), QStringLiteral("secret7")) ||
            !server->AddAccount(QStringLiteral("harry"), QStringLiteral("secret8")) ||
            !server->AddContact(QStringLiteral("frank"), QStringLiteral("gina")) ||
            !server->AddContact(QStringLiteral("frank"), QStringLiteral("harry")) || !server->Start())
            return nullptr;
        // Ownership moves to the caller, so the server lives exactly as long as the calling test's
        // scope.
        return server;
    }

private Q_SLOTS:
    // Runs once before every test. The accounts are added and the ticker text is stored through
    // the admin command, and Start comes last.
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        QVERIFY(m_server->AddAccount(QStringLiteral("alice"), QStringLiteral("secret1")));
        QVERIFY(m_server->AddAccount(QStringLiteral("bob"), QStringLiteral("secret2")));
        // The level arguments decide the menu entries: menuItemsByLevel expects level 2 to show
        // the support panel, and level 4 to show the command window as well.
        QVERIFY(m_server->AddAccount(QStringLiteral("helper"), QStringLiteral("secret3"),
                                     {QStringLiteral("--level"), QStringLiteral("2")}));
        QVERIFY(m_server->AddAccount(QStringLiteral("boss"), QStringLiteral("secret4"),
                                     {QStringLiteral("--level"), QStringLiteral("4")}));
        // dave is only used by the photo upload test, so his user id is not shared with tests that
        // change presence.
        QVERIFY(m_server->AddAccount(QStringLiteral("dave"), QStringLiteral("secret5")));
        // Contacts are added in both directions, so bob and alice each see the other online in
        // loginEndsOnTheContactPanel and roomItemsNeedARoomWindow.
        QVERIFY(m_server->AddContact(QStringLiteral("bob"), QStringLiteral("alice")));
        QVERIFY(m_server->AddContact(QStringLiteral("alice"), QStringLiteral("bob")));
        QCOMPARE(m_server->Admin({QStringLiteral("ticker"), QStringLiteral("add"), QStringLiteral("Welcome")})
                     .ExitCode,
                 0);
        // On failure the server's log is printed, which is the only clue to why it did not come
        // up.
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // Every row is refused by the client itself before anything is sent. The empty password gets
    // its own message, not the length one, so emptiness is told apart from shortness.
    void loginRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << ""
                                    << "secret1"
                                    << "Please enter your member name";
        // Four characters, with a valid user name, is enough to trigger the length refusal.
        QTest::newRow("short password") << "alice"
                                        << "abcd"
                                        << "Password entered is to short!";
        QTest::newRow("empty password") << "alice"
                                        << ""
                                        << "Please enter your password";
    }

    void loginRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // WaitLinkUp comes before the click, so a refusal can only come from the local checks and
        // not from a missing link.
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.window->cbName->setEditText(name);
        client.window->edPassword->setText(password);
        QTest::mouseClick(client.window->btnLogin, Qt::LeftButton);
        // Refused at once: no wait window, the login panel stays.
        QCOMPARE(client.dialogs.Texts(), QStringList{message});
        QVERIFY(client.window->isVisible());
        // No wait window means the login never went out: the refusal happened before any request.
        QVERIFY(!client.window->WaitWindow()->isVisible());
        QVERIFY(client.window->LoginPanel->isVisible());
    }

    void rememberedAccountFillsTheLoginPanel_data()
    {
        // An int rather than a bool, because the value goes into dm->SavePassword and is compared
        // with the number written to opt.dat.
        QTest::addColumn<int>("savePassword");
        QTest::addColumn<QString>("password");
        QTest::newRow("password saved") << 1 << "secret1";
        QTest::newRow("password not saved") << 0 << "";
    }

    void rememberedAccountFillsTheLoginPanel()
    {
        // Rows named "OK" stand for accounts whose name was never typed and are skipped.
        QFETCH(int, savePassword);
        QFETCH(QString, password);
        // The setup lambda fills the account table and the password store before the window reads
        // them, which is why the panel already shows alice right after construction.
        Client client(m_server->TextPort(), [&](Client &c) {
            c.dm->AccountTable.AppendRecord({QStringLiteral("OK")});
            c.dm->AccountTable.AppendRecord({QStringLiteral("alice")});
            // Record numbers count from 1 here: 2 picks alice after the skipped "OK" row, just as
            // 1 picks frank's only row in answeringNoBeforeLoginStopsNothing.
            c.dm->LastAccountNumber = 2;
            c.dm->SavePassword = savePassword;
            c.passwords->Write(QStringLiteral("alice"), QStringLiteral("secret1"));
        });
        // One item, not two, because the "OK" row is left out of the list.
        QCOMPARE(client.window->cbName->count(), 1);
        QCOMPARE(client.window->cbName->itemText(0), QStringLiteral("alice"));
        QCOMPARE(client.window->cbName->currentText(), QStringLiteral("alice"));
        QCOMPARE(client.window->chkSavePassword->isChecked(), savePassword == 1);
        // The saved password is filled in later, so it is waited for. With savePassword at 0 the
        // box stays empty even though the store holds the password.
        if (!password.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return client.window->edPassword->text() == password; }, 5000));
        else
            QVERIFY(client.window->edPassword->text().isEmpty());

        // The switch is written to the options file as the box changes.
        client.window->chkSavePassword->click();
        QCOMPARE(ReadTextLines(client.folder + QStringLiteral("Data/opt.dat"))->value(1),
                 QString::number(1 - savePassword));
    }

    void loginWithTheLinkDownBringsTheWindowBack()
    {
        // Nothing listens on this port: the login cannot be sent, and the user must not be
        // left without a window.
        Client client(1);
        client.window->cbName->setEditText(QStringLiteral("alice"));
        client.window->edPassword->setText(QStringLiteral("secret1"));
        // The handler is called directly because the login button is disabled while the link is
        // down, and a mouse click on it would do nothing.
        client.window->LoginButtonClick();
        QVERIFY(client.window->isVisible());
        QVERIFY(!client.window->WaitWindow()->isVisible());
        // A failed send shows no box; the window simply comes back.
        QVERIFY(client.dialogs.shown.isEmpty());
    }

    void wrongPasswordShowsTheRefusal()
    {
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        // The password is long enough to pass the local checks, so the request really reaches the
        // server and is refused there.
        client.Login(QStringLiteral("alice"), QStringLiteral("wrong-one"));
        // The login went out: the wait window is up until the answer.
        QVERIFY(!client.window->isVisible());
        QVERIFY(client.window->WaitWindow()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !client.dialogs.shown.isEmpty(); }, 10000));
        // Comparing through dm->Text ties the check to the data module's own refusal text instead
        // of a copy of its wording.
        QCOMPARE(client.dialogs.Texts(), QStringList{client.dm->Text(14)});
        // The answer ended the wait, not the time-out (which would have said so on the
        // window's line).
        QVERIFY(!client.window->WaitWindow()->isVisible());
        // The server's answer stopped ConTimer; had it still been running, the time-out would
        // later have hidden the panel again.
        QVERIFY(!client.window->WaitWindow()->ConTimer->isActive());
        QVERIFY(client.window->lblConnection->isHidden());
        QVERIFY(client.window->isVisible());
        QVERIFY(client.window->LoginPanel->isVisible());
    }

    void loginWithoutAnAnswerTimesOut()
    {
        // A peer that accepts the link and never answers.
        LoopbackPeer silent;
        Client client(silent.Port());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        // ConTimer is the login wait's time-out. Running its tick by hand on the next line stands
        // in for the real interval.
        QVERIFY(client.window->WaitWindow()->ConTimer->isActive());
        client.window->WaitWindow()->ConTimerTimer();
        QVERIFY(!client.window->WaitWindow()->isVisible());
        QVERIFY(client.window->isVisible());
        QVERIFY(client.window->LoginPanel->isVisible());
        QVERIFY(client.window->btnLogin->isEnabled());
        // The time-out is reported on the window's connection line, not in a box, and the login
        // button is usable again for a retry.
        QCOMPARE(client.window->lblConnection->text(),
                 QStringLiteral("The server did not answer the login in time; please try again"));
        QVERIFY(client.dialogs.shown.isEmpty());
    }

    void loginEndsOnTheContactPanel()
    {
        // bob logs in first, with his list, so that he is online when alice arrives and receives
        // each of her changes below.
        TestClient bob(m_server->TextPort());
        QVERIFY(bob.Connect());
        QVERIFY(bob.Handshake());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret2")));

        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        QVERIFY(client.WaitLoggedIn());
        QVERIFY(!client.window->WaitWindow()->isVisible());
        QVERIFY(!client.window->LoginPanel->isVisible());
        QCOMPARE(client.window->windowTitle(), QStringLiteral("alice"));
        // The window grows to 550 pixels tall once the contact panel replaces the login panel.
        QCOMPARE(client.window->height(), 550);
        // The "AIM" group of the tree lists alice herself as soon as the login ends.
        QVERIFY(client.TreeTexts(QStringLiteral("AIM")).contains(QStringLiteral("alice")));

        // The contacts that are online are asked for by the login itself.
        QVERIFY(QTest::qWaitFor(
            [&] { return client.TreeTexts(QStringLiteral("AIM")).contains(QStringLiteral("bob")); }, 10000));
        // bob arrives through the login's own request, not through the OthersOnline timer, which
        // is still idle.
        QVERIFY(!client.window->OthersOnline->isActive());

        // bob sees alice's presence and status message change.
        bob.Clear();
        // Each change below clears bob's queue first, so Next finds the message caused by this
        // change and not an earlier one.
        client.window->DoNotDistrub1Click();
        QCOMPARE(client.window->lbStatus->text(), QStringLiteral("DND"));
        const auto status = bob.Next(u"RSET_STATUS");
        QVERIFY(status.has_value());
        // In RSET_STATUS, field 2 carries the status word, the same text the window puts in
        // lbStatus.
        QCOMPARE(status->Field(2), QStringLiteral("DND"));

        bob.Clear();
        client.window->edStatusMsg->setText(QStringLiteral("at lunch"));
        QTest::keyClick(client.window->edStatusMsg, Qt::Key_Return);
        const auto changed = bob.Next(u"CLOnLine");
        QVERIFY(changed.has_value());
        // The status message is sent inside brackets after the name: "at lunch" becomes alice[at
        // lunch].
        QCOMPARE(changed->Field(1), QStringLiteral("alice[at lunch]"));
        // The box is rewritten with the bracketed form some time after Return, so the test waits
        // for it.
        QVERIFY(QTest::qWaitFor([&] { return client.window->edStatusMsg->text() == u"[at lunch]"; }, 10000));

        bob.Clear();
        client.window->edStatusMsg->clear();
        QTest::keyClick(client.window->edStatusMsg, Qt::Key_Return);
        const auto plain = bob.Next(u"CLOnLine");
        QVERIFY(plain.has_value());
        // An empty message sends the bare name, which clears the status text for others.
        QCOMPARE(plain->Field(1), QStringLiteral("alice"));

        bob.Clear();
        client.window->Invisible1Click();
        // Going invisible looks like a logout to others: bob receives OffLine with alice's name.
        const auto gone = bob.Next(u"OffLine");
        QVERIFY(gone.has_value());
        QCOMPARE(gone->Field(1), QStringLiteral("alice"));
    }

    void menuItemsByLevel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("supportPanel");
        QTest::addColumn<bool>("commandWindow");
        QTest::newRow("level 0") << "alice"
                                 << "secret1" << false << false;
        QTest::newRow("level 2") << "helper"
                                 << "secret3" << true << false;
        QTest::newRow("level 4") << "boss"
                                 << "secret4" << true << true;
    }

    void menuItemsByLevel()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, supportPanel);
        QFETCH(bool, commandWindow);
        Client client(m_server->TextPort());
        TMainForm &w = *client.window;
        // A missing action counts as not visible, so the checks below fail cleanly instead of
        // dereferencing null.
        const auto visible = [&w](const char *caption) {
            QAction *action = w.MenuAction(QString::fromUtf8(caption));
            return action && action->isVisible();
        };
        // Before login, the member-only entries are hidden whatever the account's level.
        QVERIFY(!visible("Tell a Friend about Parlomex"));
        QVERIFY(!visible("&Support Room Admin Panel"));
        // The login button only becomes enabled once the link is up, so this wait stands in for
        // WaitLinkUp.
        QVERIFY(QTest::qWaitFor([&] { return client.window->btnLogin->isEnabled(); }, 10000));
        client.Login(name, password);
        QVERIFY(client.WaitLoggedIn());
        QVERIFY(visible("Tell a Friend about Parlomex"));
        QVERIFY(visible("Exit"));
        QVERIFY(visible("About Parlomex"));
        QVERIFY(visible("Setup Preferences..."));
        // These two entries are the only ones that depend on the level rows in the data function.
        QCOMPARE(visible("&Support Room Admin Panel"), supportPanel);
        QCOMPARE(visible("Admin's Command Window"), commandWindow);
        QVERIFY(visible("&Room"));
        QVERIFY(visible("&Favorites"));
    }

    // Entries of features that are not built yet are there but disabled, and each comes
    // alive when its feature is switched on; Ctrl+F12 is taken only with the favourites.
    void unbuiltEntriesWaitForTheirFeature()
    {
        using F = FeatureSwitches::Feature;
        // boss has level 4, so the support and command entries are visible, and only the feature
        // switches keep them disabled.
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("boss"), QStringLiteral("secret4"));
        QVERIFY(client.WaitLoggedIn());
        TMainForm &w = *client.window;
        const QList<std::pair<F, QAction *>> entries = {
            {F::RoomDirectory, w.MenuAction(QStringLiteral("My Room"))},
            {F::RoomAdminCode, w.MenuAction(QStringLiteral("Join Room By Admin Code"))},
            {F::FavoriteRooms, w.MenuAction(QStringLiteral("Manage My Favorite Rooms"))},
            {F::SupportPanel, w.MenuAction(QStringLiteral("&Support Room Admin Panel"))},
            {F::CommandWindow, w.MenuAction(QStringLiteral("Admin's Command Window"))},
            {F::FileTransfer, w.VTS->SendFileAction()},
        };
        for (const auto &[feature, action] : entries) {
            QVERIFY(action);
            // The send-file action is the one entry allowed to be invisible; the others must be
            // shown but greyed.
            QVERIFY2(action->isVisible() || action == w.VTS->SendFileAction(), qPrintable(action->text()));
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        QVERIFY(!w.spViewCategory->isEnabled());
        // The spy proves that a click on the disabled view-category button sends no request.
        QSignalSpy rooms(&w, &TMainForm::ViewCategoryRequested);
        QTest::mouseClick(w.spViewCategory, Qt::LeftButton);
        QCOMPARE(rooms.count(), 0);
        // The entries that work are not touched.
        QVERIFY(w.MenuAction(QStringLiteral("Create New Room"))->isEnabled());
        QVERIFY(w.MenuAction(QStringLiteral("Setup Preferences..."))->isEnabled());

        for (const auto &[feature, action] : entries) {
            // Switching each feature on must enable exactly its own entry, checked one at a time.
            w.SetFeatureAvailable(feature, true);
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        }
        QVERIFY(w.spViewCategory->isEnabled());
        QTest::mouseClick(w.spViewCategory, Qt::LeftButton);
        QCOMPARE(rooms.count(), 1);
        // The view-category button follows the RoomDirectory switch alone, so turning that switch
        // off disables it again.
        w.SetFeatureAvailable(F::RoomDirectory, false);
        QVERIFY(!w.spViewCategory->isEnabled());
    }

    // The main window opens where it was left (kept inside the screen, also when it
    // grows at login) and keeps its place for the next run; the login panel's focus is
    // in the member name box once the link is up.
    void placeKeptBetweenRunsAndFocusInTheNameBox()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The point is 300 pixels in from the left and 480 up from the bottom. With the stored
        // height of 460 the window fits before login, but at 550 after login it would run past the
        // bottom unless it is moved up.
        const QPoint lowDown(available.left() + 300, available.bottom() - 480);
        // The third argument writes windows.ini into the client's folder before the window reads
        // its place from it.
        Client client(m_server->TextPort(), {}, [&](const QString &folder) {
            QSettings ini(folder + QStringLiteral("Data/windows.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("main/position"), lowDown);
            ini.setValue(QStringLiteral("main/size"), QSize(271, 460));
        });
        TMainForm &w = *client.window;
        QCOMPARE(w.pos(), lowDown);
        QVERIFY(client.WaitLinkUp());
        // Focus may sit on the combo box's own line edit, so a child of cbName counts too.
        QVERIFY(w.focusWidget() == w.cbName || w.cbName->isAncestorOf(w.focusWidget()));

        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        QVERIFY(client.WaitLoggedIn());
        QCOMPARE(w.height(), 550);
        QVERIFY2(available.contains(w.frameGeometry()), qPrintable(QDebug::toString(w.frameGeometry())));
        // Only the vertical place may change to keep the grown window on screen; x stays where it
        // was stored.
        QCOMPARE(w.x(), lowDown.x());

        w.move(available.left() + 40, available.top() + 30);
        const QPoint left = w.pos();
        // Closing saves the current position, which is read back from the same file below.
        w.CloseWithoutAsking();
        QSettings ini(client.folder + QStringLiteral("Data/windows.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("main/position")).toPoint(), left);
    }

    // A place from a larger screen is brought back onto this one.
    void placeOffTheScreenComesBack()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        Client client(m_server->TextPort(), {}, [&](const QString &folder) {
            QSettings ini(folder + QStringLiteral("Data/windows.ini"), QSettings::IniFormat);
            // Stored 1500 pixels right of and 900 below the available area, as a larger screen
            // could have left it.
            ini.setValue(QStringLiteral("main/position"), QPoint(available.right() + 1500, available.bottom() + 900));
            ini.setValue(QStringLiteral("main/size"), QSize(271, 460));
        });
        // Only the fit is checked, not the exact point the window is moved to.
        QVERIFY(available.contains(client.window->frameGeometry()));
    }

    void roomItemsNeedARoomWindow()
    {
        TestClient bob(m_server->TextPort());
        QVERIFY(bob.Connect());
        QVERIFY(bob.Handshake());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret2")));
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        QVERIFY(client.WaitLoggedIn());

        // Without a room window: a refusal, and the private room needs no question.
        client.window->ShowMeInRoomClick();
        QCOMPARE(client.dialogs.Texts(),
                 QStringList{QStringLiteral("Please Join A Room to show others you are in that Room")});
        client.dialogs.shown.clear();
        // With no room to leave, the private room is created without a question.
        client.window->CreatePrivateRoomClick();
        QVERIFY(client.dialogs.shown.isEmpty());

        // A room window, found by the name its ChatFormTable row gives.
        QWidget room;
        room.setObjectName(QStringLiteral("room_Lobby"));
        room.show();
        // The row gives the window's object name, then the room name that is sent to others.
        client.dm->ChatFormTable.AppendRecord(
            {QStringLiteral("room_Lobby"), QStringLiteral("Lobby"), QStringLiteral("0")});
        bob.Clear();
        client.window->ShowMeInRoomClick();
        const auto shown = bob.Next(u"CLOnLine");
        QVERIFY(shown.has_value());
        // The room is announced after the name as [:Lobby].
        QCOMPARE(shown->Field(1), QStringLiteral("alice[:Lobby]"));

        // Leaving the room for the private one is asked first; No keeps the room.
        // (The server's answers to the requests above may arrive as boxes meanwhile: the
        // question is the box the click itself shows.)
        client.dialogs.answers = {false};
        client.window->CreatePrivateRoomClick();
        QVERIFY(!client.dialogs.shown.isEmpty());
        QVERIFY(client.dialogs.shown.last().question);
        QCOMPARE(client.dialogs.shown.last().text,
                 QStringLiteral("Are you sure you want to leave this room and join the new one?"));
        // On No the room window stays open; on Yes it is hidden, as the private room replaces it.
        QVERIFY(room.isVisible());
        client.dialogs.answers = {true};
        client.window->CreatePrivateRoomClick();
        QVERIFY(!room.isVisible());
    }

    void exitAsksUnlessTold()
    {
        Client client(m_server->TextPort());
        // No is queued, so the question is refused and nothing starts.
        client.dialogs.answers = {false};
        client.window->RequestExit();
        QCOMPARE(client.dialogs.Texts(), QStringList{QStringLiteral("Are you sure you want to exit?")});
        QVERIFY(!client.window->Closing());
        // The actual close happens on CloseTimer's tick, so an idle timer shows that no exit is
        // under way.
        QVERIFY(!client.dm->CloseTimer->isActive());

        // A close from the title bar asks too, and is refused on No.
        client.dialogs.answers = {false};
        // close() returns false because the close event was refused after the second No.
        QVERIFY(!client.window->close());
        QCOMPARE(client.dialogs.shown.size(), 2);

        client.dialogs.answers = {true};
        client.window->RequestExit();
        QVERIFY(client.window->Closing());
        // Yes only marks the window as closing and starts CloseTimer. Its tick, run by hand below,
        // emits Closed once and hides the window.
        QVERIFY(client.dm->CloseTimer->isActive());
        QSignalSpy closed(client.window.get(), &TMainForm::Closed);
        client.dm->CloseTimerTimer();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!client.window->isVisible());
    }

    void exitWithoutAskingDoesNotAsk()
    {
        Client client(m_server->TextPort());
        // With this switch set the exit question is skipped, and CloseWindow goes straight to the
        // closing state.
        client.window->SetExitWithoutAsking(true);
        QSignalSpy closed(client.window.get(), &TMainForm::Closed);
        client.window->CloseWindow();
        QVERIFY(client.dialogs.shown.isEmpty());
        QVERIFY(client.window->Closing());
        client.dm->CloseTimerTimer();
        QCOMPARE(closed.size(), 1);
    }

    void alreadyLoginClosesWithoutAsking()
    {
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        QVERIFY(client.WaitLoggedIn());

        TestClient elsewhere(m_server->TextPort());
        // A second login with the same account elsewhere makes the server log off the first
        // session.
        QVERIFY(elsewhere.LogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
        QVERIFY(QTest::qWaitFor([&] { return !client.dialogs.shown.isEmpty(); }, 10000));
        const QStringList loggedOff{
            QStringLiteral("You have been logged off as you have logged in from another location")};
        QCOMPARE(client.dialogs.Texts(), loggedOff);
        // The notice itself starts CloseTimer, so the window closes with no exit question.
        QVERIFY(client.dm->CloseTimer->isActive());

        QSignalSpy closed(client.window.get(), &TMainForm::Closed);
        client.dm->CloseTimerTimer();
        QCOMPARE(closed.size(), 1);
        // The list still holds only the notice: closing added no question.
        QCOMPARE(client.dialogs.Texts(), loggedOff); // no exit question
        QVERIFY(!client.window->isVisible());
        // Nothing brings the link back to throw the other session out in turn.
        QVERIFY(!client.dm->MainClient->Active());
        QVERIFY(!client.window->timerServer->isActive());
        QVERIFY(!client.dm->CheckConnectTimer->isActive());
    }

    void answeringNoBeforeLoginStopsNothing()
    {
        // frank is remembered with his password and logs in automatically; the server is
        // down when the program starts.
        std::unique_ptr<ServerProcess> server = OwnServer();
        QVERIFY(server);
        const quint16 port = server->TextPort();
        // Stop returns the process's exit code, which is 0 on a clean stop.
        QCOMPARE(server->Stop(), 0);
        // The setup remembers frank with his password. The folder callback writes "1" to
        // favorite.dat, the line that autoLoginCountsDownAndLogsIn shows to be the auto-login
        // switch.
        Client client(
            port,
            [](Client &c) {
                c.dm->AccountTable.AppendRecord({QStringLiteral("frank")});
                c.dm->LastAccountNumber = 1;
                c.dm->SavePassword = 1;
                c.passwords->Write(QStringLiteral("frank"), QStringLiteral("secret6"));
            },
            [](const QString &folder) {
                WriteTextLines(folder + QStringLiteral("Data/favorite.dat"), {QStringLiteral("1")});
            });
        TMainForm &w = *client.window;
        QVERIFY(QTest::qWaitFor([&] { return w.edPassword->text() == u"secret6"; }, 5000));
        // The greyed login panel says why.
        const QString unreachable =
            QStringLiteral("Cannot reach the server 127.0.0.1:") + QString::number(port) + QStringLiteral(", retrying");
        // The message names the address and port the client keeps trying.
        QVERIFY(QTest::qWaitFor([&] { return w.lblConnection->text() == unreachable; }, 5000));
        QVERIFY(w.lblConnection->isVisible());
        // While the server cannot be reached the login button stays disabled, and the three timers
        // keep retrying and counting.
        QVERIFY(!w.btnLogin->isEnabled());
        QVERIFY(w.timerServer->isActive());
        QVERIFY(w.AutoTimer->isActive());
        QVERIFY(w.secondTimer->isActive());

        // Answering No to the exit question must leave every timer running, so the retry and the
        // auto login go on.
        QVERIFY(!w.close());
        QCOMPARE(client.dialogs.Texts(), QStringList{QStringLiteral("Are you sure you want to exit?")});
        QVERIFY(!w.Closing());
        QVERIFY(w.timerServer->isActive());
        QVERIFY(w.AutoTimer->isActive());
        QVERIFY(w.secondTimer->isActive());

        // The server comes back: the server timer finds it, and the automatic login (its
        // 15-second tick run here) logs in and brings the contact list.
        QVERIFY(server->Restart());
        QVERIFY(client.WaitLinkUp());
        QVERIFY(w.lblConnection->isHidden());
        // The auto-login tick is run by hand instead of waiting its interval.
        w.AutoTimerTimer();
        QVERIFY(client.WaitLoggedIn());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return client.TreeTexts(QStringLiteral("PIM")) ==
                       QStringList({QStringLiteral("gina"), QStringLiteral("harry")});
            },
            10000));
        // The exit question is the only box for the whole run, so neither the outage nor the
        // recovery showed one.
        QCOMPARE(client.dialogs.shown.size(), 1);
    }

    void answeringNoAfterLoginStopsNothing()
    {
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("alice"), QStringLiteral("secret1"));
        QVERIFY(client.WaitLoggedIn());
        // The login's own request for the list brought the one ticker text.
        QVERIFY(QTest::qWaitFor([&] { return client.dm->InfoTable.RecordCount() == 1; }, 10000));

        // Starts the periodic request for others online, which also asks for the ticker list
        // again.
        client.window->StartOthersOnline();
        QVERIFY(!client.window->close());
        QCOMPARE(client.dialogs.Texts(), QStringList{QStringLiteral("Are you sure you want to exit?")});
        QVERIFY(client.window->OthersOnline->isActive());
        QVERIFY(client.dm->CheckConnectTimer->isActive());
        // Its tick still asks: the ticker text arrives a second time.
        QVERIFY(QTest::qWaitFor([&] { return client.dm->InfoTable.RecordCount() == 2; }, 10000));
        QVERIFY(client.window->isVisible());
    }

    void serverRestartBringsTheClientBack()
    {
        std::unique_ptr<ServerProcess> server = OwnServer();
        QVERIFY(server);
        // gina is held in a unique_ptr so she can be dropped while the server is down. After the
        // restart she is offline, so she moves from the "AIM" group to "PIM".
        auto gina = std::make_unique<TestClient>(server->TextPort());
        QVERIFY(gina->LogIn(QStringLiteral("gina"), QStringLiteral("secret7")));
        Client client(server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("frank"), QStringLiteral("secret6"));
        QVERIFY(client.WaitLoggedIn());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Before the outage frank and gina are online, and harry, who never logged in, is
                // in "PIM".
                return client.TreeTexts(QStringLiteral("AIM")) ==
                           QStringList({QStringLiteral("frank"), QStringLiteral("gina")}) &&
                       client.TreeTexts(QStringLiteral("PIM")) == QStringList{QStringLiteral("harry")};
            },
            10000));
        TMainForm &w = *client.window;
        QVERIFY(w.lblConnection->isHidden());

        // The server goes away: a line on the window, no box; the contact panel stays.
        QCOMPARE(server->Stop(), 0);
        gina.reset();
        const QString reconnecting =
            QStringLiteral("Connection had been disconnected, pls restart the program\nReconnecting to the server "
                           "127.0.0.1:") +
            QString::number(server->TextPort()) + QStringLiteral("...");
        // The outage is reported on the window's line with the port, and the contact panel stays
        // visible with its online group emptied.
        QVERIFY(QTest::qWaitFor([&] { return w.lblConnection->text() == reconnecting; }, 10000));
        QVERIFY(w.lblConnection->isVisible());
        QVERIFY(w.pnlChat->isVisible());
        QVERIFY(client.TreeTexts(QStringLiteral("AIM")).isEmpty());
        QVERIFY(w.timerServer->isActive());
        // The watch timer's tick while it is down says the same, and holds nothing up.
        client.dm->CheckConnectTimerTimer();
        QCOMPARE(w.lblConnection->text(), reconnecting);
        QVERIFY(client.dialogs.shown.isEmpty());

        // Back on the same port with the same data: logged in again with the list, and
        // nobody had to answer anything.
        QVERIFY(server->Restart());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // After the restart only frank is online, because gina's session ended with the
                // old process.
                return client.TreeTexts(QStringLiteral("AIM")) == QStringList{QStringLiteral("frank")} &&
                       client.TreeTexts(QStringLiteral("PIM")) ==
                           QStringList({QStringLiteral("gina"), QStringLiteral("harry")});
            },
            10000));
        QVERIFY(client.dm->LoggedIn);
        QVERIFY(w.lblConnection->isHidden());
        QVERIFY(client.dialogs.shown.isEmpty());
        // The tray shows the online picture again once the login has completed.
        QCOMPARE(client.dm->Tray()->Picture(), TResForm::Picture::OnImage);
    }

    void autoLoginCountsDownAndLogsIn()
    {
        Client client(m_server->TextPort());
        QVERIFY(client.WaitLinkUp());
        client.window->cbName->setEditText(QStringLiteral("alice"));
        client.window->edPassword->setText(QStringLiteral("secret1"));
        client.window->chkAutoLogin->click();
        QVERIFY(client.window->AutoTimer->isActive());
        QCOMPARE(ReadTextLines(client.folder + QStringLiteral("Data/favorite.dat"))->value(0),
                 QStringLiteral("1"));
        // One tick counts down to (0), stops the timer and sends the login, which brings up the
        // wait window.
        client.window->AutoTimerTimer();
        QCOMPARE(client.window->chkAutoLogin->text(), QStringLiteral("Login Automatically(0)"));
        QVERIFY(!client.window->AutoTimer->isActive());
        QVERIFY(client.window->WaitWindow()->isVisible());
        QVERIFY(client.WaitLoggedIn());

        // Unticking stops the countdown and writes "0" back to the same line.
        client.window->chkAutoLogin->click(); // unticked
        QVERIFY(!client.window->AutoTimer->isActive());
        QCOMPARE(ReadTextLines(client.folder + QStringLiteral("Data/favorite.dat"))->value(0),
                 QStringLiteral("0"));
    }

    void aboutHidesTheDownloadNotice()
    {
        Client client(m_server->TextPort());
        client.window->AboutClick();
        QVERIFY(client.window->AboutWindow()->isVisible());
        // By default the About window opens with its download notice hidden.
        QVERIFY(!client.window->AboutWindow()->DownloadNoticeVisible());
        client.window->AboutWindow()->DownloadLinkClick();
        // The link opens through the recording shell, so the opened URL can be checked and nothing
        // real is launched.
        QCOMPARE(client.shell.opened.size(), 1);
        QVERIFY(client.shell.opened.first().path().endsWith(QStringLiteral("/DownloadParlomex.pmx")));
    }

    void serverNewVersionNoticeShowsTheDownloadLine()
    {
        Client client(m_server->TextPort());
        client.window->AboutClick();
        // The notice is fed straight into the read handler, sealed the way it would come off the
        // wire, so no server has to send it.
        client.dm->MainClientRead(SealEnvelope(BuildWireMessage(u"downloadNewVersion", {})));
        QVERIFY(client.window->AboutWindow()->isVisible());
        QVERIFY(client.window->AboutWindow()->DownloadNoticeVisible());
    }

    void tooBigPhotoIsRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        // The two rows sit on either side of the limit: 1024000 bytes is accepted and 1024001 is
        // refused.
        QTest::newRow("exactly the limit") << 1024000 << true;
        QTest::newRow("one byte over") << 1024001 << false;
    }

    void tooBigPhotoIsRefused()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        Client client(m_server->TextPort());
        const QString path = client.dir.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the file's size matters to this check, so its content is filler.
        file.write(QByteArray(size, 'x'));
        file.close();
        QCOMPARE(client.window->UploadProfilePhoto(path), accepted);
        // A refusal shows a box, and an accepted file shows none.
        QCOMPARE(client.dialogs.shown.isEmpty(), accepted);
    }

    void photoIsUploadedUnderTheOwnUserId()
    {
        QTemporaryDir ftpRoot;
        // The test's FTP server runs as a Python script, and the failure message names the package
        // it needs.
        PythonServer ftp;
        QVERIFY2(
            ftp.Start(QStringLiteral("ftp_server.py"),
                      {ftpRoot.path(), QStringLiteral("photos@example.org"), QStringLiteral("photo-pass")}),
            "pyftpdlib server did not start (package python3-pyftpdlib)");
        // services.ini points the client at the local FTP server with no TLS, and it is written
        // before the client reads it.
        Client client(m_server->TextPort(), {}, [&](const QString &folder) {
            QSettings ini(folder + QStringLiteral("Data/services.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("ftp/host"), QStringLiteral("127.0.0.1"));
            ini.setValue(QStringLiteral("ftp/port"), ftp.Port());
            ini.setValue(QStringLiteral("ftp/user"), QStringLiteral("photos@example.org"));
            ini.setValue(QStringLiteral("ftp/password"), QStringLiteral("photo-pass"));
            ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("none"));
        });
        // The FTP connection is made on its own at start-up, so it is waited for before the login.
        QVERIFY(QTest::qWaitFor([&] { return client.dm->Ftp->IsConnected(); }, 30000));
        QVERIFY(client.WaitLinkUp());
        client.Login(QStringLiteral("dave"), QStringLiteral("secret5"));
        QVERIFY(client.WaitLoggedIn());
        // The user id only arrives after login, and the remote file name is built from it.
        QVERIFY(QTest::qWaitFor([&] { return !client.dm->OwnUserId.isEmpty(); }, 10000));

        // The remote name keeps everything after the first dot of the chosen file.
        const QString path = client.dir.filePath(QStringLiteral("me.at.home.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'p'));
        file.close();
        QVERIFY(client.window->UploadProfilePhoto(path));
        // The override cursor marks the busy upload, and its removal is the signal that the upload
        // has ended.
        QVERIFY(QGuiApplication::overrideCursor()); // busy until the upload ends
        // From me.at.home.png, the part before the first dot is replaced by the user id, leaving
        // the id followed by .at.home.png.
        const QString remote = ftpRoot.filePath(client.dm->OwnUserId + QStringLiteral(".at.home.png"));
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::overrideCursor() == nullptr; }, 30000));
        QVERIFY2(QFileInfo::exists(remote), qPrintable(remote));
        QCOMPARE(QFileInfo(remote).size(), 2048);
    }

    void tickerAsksForMoreAtTheEnd()
    {
        Client client(m_server->TextPort());
        // Two records with the cursor on the first, so that the end of a pass must advance the
        // cursor to "second".
        client.dm->InfoTable.AppendRecord({QStringLiteral("first")});
        client.dm->InfoTable.AppendRecord({QStringLiteral("second")});
        client.dm->InfoTable.First();
        client.window->StartTicker(QStringLiteral("first"));
        // The pass end is signalled by hand. The window reads the next record and starts a new
        // pass with it.
        client.window->InfoPanelPassFinished();
        QCOMPARE(client.window->InfoPanel->Text(), QStringLiteral("second"));
        QVERIFY(client.window->TickerRunning());
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets tested here need.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
