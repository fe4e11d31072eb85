#include "ColorDropDown.h"
#include "ContactModel.h"
#include "ContactTree.h"
#include "ContactTreeView.h"
#include "ConversationRegistry.h"
#include "ConversationWindows.h"
#include "Dispatcher.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "MainFormClient.h"
#include "PythonServer.h"
#include "ServerProcess.h"
#include "TDM.h"
#include "TFrmSmilesPopup.h"
#include "TMainForm.h"
#include "TMsgForm.h"
#include "TestClient.h"
#include "TranscriptView.h"
#include "TrayIcon.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The whole client logged in as one member, with its conversation windows, and the
// event sounds those windows played.
struct Member
{
    Client client;
    QStringList blocked; // the settings window's blocked list, as the check sees it
    QStringList sounds;
    std::unique_ptr<ConversationWindows> windows;

    explicit Member(quint16 port, const std::function<void(const QString &folder)> &prepare = {})
        : client(port, {}, prepare)
    {
    }

    bool LogIn(const QString &name, const QString &password)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        windows = std::make_unique<ConversationWindows>(
            *client.dm, *client.res, client.dialogs, client.shell, *client.window,
            [this](const QString &name) { return blocked.contains(name); });
        QObject::connect(windows.get(), &ConversationWindows::WindowCreated, [this](TMsgForm *window) {
            QObject::connect(window, &TMsgForm::EventSoundPlayed,
                             [this](const QString &file) { sounds << file; });
        });
        return true;
    }

    TMsgForm *Open(const QString &peer, bool online = true)
    {
        return windows->OpenConversationWith(peer, 0, online);
    }
    TMsgForm *WindowOf(const QString &peer) { return windows->Registry().WindowOfPeer(peer); }
};

// A conversation line as the transcript holds it, for the name's colour.
QString LineStart(const QString &colour, const QString &name)
{
    return QStringLiteral("<font size=\"3\" color=\"#") + colour + QStringLiteral("\"><b>") + name +
           QStringLiteral("</b></font>: ");
}

// The positions a window's move events report, as the window system places it.
class MoveRecorder : public QObject
{
public:
    MoveRecorder(QWidget *window, QList<QPoint> &moves) : m_window(window), m_moves(moves)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Move)
            m_moves << m_window->pos();
        return false;
    }

private:
    QWidget *m_window;
    QList<QPoint> &m_moves;
};

// Right-clicks the contact row that shows that text and chooses the entry of the menu
// that opens, as the user does. False when there is no such row, menu or entry.
bool ChooseFromContactMenu(Client &client, const QString &rowText, const QString &entry)
{
    ContactTree *tree = client.window->VTS;
    ContactModel *model = tree->Model();
    ContactTreeView *view = tree->VTS();
    view->expandAll();
    for (const QModelIndex &index : model->RowsInTreeOrder()) {
        if (model->Row(index)->DisplayText != rowText)
            continue;
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
        QMenu *menu = tree->OnPopup()->isVisible() ? tree->OnPopup() : tree->OffPopup();
        if (!menu->isVisible())
            return false;
        menu->hide();
        for (QAction *action : menu->actions()) {
            if (action->text() == entry && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }
    return false;
}

int LinesContaining(const TMsgForm *window, const QString &text)
{
    int count = 0;
    for (const QString &line : window->ChMemo->Lines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class TestConversationWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> m_server;

    quint16 Port() const { return m_server->TextPort(); }

    // The peer's next private message, or an empty text.
    static QString NextHtml(TestClient &peer)
    {
        const std::optional<WireMessage> message = peer.Next(u"PrivMsg");
        return message ? message->Field(2) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        const QStringList names = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                                   QStringLiteral("dave"), QStringLiteral("erin")};
        for (const QString &name : names)
            QVERIFY(m_server->AddAccount(name, QStringLiteral("secret-") + name));
        QVERIFY(m_server->AddContact(QStringLiteral("alice"), QStringLiteral("bob")));
        QVERIFY(m_server->AddContact(QStringLiteral("bob"), QStringLiteral("alice")));
        // Two staff accounts below and at the level that may write to a member in
        // do-not-disturb, each listing erin.
        QVERIFY(m_server->AddAccount(QStringLiteral("helper"), QStringLiteral("secret-helper"),
                                     {QStringLiteral("--level"), QStringLiteral("2")}));
        QVERIFY(m_server->AddAccount(QStringLiteral("boss"), QStringLiteral("secret-boss"),
                                     {QStringLiteral("--level"), QStringLiteral("4")}));
        QVERIFY(m_server->AddContact(QStringLiteral("helper"), QStringLiteral("erin")));
        QVERIFY(m_server->AddContact(QStringLiteral("boss"), QStringLiteral("erin")));
        QVERIFY(m_server
                    ->Admin({QStringLiteral("banner"), QStringLiteral("add"), QStringLiteral("Visit us"),
                             QStringLiteral("--seconds"), QStringLiteral("45")})
                    .ExitCode == 0);
        m_server->SetSetting(QStringLiteral("private/max_message_chars"), 4000);
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));

        // carol takes messages from her contact list only; dave blocks alice.
        TestClient carol(Port());
        QVERIFY(carol.LogInWithList(QStringLiteral("carol"), QStringLiteral("secret-carol")));
        carol.Send(u"privarcyOption", {QStringLiteral("carol"), QStringLiteral("2")});
        QVERIFY(carol.Sync());
        TestClient dave(Port());
        QVERIFY(dave.LogInWithList(QStringLiteral("dave"), QStringLiteral("secret-dave")));
        dave.Send(u"RAddBUsers", {QStringLiteral("dave"), QStringLiteral("alice")});
        QVERIFY(dave.Next(u"RAddBUser"));
    }

    // Bold, size 4 and red reach the peer as exactly this markup; the own line shows the
    // own name in navy; receipt and typing notice reach the status line, which the typing
    // timer empties.
    void styledMessageReceiptAndTyping()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));

        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        QVERIFY(window);
        QCOMPARE(window->Style().size, 2);
        QVERIFY(!window->Style().bold);
        QVERIFY(!window->SendMemo->font().bold());
        QCOMPARE(window->SizeBox->currentIndex(), 1);
        QVERIFY(!window->BBut->isChecked() && !window->IBut->isChecked() && !window->UBut->isChecked());
        QCOMPARE(window->SendMemo->font().pointSize(), 10);
        QTest::mouseClick(window->BBut, Qt::LeftButton);
        window->SizeBox->setCurrentIndex(3);
        QAction *red = nullptr;
        for (QAction *action : window->JvColorButton1->Palette()->actions()) {
            if (action->data().value<QColor>() == QColor(Qt::red))
                red = action;
        }
        QVERIFY(red);
        red->trigger();
        QVERIFY(window->SendMemo->font().bold());
        QCOMPARE(window->SendMemo->font().pointSize(), 14);

        QTest::keyClicks(window->SendMemo, QStringLiteral("hi"));
        // Every key release in the send box is a typing notice.
        const std::optional<WireMessage> typing = bob.Next(u"RtimerPrivatetyping");
        QVERIFY(typing);
        QCOMPARE(typing->Field(4), QStringLiteral("alice is typing a message"));

        QTest::mouseClick(window->SendBut, Qt::LeftButton);
        const std::optional<WireMessage> message = bob.Next(u"PrivMsg");
        QVERIFY(message);
        QCOMPARE(message->Field(1), QStringLiteral("alice"));
        QCOMPARE(message->Field(2), QStringLiteral("<b><font size=\"4\" color=\"#FF0000\">hi</font></b>"));
        QCOMPARE(message->Field(3), window->Token());
        QCOMPARE(window->SendMemo->toPlainText(), QString());
        QCOMPARE(window->StatusBar->text(), alice.client.dm->Text(27));
        QVERIFY(window->ChMemo->Lines().last().startsWith(
            LineStart(QStringLiteral("000080"), QStringLiteral("alice"))));

        // The receipt names the sender's window.
        bob.Send(u"RRPrivMsg", {QStringLiteral("alice"), message->Field(3)});
        QVERIFY(QTest::qWaitFor([&] { return window->StatusBar->text() == alice.client.dm->Text(29); }));
        QVERIFY(!window->StatusBar->text().isEmpty());

        bob.Send(u"timerPrivatetyping",
                 {QStringLiteral("alice"), QStringLiteral("bob"), QString(), QStringLiteral("msg9")});
        QVERIFY(QTest::qWaitFor([&] { return window->StatusBar->text() == u"bob is typing a message"; }));
        QVERIFY(window->timerTyping->isActive());
        window->timerTypingTimer();
        QCOMPARE(window->StatusBar->text(), QString());
    }

    // The composing rules as the peer sees them: a long word broken, "<>" sending nothing
    // and staying, Enter with its line break, Alt+S and Ctrl+Enter.
    void composingRules()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        QVERIFY(window);
        const QString open = QStringLiteral("<font size=\"2\" color=\"#000000\">");
        const QString close = QStringLiteral("</font>");

        window->SendMemo->setPlainText(QString(150, u'x'));
        window->SendButClick();
        QCOMPARE(NextHtml(bob), open + QString(69, u'x') + QStringLiteral("<br>") + QString(68, u'x') +
                                    QStringLiteral("<br>") + QString(13, u'x') + close);

        window->SendMemo->setPlainText(QStringLiteral("<>"));
        window->SendButClick();
        QCOMPARE(window->SendMemo->toPlainText(), QStringLiteral("<>"));
        window->SendMemo->clear();

        // Enter types its line break, then the send timer sends.
        QTest::keyClicks(window->SendMemo, QStringLiteral("one"));
        QTest::keyClick(window->SendMemo, Qt::Key_Return);
        QVERIFY(window->SendTimer->isActive());
        QCOMPARE(window->SendMemo->toPlainText(), QStringLiteral("one\n"));
        window->SendTimerTimer();
        QVERIFY(!window->SendTimer->isActive());
        // Nothing went out for "<>": the next message is this one.
        QCOMPARE(NextHtml(bob), open + QStringLiteral("one<br>") + close);

        QTest::keyClicks(window->SendMemo, QStringLiteral("a"));
        QTest::keyClick(window->SendMemo, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!window->SendTimer->isActive());
        QTest::keyClicks(window->SendMemo, QStringLiteral("b"));
        QTest::keyClick(window->SendMemo, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(NextHtml(bob), open + QStringLiteral("a<br>b") + close);

        // Enter in an empty send box sends nothing.
        QTest::keyClick(window->SendMemo, Qt::Key_Return);
        window->SendTimerTimer();
        window->SendMemo->setPlainText(QStringLiteral("last"));
        window->SendButClick();
        QCOMPARE(NextHtml(bob), open + QStringLiteral("last") + close);

        // A smiley picked from the picker travels as its code and shows as a picture.
        QTest::mouseClick(window->SmileBut, Qt::LeftButton);
        TFrmSmilesPopup *picker = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<TFrmSmilesPopup *>(top); candidate && candidate->isVisible())
                picker = candidate;
        }
        QVERIFY(picker);
        window->SendMemo->setPlainText(QStringLiteral("look"));
        picker->ImageClick(5);
        QCOMPARE(window->SendMemo->toPlainText(), QStringLiteral("look|05"));
        window->SendButClick();
        QCOMPARE(NextHtml(bob), open + QStringLiteral("look|05") + close);
        QVERIFY(window->ChMemo->Lines().last().contains(QStringLiteral("<img")));

        // A key typed in the transcript goes to the end of the send box.
        QTest::keyClicks(window->ChMemo, QStringLiteral("z"));
        QCOMPARE(window->SendMemo->toPlainText(), QStringLiteral("z"));
    }

    // A message to a member who is not logged in is held and delivered at the next login;
    // the offline note is shown once until a conversation window is shown again.
    void offlineMemberGetsMessageAtLogin()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        // carol's window answers last: her refusal comes after erin's second note.
        TMsgForm *carol = alice.Open(QStringLiteral("carol"));
        TMsgForm *window = alice.Open(QStringLiteral("erin"), false);
        QVERIFY(carol && window);
        const QString note = QStringLiteral("is now offline.");
        window->SendMemo->setPlainText(QStringLiteral("first"));
        window->SendButClick();
        QVERIFY(QTest::qWaitFor([&] { return LinesContaining(window, note) == 1; }));
        window->SendMemo->setPlainText(QStringLiteral("second"));
        window->SendButClick();
        carol->SendMemo->setPlainText(QStringLiteral("hello"));
        carol->SendButClick();
        QVERIFY(QTest::qWaitFor(
            [&] { return LinesContaining(carol, QStringLiteral("contact list only")) == 1; }));
        QCOMPARE(LinesContaining(window, note), 1);
        QVERIFY(alice.client.dm->OfflineNoteShown);
        const QString noteLine = window->ChMemo->Lines().at(1);
        QVERIFY(noteLine.startsWith(LineStart(QStringLiteral("800000"), QStringLiteral("Parlomex"))));
        QVERIFY(noteLine.contains(
            QStringLiteral("erin  is now offline.<br><b>Message will be delivered when they "
                           "sign on to  Parlomex</b>")));

        // Showing a conversation window again allows the note once more.
        window->hide();
        window->show();
        QVERIFY(!alice.client.dm->OfflineNoteShown);

        TestClient erin(Port());
        QVERIFY(erin.LogInWithList(QStringLiteral("erin"), QStringLiteral("secret-erin")));
        const std::optional<WireMessage> first = erin.Next(u"PrivMsg");
        const std::optional<WireMessage> second = erin.Next(u"PrivMsg");
        QVERIFY(first && second);
        QCOMPARE(first->Field(1), QStringLiteral("alice"));
        QVERIFY(first->Field(2).contains(QStringLiteral(">first<")));
        QVERIFY(second->Field(2).contains(QStringLiteral(">second<")));
    }

    void refusedByPeer_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::newRow("contact list only") << QStringLiteral("carol");
        QTest::newRow("blocks the sender") << QStringLiteral("dave");
    }

    // A peer who takes no messages from the user: RNotPrivateMsg and the note, once.
    void refusedByPeer()
    {
        QFETCH(QString, peer);
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient online(Port());
        QVERIFY(online.LogInWithList(peer, QStringLiteral("secret-") + peer));
        TMsgForm *window = alice.Open(peer);
        QVERIFY(window);
        const QString note = peer + QStringLiteral("  is accepting messages from <b>contact list only</b>");
        window->SendMemo->setPlainText(QStringLiteral("hello"));
        window->SendButClick();
        QVERIFY(QTest::qWaitFor([&] { return LinesContaining(window, note) == 1; }));
        QVERIFY(alice.client.dm->ContactListNoteShown);
        // Nothing reached the peer.
        QVERIFY(online.Sync());
        QVERIFY(online.TakeAll(u"PrivMsg").isEmpty());
    }

    // A message for a member without a window opens one, minimized and flashing, with the
    // line, accept.wav, the receipt and a notice (the tray's balloon: these tests run
    // without a session bus).
    void messageWithoutWindowOpensOne()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));

        TMsgForm *other = alice.Open(QStringLiteral("carol"));
        QVERIFY(other);

        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("<b>yo</b>"),
                              QStringLiteral("msg77")});
        QVERIFY(QTest::qWaitFor([&] { return alice.WindowOf(QStringLiteral("bob")) != nullptr; }));
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window->isMinimized());
        QVERIFY(window->FlashTimer->isActive());
        QCOMPARE(alice.windows->Registry().Flash(window->Token()), QStringLiteral("1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("bob"));
        QCOMPARE(window->ChMemo->Lines().size(), 1);
        QCOMPARE(window->ChMemo->Lines().first(), LineStart(QStringLiteral("800000"), QStringLiteral("bob")) +
                                                      QStringLiteral("<b>yo</b><br> "));
        QCOMPARE(window->StatusBar->text(), alice.client.dm->Text(30));
        QVERIFY(alice.sounds.contains(QStringLiteral("accept.wav")));
        QCOMPARE(alice.client.dm->Tray()->LastNotification().title, QStringLiteral("bob"));
        // Reset by the dispatcher: size 3 and bold.
        QCOMPARE(window->Style().size, 3);
        QVERIFY(window->Style().bold);
        QVERIFY(window->SendMemo->font().bold());
        QCOMPARE(window->SizeBox->currentIndex(), 2);
        QVERIFY(window->BBut->isChecked() && !window->IBut->isChecked() && !window->UBut->isChecked());

        const std::optional<WireMessage> receipt = bob.Next(u"RRPrivMsg");
        QVERIFY(receipt);
        QCOMPARE(receipt->Field(1), QStringLiteral("alice"));
        QCOMPARE(receipt->Field(2), QStringLiteral("msg77"));

        // Flashing alternates the alert and the resting icon; activation stops it.
        window->FlashTimerTimer();
        window->FlashTimerTimer();
        window->showNormal();
        QVERIFY(!window->FlashTimer->isActive());
        QCOMPARE(alice.windows->Registry().Flash(window->Token()), QStringLiteral("0"));

        // A second message goes to the same window.
        alice.sounds.clear();
        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("again"),
                              QStringLiteral("msg77")});
        QVERIFY(QTest::qWaitFor([&] { return window->ChMemo->Lines().size() == 2; }));
        QCOMPARE(alice.windows->Registry().Windows().size(), 2);
        QCOMPARE(alice.sounds, QStringList{QStringLiteral("notification.wav")});
    }

    // Messages held for the user arrive together after login: one window, the lines in
    // the order they were written, a receipt for each.
    void heldMessagesOpenOneWindow()
    {
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            bob.Send(u"PrivMsg",
                     {QStringLiteral("alice"), QStringLiteral("bob"), text, QStringLiteral("msg4")});
            QVERIFY(bob.Next(u"OfflineMsg"));
        }
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        alice.client.window->OthersOnlineTimer();
        QVERIFY(QTest::qWaitFor([&] {
            const TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
            return window && window->ChMemo->Lines().size() == 3;
        }));
        const QStringList lines = alice.WindowOf(QStringLiteral("bob"))->ChMemo->Lines();
        QVERIFY(lines.at(0).endsWith(QStringLiteral("one<br> ")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("two<br> ")));
        QVERIFY(lines.at(2).endsWith(QStringLiteral("three<br> ")));
        QCOMPARE(alice.windows->Registry().Windows().size(), 1);
        for (int n = 0; n < 3; ++n)
            QVERIFY(bob.Next(u"RRPrivMsg"));
    }

    // A message for the open, active, not minimized window: notification.wav, no flashing,
    // no notice.
    void arrivalInActiveWindow()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        alice.sounds.clear();
        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("seen"),
                              QStringLiteral("msg8")});
        QVERIFY(QTest::qWaitFor([&] { return window->ChMemo->Lines().size() == 1; }));
        QCOMPARE(alice.sounds, QStringList{QStringLiteral("notification.wav")});
        QVERIFY(!window->FlashTimer->isActive());
        QCOMPARE(alice.windows->Registry().Flash(window->Token()), QStringLiteral("0"));
        QCOMPARE(alice.client.dm->Tray()->LastNotification().title, QString());
        QCOMPARE(window->StatusBar->text(), alice.client.dm->Text(30));
    }

    // The server's refusal reaches the status line of the window that sent.
    void refusalReasonInStatusLine()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        window->SendMemo->setPlainText(QStringLiteral("word ").repeated(1000));
        window->SendButClick();
        QVERIFY(QTest::qWaitFor([&] { return window->StatusBar->text().startsWith(u"Message not sent"); }));
    }

    // Esc closes the window and its registry row goes; Ctrl+C copies the transcript's
    // selection as plain text.
    void keys()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        window->AddConversationLine(QStringLiteral("bob"), QStringLiteral("<b>copy</b> me"));
        window->ChMemo->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(window->SendMemo, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("bob: copy me")));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(u'<'));

        const QPointer<TMsgForm> guard(window);
        QTest::keyClick(window->SendMemo, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }));
        QCOMPARE(alice.client.dm->MsgFormTable.RecordCount(), 0);
    }

    // A clicked transcript link leaves through the Shell, which hands on web and mail
    // addresses only; file-offer links stay inside.
    void transcriptLinks()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        const QList<QUrl> clicked = {
            QUrl(QStringLiteral("http://a.example/page")), QUrl(QStringLiteral("SAVEFILE:photo.jpg")),
            QUrl(QStringLiteral("file:///etc/passwd")), QUrl(QStringLiteral("mailto:me@a.example"))};
        for (const QUrl &url : clicked)
            Q_EMIT window->ChMemo->LinkClicked(url);
        QCOMPARE(alice.client.shell.opened, (QList<QUrl>{QUrl(QStringLiteral("http://a.example/page")),
                                                         QUrl(QStringLiteral("mailto:me@a.example"))}));
    }

    // The banner timer asks the server; its answer re-arms the timer with the banner's
    // seconds and its id becomes the first banner key.
    void bannerTimer()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        QVERIFY(window->BannerPanel->isVisible()); // a level "0" account sees the banner
        window->StartBannerTimer(0, QStringLiteral("0"), QString());
        QVERIFY(!window->BannerTimer->isActive());
        window->BannerTimerTimer();
        QVERIFY(QTest::qWaitFor([&] { return window->BannerTimer->isActive(); }));
        QCOMPARE(window->BannerTimer->interval(), 45000);
        QVERIFY(!window->BannerKey(0).isEmpty());
        QCOMPARE(window->BannerKey(1), QStringLiteral("Pirvate Message Wiindow"));
    }

    // The peer's photo comes from the photo service under a safe name and is shown; the
    // server's answer to a new window reaches the window of the member it names, also
    // when another window was opened after it.
    void peerPhotoOverFtp()
    {
        QTemporaryDir ftpRoot;
        PythonServer ftp;
        QVERIFY2(
            ftp.Start(QStringLiteral("ftp_server.py"),
                      {ftpRoot.path(), QStringLiteral("photos@example.org"), QStringLiteral("photo-pass")}),
            "pyftpdlib server did not start (package python3-pyftpdlib)");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(ftpRoot.filePath(QStringLiteral("42.png"))));
        // bob's own photo, named as the client uploads it: his user id and the type.
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        bob.Send(u"GetUserIdDColor", {QStringLiteral("bob")});
        const std::optional<WireMessage> details = bob.Next(u"RGetUserIdDColor");
        QVERIFY(details);
        const QString bobPhoto = details->Field(3) + QStringLiteral(".png");
        QVERIFY(picture.save(ftpRoot.filePath(bobPhoto)));
        bob.Send(u"UserPhotoClearOld", {QStringLiteral("bob")});
        bob.Send(u"ChangeUserPhoto", {QStringLiteral("bob"), bobPhoto});
        QVERIFY(bob.Sync());
        Member alice(Port(), [&](const QString &folder) {
            QSettings ini(folder + QStringLiteral("Data/services.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("ftp/host"), QStringLiteral("127.0.0.1"));
            ini.setValue(QStringLiteral("ftp/port"), ftp.Port());
            ini.setValue(QStringLiteral("ftp/user"), QStringLiteral("photos@example.org"));
            ini.setValue(QStringLiteral("ftp/password"), QStringLiteral("photo-pass"));
            ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("none"));
        });
        QVERIFY(QTest::qWaitFor([&] { return alice.client.dm->Ftp->IsConnected(); }, 30000));
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TMsgForm *bobWindow = alice.Open(QStringLiteral("bob"));
        TMsgForm *carolWindow = alice.Open(QStringLiteral("carol"));
        QVERIFY(QTest::qWaitFor([&] { return !bobWindow->Cam1Image->pixmap().isNull(); }, 30000));
        QVERIFY(QFileInfo::exists(alice.client.folder + QStringLiteral("WebPages/Images/") + bobPhoto));
        QVERIFY(carolWindow->Cam1Image->pixmap().isNull());

        TMsgForm *window = carolWindow;
        window->ShowPeerPhoto(QStringLiteral("../../42.png"));
        QVERIFY(QTest::qWaitFor([&] { return !window->Cam1Image->pixmap().isNull(); }, 30000));
        QVERIFY(QFileInfo::exists(alice.client.folder + QStringLiteral("WebPages/Images/42.png")));
        QVERIFY(!QFileInfo::exists(alice.client.dir.filePath(QStringLiteral("42.png"))));
    }

    // A sender in the settings window's blocked list: "ERROR", no window, no receipt.
    void blockedSenderIsRefused()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        alice.blocked << QStringLiteral("bob");
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("hey"),
                              QStringLiteral("msg5")});
        QVERIFY(QTest::qWaitFor([&] { return alice.client.dialogs.Texts().contains(u"ERROR"); }));
        QVERIFY(!alice.WindowOf(QStringLiteral("bob")));
        QVERIFY(alice.windows->Registry().Windows().isEmpty());
        // Anything alice sends after the refusal reaches bob after a receipt would have.
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        window->SendMemo->setPlainText(QStringLiteral("after"));
        window->SendButClick();
        QVERIFY(!NextHtml(bob).isEmpty());
        QVERIFY(bob.TakeAll(u"RRPrivMsg").isEmpty());
    }

    // The windows may go before the data module: every conversation row of the
    // dispatcher stays registered but does nothing (no window, no crash), while before
    // that the same body opened a window.
    void rowsDoNothingAfterTheWindowsGo()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        Dispatcher &dispatcher = alice.client.dm->Commands();
        const auto body = [](QStringView command) {
            return SealEnvelope(BuildWireMessage(command, {QStringLiteral("erin"), QStringLiteral("alice"),
                                                           QStringLiteral("5"), QStringLiteral("msg1"),
                                                           QStringLiteral("typing")}));
        };
        const auto openWindows = [] {
            int count = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                count += qobject_cast<TMsgForm *>(widget) ? 1 : 0;
            return count;
        };
        dispatcher.HandleBody(body(u"PrivMsg"));
        QVERIFY(alice.WindowOf(QStringLiteral("erin")));
        QCOMPARE(openWindows(), 1);

        alice.windows.reset();
        QCOMPARE(openWindows(), 0);
        const QStringList commands = {
            QStringLiteral("PrivMsg"),         QStringLiteral("RPrivMsg"),
            QStringLiteral("RRPrivMsg"),       QStringLiteral("RtimerPrivatetyping"),
            QStringLiteral("RBuzzMessage"),    QStringLiteral("OfflineMsg"),
            QStringLiteral("RNotPrivateMsg"),  QStringLiteral("PrivVCapON"),
            QStringLiteral("PrivVCapOFF"),     QStringLiteral("RGetPMUSERPhoto"),
            QStringLiteral("prvMesageBanner"),
        };
        for (const QString &command : commands) {
            QVERIFY2(dispatcher.Handles(command), qPrintable(command));
            dispatcher.HandleBody(body(command));
        }
        QCoreApplication::processEvents();
        QCOMPARE(openWindows(), 0);
    }

    // One buzz, one shake: the window comes back from minimized, stands 10 pixels up and 5
    // right long enough for the event loop to show it there (the window system reports
    // both moves), then ends where it was, with buzz.wav at each end.
    void buzzShakesOnce()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        window->move(100, 200); // room for the shake on every side
        const QPoint home = window->pos();
        window->showMinimized();

        bob.Send(u"BuzzMessage",
                 {QStringLiteral("alice"), QStringLiteral("bob"), QString(), QStringLiteral("msg1")});
        QVERIFY(QTest::qWaitFor([&] { return window->buzzTimer->isActive(); }));
        alice.sounds.clear();
        QList<QPoint> moves;
        MoveRecorder recorder(window, moves);
        window->buzzTimerTimer();
        QVERIFY(!window->buzzTimer->isActive());
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->pos(), home + QPoint(5, -10));
        QCOMPARE(alice.sounds, QStringList{QStringLiteral("buzz.wav")});
        QVERIFY(QTest::qWaitFor([&] { return !window->shakeTimer->isActive(); }));
        QCOMPARE(window->pos(), home);
        QCOMPARE(alice.sounds, (QStringList{QStringLiteral("buzz.wav"), QStringLiteral("buzz.wav")}));
        QVERIFY2(moves.contains(home + QPoint(5, -10)) && moves.last() == home,
                 qPrintable(QDebug::toString(moves)));

        // The Buzz button reaches the peer.
        QTest::mouseClick(window->cmdBuzz, Qt::LeftButton);
        const std::optional<WireMessage> buzz = bob.Next(u"RBuzzMessage");
        QVERIFY(buzz);
        QCOMPARE(buzz->Field(3), QStringLiteral("alice"));
    }

    // "Open Private Pager" in both contact menus opens the conversation as a double-click
    // does: a window of that peer, with the id the contact list gave and the icon of the
    // group it was chosen from; "Send a file" brings that window and its file dialog.
    void contactMenuOpensTheConversation_data()
    {
        QTest::addColumn<bool>("bobOnline");
        QTest::newRow("online menu") << true;
        QTest::newRow("offline menu") << false;
    }

    void contactMenuOpensTheConversation()
    {
        QFETCH(bool, bobOnline);
        std::unique_ptr<TestClient> bob;
        if (bobOnline) {
            bob = std::make_unique<TestClient>(Port());
            QVERIFY(bob->LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        }
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        const QString group = bobOnline ? QStringLiteral("AIM") : QStringLiteral("PIM");
        QVERIFY(QTest::qWaitFor([&] { return alice.client.TreeTexts(group).contains(u"bob"); }));
        const LocalTable &table = bobOnline ? alice.client.dm->AUserTable : alice.client.dm->PUserTable;
        const QString bobId = table.TextAt(table.IndexOf(u"Name", QStringLiteral("bob")), u"id");
        QVERIFY(bobId.toInt() > 0);

        QVERIFY(ChooseFromContactMenu(alice.client, QStringLiteral("bob"), QStringLiteral("Open Private Pager")));
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->PeerOnline(), bobOnline);
        QCOMPARE(window->PeerId(), bobId);
        if (bobOnline) {
            alice.client.dialogs.shown.clear();
            QVERIFY(ChooseFromContactMenu(alice.client, QStringLiteral("bob"), QStringLiteral("Send a file")));
            QCOMPARE(alice.WindowOf(QStringLiteral("bob")), window);
            QCOMPARE(alice.client.dialogs.shown.size(), 1);
            QCOMPARE(alice.client.dialogs.shown[0].text, QStringLiteral("Send A File"));
            QCOMPARE(alice.client.dialogs.shown[0].over.data(), window);
        }
    }

    // A contact in do-not-disturb whose row shows a message ("erin[at lunch]"): an
    // account below level 4 is refused with the contact's name and no window opens; at
    // level 4 the window opens with the contact's id.
    void doNotDisturbWithAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("level 2") << QStringLiteral("helper") << true;
        QTest::newRow("level 4") << QStringLiteral("boss") << false;
    }

    void doNotDisturbWithAMessage()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        TestClient erin(Port());
        QVERIFY(erin.LogInWithList(QStringLiteral("erin"), QStringLiteral("secret-erin")));
        const QString own = QStringLiteral("erin");
        // The requests of the main window's "DND" and of a status message typed into it.
        erin.Send(u"makeOfflineStatus", {own});
        erin.Send(u"addDntDistrubStatus", {own, QStringLiteral("2")});
        erin.Send(u"makeOnlineStatus", {own});
        erin.Send(u"SET_STATUS", {own, QStringLiteral("DND")});
        erin.Send(u"changeMeMessage", {own, QString(), QStringLiteral("OriginalAgain")});
        erin.Send(u"makeOfflineStatus", {own});
        erin.Send(u"addCustomMessage", {own, QStringLiteral("at lunch")});
        erin.Send(u"makeOnlineStatus", {own});
        erin.Send(u"changeMeMessage", {own, QStringLiteral("[at lunch]")});
        QVERIFY(erin.Sync());

        Member member(Port());
        QVERIFY(member.LogIn(name, QStringLiteral("secret-") + name));
        const LocalTable &online = member.client.dm->AUserTable;
        QVERIFY(QTest::qWaitFor([&] {
            const int row = online.IndexOf(u"Name", QStringLiteral("erin[at lunch]"));
            return row >= 0 && online.TextAt(row, u"Status") == u"DND" &&
                   member.client.TreeTexts(QStringLiteral("AIM")).contains(u"erin[at lunch]");
        }));
        const QString erinId = online.TextAt(online.IndexOf(u"Name", QStringLiteral("erin[at lunch]")), u"id");
        QVERIFY(erinId.toInt() > 0);

        QVERIFY(ChooseFromContactMenu(member.client, QStringLiteral("erin[at lunch]"),
                                      QStringLiteral("Open Private Pager")));
        TMsgForm *window = member.WindowOf(QStringLiteral("erin"));
        if (refused) {
            QCOMPARE(member.client.dialogs.Texts(), QStringList{QStringLiteral("erin does not wish to be disturb")});
            QCOMPARE(member.client.dialogs.shown.first().over.data(), member.client.window.get());
            QVERIFY(!window);
        } else {
            QVERIFY(member.client.dialogs.shown.isEmpty());
            QVERIFY(window);
            QCOMPARE(window->PeerId(), erinId);
        }
    }

    // A registry row whose window has gone without closing (so the row stayed): the next
    // message from that peer opens a new window with the line instead of vanishing.
    void messageForAWindowThatIsGoneOpensANewOne()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        QPointer<TMsgForm> gone = alice.Open(QStringLiteral("bob"));
        delete gone.data();
        QVERIFY(alice.windows->Registry().HasRowOf(QStringLiteral("bob")));
        QVERIFY(!alice.WindowOf(QStringLiteral("bob")));

        bob.Send(u"PrivMsg", {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("still there?"),
                              QStringLiteral("msg9")});
        QVERIFY(QTest::qWaitFor([&] { return alice.WindowOf(QStringLiteral("bob")) != nullptr; }));
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QCOMPARE(LinesContaining(window, QStringLiteral("still there?")), 1);
        QCOMPARE(alice.client.dm->MsgFormTable.RecordCount(), 1);
        QVERIFY(bob.Next(u"RRPrivMsg"));
    }

    // OpenConversation from the main window: a new window beside it, then the same one
    // raised; the transcript keeps 1000 lines; Save Chat writes its plain text.
    void openRaiseTranscriptAndSave()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        // The main window at the screen's right edge; the conversation goes left of it,
        // as far as the screen lets it (the test screen is narrower than both).
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        TMainForm &main = *alice.client.window;
        main.move(available.right() + 1 - main.frameGeometry().width(), available.top() + 120);
        Q_EMIT main.OpenConversationRequested(QStringLiteral("bob"), true, 7);
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window);
        QCOMPARE(window->frameGeometry().left(),
                 qMax(available.left(), main.frameGeometry().left() - window->frameGeometry().width()));
        QCOMPARE(window->frameGeometry().top(), main.frameGeometry().top());
        QCOMPARE(window->PeerId(), QStringLiteral("7"));
        window->showMinimized();
        Q_EMIT alice.client.window->OpenConversationRequested(QStringLiteral("bob"), true, 7);
        QCOMPARE(alice.WindowOf(QStringLiteral("bob")), window);
        QVERIFY(!window->isMinimized());
        QCOMPARE(alice.windows->Registry().Windows().size(), 1);
        QCOMPARE(alice.client.dm->MsgFormTable.RecordCount(), 1);

        for (int n = 1; n <= 1001; ++n)
            window->AddConversationLine(QStringLiteral("bob"), QStringLiteral("line %1.").arg(n));
        QCOMPARE(window->ChMemo->Lines().size(), 1000);
        QVERIFY(window->ChMemo->Lines().first().contains(QStringLiteral("line 2.")));
        QVERIFY(window->ChMemo->Lines().last().contains(QStringLiteral("line 1001.")));

        window->ChMemo->ClearTranscript();
        window->AddConversationLine(QStringLiteral("alice"), QStringLiteral("<b>hello</b> there"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chat.txt"));
        alice.client.dialogs.fileNames << path;
        window->FileAction(QStringLiteral("Save Chat"))->trigger();
        const std::optional<QStringList> saved = ReadTextLines(path);
        QVERIFY(saved);
        QVERIFY(saved->join(u'\n').contains(QStringLiteral("alice: hello there")));
        QVERIFY(!saved->join(u'\n').contains(u'<'));
        QVERIFY(!saved->join(u'\n').contains(QChar(0x200B)));

        // Closing the window removes its registry row.
        window->close();
        QVERIFY(QTest::qWaitFor([&] { return alice.windows->Registry().Windows().isEmpty(); }));
        QCOMPARE(alice.client.dm->MsgFormTable.RecordCount(), 0);
    }

    // Beside a main window at the screen's left edge there is no room: the window opens
    // inside the screen all the same. Moved and closed, the peer's next window comes
    // back where it was left (kept in the profile's Data/windows.ini).
    void windowStaysOnScreenAndKeepsItsPlace()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        alice.client.window->move(available.left() + 30, available.top() + 40);
        Q_EMIT alice.client.window->OpenConversationRequested(QStringLiteral("bob"), true, 7);
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window);
        QVERIFY2(available.contains(window->frameGeometry()), qPrintable(QDebug::toString(window->frameGeometry())));
        QCOMPARE(window->frameGeometry().top(), alice.client.window->frameGeometry().top());

        window->resize(500, 380);
        window->move(available.left() + 150, available.top() + 60);
        const QPoint there = window->pos();
        const QSize size = window->size(); // at least what the window's layout needs
        window->close();
        QVERIFY(QTest::qWaitFor([&] { return alice.windows->Registry().Windows().isEmpty(); }));
        Q_EMIT alice.client.window->OpenConversationRequested(QStringLiteral("bob"), true, 7);
        TMsgForm *again = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(again);
        QCOMPARE(again->pos(), there);
        QCOMPARE(again->size(), size);
    }

    // A double-click on an offline contact opens its window in the offline form; a
    // second one brings the same window back.
    void doubleClickOnContact()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        alice.client.window->OthersOnlineTimer();
        QVERIFY(
            QTest::qWaitFor([&] { return alice.client.TreeTexts(QStringLiteral("PIM")).contains(u"bob"); }));
        ContactModel *model = alice.client.window->VTS->Model();
        const QModelIndex group = model->GroupIndex(QStringLiteral("PIM"));
        QModelIndex bob;
        for (int row = 0; row < model->rowCount(group); ++row) {
            if (model->Row(model->index(row, 0, group))->DisplayText == u"bob")
                bob = model->index(row, 0, group);
        }
        QVERIFY(bob.isValid());
        ContactTreeView *view = alice.client.window->VTS->VTS();
        view->expandAll();
        const auto doubleClick = [&] {
            const QPoint at = view->visualRect(bob).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick();
        TMsgForm *window = alice.WindowOf(QStringLiteral("bob"));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->PeerOnline());
        window->showMinimized();
        doubleClick();
        QCOMPARE(alice.WindowOf(QStringLiteral("bob")), window);
        QVERIFY(!window->isMinimized());
        QCOMPARE(alice.windows->Registry().Windows().size(), 1);
    }

    // The File menu against the server: a known contact is not added again; block and
    // unblock are asked first and confirmed by the server.
    void fileMenu()
    {
        Member alice(Port());
        QVERIFY(alice.LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        // The contact list arrives two seconds after login; run that tick now.
        alice.client.window->OthersOnlineTimer();
        QVERIFY(QTest::qWaitFor([&] {
            return alice.client.dm->PUserTable.IndexOf(u"Name", QStringLiteral("bob")) >= 0 ||
                   alice.client.dm->AUserTable.IndexOf(u"Name", QStringLiteral("bob")) >= 0;
        }));
        TMsgForm *window = alice.Open(QStringLiteral("bob"));
        ScriptedDialogs &dialogs = alice.client.dialogs;
        dialogs.shown.clear();
        window->FileAction(QStringLiteral("Add Buddie &Contact List"))->trigger();
        QCOMPARE(dialogs.Texts(), QStringList{alice.client.dm->Text(19) + QStringLiteral(" bob ") +
                                              alice.client.dm->Text(20)});

        // No sends nothing: bob's message still arrives.
        TestClient bob(Port());
        QVERIFY(bob.LogInWithList(QStringLiteral("bob"), QStringLiteral("secret-bob")));
        const auto bobWrites = [&bob](const QString &text) {
            bob.Send(u"PrivMsg",
                     {QStringLiteral("alice"), QStringLiteral("bob"), text, QStringLiteral("msg3")});
        };
        // Alice's own message after a request shows that the server has handled it.
        const auto aliceWrites = [&](const QString &text) {
            window->SendMemo->setPlainText(text);
            window->SendButClick();
            return NextHtml(bob).contains(text);
        };
        dialogs.answers << false << true << true;
        window->FileAction(QStringLiteral("Add Buddy to &Block List"))->trigger();
        QVERIFY(aliceWrites(QStringLiteral("one")));
        bobWrites(QStringLiteral("still here"));
        QVERIFY(QTest::qWaitFor([&] { return LinesContaining(window, QStringLiteral("still here")) == 1; }));

        window->FileAction(QStringLiteral("Add Buddy to &Block List"))->trigger();
        QCOMPARE(dialogs.Texts().count(QStringLiteral("Are you sure you want to mute bob")), 2);
        QVERIFY(aliceWrites(QStringLiteral("two")));
        bobWrites(QStringLiteral("muted"));
        const std::optional<WireMessage> refused = bob.Next(u"RNotPrivateMsg");
        QVERIFY(refused);
        QCOMPARE(refused->Field(1), QStringLiteral("alice"));

        window->FileAction(QStringLiteral("Remove Buddy from Block List"))->trigger();
        QVERIFY(dialogs.Texts().contains(u"Are you sure you want to remove bob"));
        QVERIFY(aliceWrites(QStringLiteral("three")));
        bobWrites(QStringLiteral("back again"));
        QVERIFY(QTest::qWaitFor([&] { return LinesContaining(window, QStringLiteral("back again")) == 1; }));
        QCOMPARE(LinesContaining(window, QStringLiteral("muted")), 0);
    }
};

QTEST_MAIN(TestConversationWindow)
#include "tst_conversationwindow.moc"
