/*
 * Drives a room's text-chat component end to end against a real server process. The server, its
 * accounts, the room and a scripted member "bob" are set up once for the whole run. Each test then
 * builds a fresh logged-in client for "ann" with the chat component in a shown window, and
 * destroys it afterwards. Outgoing messages are checked as bob receives them, and incoming ones as
 * the pane renders them. Dispatcher rows registered by the fixture feed server messages straight
 * into the component.
 */
#include "ColorDropDown.h"
#include "Dispatcher.h"
#include "FileHelpers.h"
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "RoomChatPane.h"
#include "RoomComposer.h"
#include "RoomMessageRules.h"
#include "RoomTextChat.h"
#include "TComClient.h"
#include "TDM.h"
#include "WireMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString Category = QStringLiteral("Public");
const QString Room = QStringLiteral("Lobby");
// The login name of the client under test; it is also matched against field 2 of relayed ChatMsg
// lines to pick out ann's own messages.
const QString Own = QStringLiteral("ann");

// A member of room "Lobby" on the real server, as a scripted client; it keeps every
// message the server sends it.
std::unique_ptr<TestClient> JoinedMember(quint16 port, const QString &name)
{
    // Passwords follow the "secret-" plus name pattern that initTestCase uses when it creates the
    // accounts, so both sides must change together.
    auto member = std::make_unique<TestClient>(port);
    if (!member->LogInWithList(name, QStringLiteral("secret-") + name))
        return nullptr;
    // The fields mirror the JoinRoom request the client under test sends in ChatClient::Start,
    // with the member's own name in front.
    member->Send(u"JoinRoom", {name, Category, Room, QString(), QStringLiteral("0"), QString()});
    // A null return on a failed login or a missing RJoinRoom lets the caller's QVERIFY fail
    // instead of using a half-joined member.
    if (!member->Next(u"RJoinRoom"))
        return nullptr;
    return member;
}

// The whole client logged in as "ann", in room "Lobby" of the real server, with a
// window holding the room's text chat. The room window's rows of the dispatcher are a
// later step's: here ChatMsg and TechMsg1 go straight to the component.
struct ChatClient
{
    std::unique_ptr<Client> client;
    std::unique_ptr<QWidget> window;
    RoomTextChat *chat = nullptr;
    TestClient *bob = nullptr;
    // Read through the callback set in MakeChat each time the component asks, so a test can flip
    // it between two sends.
    bool roomRestricted = false;
    // Set by the RJoinRoom row; Start waits on it before reporting success.
    bool joined = false;

    // The order matters: rows are registered before the window exists and before the join is sent,
    // so no ChatMsg or RJoinRoom can slip past. Returns false on any timeout: link, login, window
    // exposure or join.
    bool Start(quint16 port, TestClient &other)
    {
        bob = &other;
        client = std::make_unique<Client>(port);
        if (!client->WaitLinkUp())
            return false;
        client->Login(Own, QStringLiteral("secret-ann"));
        if (!client->WaitLoggedIn())
            return false;
        Dispatcher &rows = client->dm->Commands();
        rows.Register(QStringLiteral("ChatMsg"), [this](const WireMessage &message) {
            // chat is null until MakeChat runs below, and the server may already be sending; the
            // null check drops such early lines. Fields 2 to 4 go to the component as they are.
            if (message.Field(1) == Room && chat)
                chat->ShowChatMessage(message.Field(2), message.Field(3), message.Field(4));
            return Dispatcher::Flow::Next;
        });
        rows.Register(QStringLiteral("TechMsg1"), [this](const WireMessage &message) {
            if (chat)
                chat->ShowTechNotice(message.Field(1));
            return Dispatcher::Flow::Next;
        });
        rows.Register(QStringLiteral("RJoinRoom"), [this](const WireMessage &message) {
            // The OR keeps the flag set once the Lobby join is seen, so a later RJoinRoom for
            // another room cannot clear it.
            joined = joined || message.Field(1) == Room;
            return Dispatcher::Flow::Next;
        });
        window = std::make_unique<QWidget>();
        window->resize(500, 400);
        auto *layout = new QVBoxLayout(window.get());
        chat = MakeChat(window.get());
        layout->addWidget(chat);
        window->show();
        // Composing settings are loaded from the ini file before ResetComposing, so the reset
        // starts from the saved font, size and colour.
        chat->LoadComposingSettings();
        chat->ResetComposing();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // The join is requested only after the window is exposed, so the first relayed lines
        // already have a visible pane to land in.
        client->dm->SendRequest(u"JoinRoom", {Own, Category, Room, QString(), QStringLiteral("0"), QString()});
        return QTest::qWaitFor([this] { return joined; });
    }

    RoomTextChat *MakeChat(QWidget *parent)
    {
        auto *made = new RoomTextChat(*client->dm, *client->res, client->dialogs, client->shell, parent);
        made->SetRoom(Room);
        // Captures this rather than the current value, so each call returns whatever the test has
        // set in roomRestricted.
        made->SetTextRestrictedInRoom([this] { return roomRestricted; });
        return made;
    }

    QTextEdit *Input() const { return chat->Composer->SendMemo; }

    // The HTML of ann's next message as another member of the room receives it.
    QString NextSentHtml()
    {
        // Skips bob's own echoes, other rooms' lines and other message kinds until ann's next line
        // for Lobby turns up. bob lives for the whole run, so anything left unread by an earlier
        // test is met here first.
        while (const std::optional<WireMessage> relayed = bob->Next(u"ChatMsg")) {
            if (relayed->Field(1) == Room && relayed->Field(2) == Own)
                return relayed->Field(3);
        }
        // A readable sentinel instead of an empty string, so a failing QCOMPARE shows that nothing
        // arrived rather than an empty message.
        return QStringLiteral("(no ChatMsg)");
    }

    // Another member sends a message (and maybe a picture) to the room.
    void SendAsBob(const QString &html, const QString &picture = QString())
    {
        // A picture, when given, travels as a fourth field after room, sender and HTML; an empty
        // picture sends only three.
        QStringList fields{Room, QStringLiteral("bob"), html};
        if (!picture.isEmpty())
            fields << picture;
        bob->Send(u"ChatMsg", fields);
    }

    // Waits for at least count lines, not exactly count, so later arrivals do not make it fail.
    bool WaitLines(int count) { return QTest::qWaitFor([&] { return chat->LineCount() >= count; }); }
    // Pane lines are joined by CR LF in PaneHtml, so the last element is the newest line.
    QString LastLine() const { return chat->PaneHtml().split(QStringLiteral("\r\n")).last(); }
};

QString OwnPrefix()
{
    return QStringLiteral("<b><font size=2 color=green>ann: </font></b>");
}

// The name part a client puts in front of its outgoing HTML. OwnPrefix is what the pane shows in
// its place for ann's own line.
QString NamePart()
{
    return QStringLiteral("<font size=\"3\" color=\"#000000\"><b>ann: </b></font>");
}

// A 1 x 1 GIF whose colour table holds the wire's marker bytes 0x9A and 0x9C.
QByteArray MarkerGif(char shade)
{
    // Built byte by byte so the file's content is known exactly; pictureRoundTripsIntoDataTemp
    // compares the saved file with this array.
    QByteArray gif("GIF89a", 6);
    gif += QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7);
    gif += QByteArray("\x9A\x9C", 2) + shade;   // colour 0
    gif += QByteArray("\x9C\x9A\x9C", 3);       // colour 1
    gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
    return gif;
}

// Matches the action text exactly, ampersand mnemonics included, and returns null when there is no
// such entry.
QAction *MenuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestRoomTextChat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // One server serves every test; only ann's client is rebuilt per test.
        m_server = std::make_unique<ServerProcess>();
        for (const QString &name : {Own, QStringLiteral("bob")})
            QVERIFY(m_server->AddAccount(name, QStringLiteral("secret-") + name));
        for (const QStringList &command :
             {QStringList{QStringLiteral("category"), QStringLiteral("add"), Category},
              QStringList{QStringLiteral("subcategory"), QStringLiteral("add"), Category, QStringLiteral("General")},
              QStringList{QStringLiteral("room"), QStringLiteral("add"), Room, QStringLiteral("--subcategory"),
                          QStringLiteral("General")}}) {
            const ServerProcess::Result result = m_server->Admin(command);
            // The joined command line is the failure message, so a failed admin step names itself.
            QVERIFY2(result.ExitCode == 0, qPrintable(command.join(u' ')));
        }
        // The rate of room messages is not what these tests are about.
        m_server->SetSetting(QStringLiteral("rooms/messages_per_second"), 1000);
        m_server->SetSetting(QStringLiteral("rooms/message_burst"), 1000);
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
        // bob is joined once and shared by every test, so each test reads its messages through
        // NextSentHtml in turn.
        m_bob = JoinedMember(m_server->TextPort(), QStringLiteral("bob"));
        QVERIFY(m_bob);
    }

    void init()
    {
        // A new client, window and component per test keeps composing state and pane lines from
        // leaking between tests.
        m_client = std::make_unique<ChatClient>();
        QVERIFY(m_client->Start(m_server->TextPort(), *m_bob));
    }

    // Destroying the client also destroys the window and the component it owns.
    void cleanup() { m_client.reset(); }

    // A message typed with bold and italic on leaves as the room's message HTML and
    // comes back into the pane, from the server's copy, behind the own name in green.
    void composedMessageArrivesAsTheRoomsHtml()
    {
        ChatClient &c = *m_client;
        // Each click toggles a style on the input line; the check below shows both end up on.
        QTest::mouseClick(c.chat->Composer->BBut, Qt::LeftButton);
        QTest::mouseClick(c.chat->Composer->IBut, Qt::LeftButton);
        c.chat->Composer->StyleBox->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is raised by hand to
        // reach the composer's handler.
        Q_EMIT c.chat->Composer->StyleBox->activated(0); // "Tahoma", as the user picks it
        MenuAction(c.chat->Composer->ColorButton->Palette(), QStringLiteral("#FF0000"))->trigger();
        QVERIFY(c.Input()->font().bold() && c.Input()->font().italic());
        QCOMPARE(c.Input()->palette().color(QPalette::Text), QColor(Qt::red));

        QTest::keyClicks(c.Input(), QStringLiteral("hello <world>"));
        QTest::keyClick(c.Input(), Qt::Key_Return);
        // Return does not send at once: it arms SendTimer, and calling SendTimerTimer directly
        // does the send without waiting for it.
        QVERIFY(c.chat->SendTimer->isActive());
        c.chat->SendTimerTimer();
        QVERIFY(c.Input()->toPlainText().isEmpty());

        // The angle-bracketed text typed above is expected to arrive with its brackets gone, not
        // escaped, inside the bold, italic and font wrapping.
        const QString body =
            QStringLiteral("<b><i><font face=\"Tahoma\" size=\"2\" color=\"#FF0000\">hello world</font></i></b>");
        QCOMPARE(c.NextSentHtml(), NamePart() + body);
        // The own line is the server's copy: the name part cut off, the own prefix put on.
        QVERIFY(c.WaitLines(1));
        QCOMPARE(c.LastLine(), OwnPrefix() + body + QStringLiteral("<br> "));
        QCOMPARE(c.chat->PlainText().trimmed(), QStringLiteral("ann: hello world"));

        c.SendAsBob(QStringLiteral("<font size=\"3\" color=\"#000000\"><b>bob: </b></font>hi :)"));
        QVERIFY(c.WaitLines(2));
        // bob's name is shown in blue where ann's is green, and the ":)" is expected to become an
        // image with an http source.
        QVERIFY(c.LastLine().startsWith(QStringLiteral("<b><font size=2 color=blue>bob: </font></b>hi <img src=\"http://")));
    }

    void longWordIsBrokenAndArrivesAsBreaks()
    {
        ChatClient &c = *m_client;
        // A 120-character word with no spaces: 49 a, 48 b and 23 c, so each expected break falls
        // where the letter changes.
        const QString word = QString(49, u'a') + QString(48, u'b') + QString(23, u'c');
        c.Input()->setPlainText(word);
        // Alt+S sends straight away without SendTimer, so the relayed HTML can be read at once.
        QTest::keyClick(c.Input(), Qt::Key_S, Qt::AltModifier);
        const QString html = c.NextSentHtml();
        QVERIFY2(html.contains(QString(49, u'a') + QStringLiteral("<br>") + QString(48, u'b') + QStringLiteral("<br>") +
                               QString(23, u'c') + QStringLiteral("</font>")),
                 qPrintable(html));
        QVERIFY(c.WaitLines(1));
        // The breaks travel as <br> and come back into the pane as line breaks in the plain text.
        QCOMPARE(c.chat->PlainText().trimmed(),
                 QStringLiteral("ann: ") + QString(49, u'a') + u'\n' + QString(48, u'b') + u'\n' + QString(23, u'c'));
    }

    // Enter sends the line without the break it typed; Ctrl+Enter goes on composing on
    // a new line, and that break travels as <br>.
    void enterSendsCtrlEnterKeepsComposing()
    {
        ChatClient &c = *m_client;
        QTest::keyClicks(c.Input(), QStringLiteral("first"));
        // Ctrl+Return only inserts a line break and must not arm the send timer.
        QTest::keyClick(c.Input(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!c.chat->SendTimer->isActive());
        QTest::keyClicks(c.Input(), QStringLiteral("second"));
        QCOMPARE(c.Input()->toPlainText(), QStringLiteral("first\nsecond"));
        QTest::keyClick(c.Input(), Qt::Key_Enter);
        // Key_Enter from the keypad sends just as Return does, through the same timer.
        c.chat->SendTimerTimer();
        QVERIFY(c.NextSentHtml().endsWith(QStringLiteral("\">first<br>second</font>")));
        QVERIFY(c.Input()->toPlainText().isEmpty());

        // Enter on an empty line sends nothing: the next message is the next typed one.
        QTest::keyClick(c.Input(), Qt::Key_Return);
        c.chat->SendTimerTimer();
        // Clears whatever the empty-line Enter may have left, so the next message holds only
        // "third".
        c.Input()->clear();
        QTest::keyClicks(c.Input(), QStringLiteral("third"));
        QTest::keyClick(c.Input(), Qt::Key_Return);
        c.chat->SendTimerTimer();
        // Had the empty Enter sent a line, it would be the next ann message read here, and the
        // check would fail.
        QVERIFY(c.NextSentHtml().endsWith(QStringLiteral("\">third</font>")));
    }

    void restrictedTextSendsNothing_data()
    {
        QTest::addColumn<bool>("inRoom");
        QTest::addColumn<bool>("siteWide");
        QTest::newRow("restricted in the room") << true << false;
        QTest::newRow("restricted on the site") << false << true;
    }

    void restrictedTextSendsNothing()
    {
        QFETCH(bool, inRoom);
        QFETCH(bool, siteWide);
        ChatClient &c = *m_client;
        // Both sources of restriction are read per send: the room's through the MakeChat callback,
        // the site's through the dispatcher's Restrictions.
        c.roomRestricted = inRoom;
        c.client->dm->Restrictions.textBarred = siteWide;
        c.Input()->setPlainText(QStringLiteral("barred"));
        c.chat->SendButClick();
        c.roomRestricted = false;
        c.client->dm->Restrictions.textBarred = false;
        c.Input()->setPlainText(QStringLiteral("free"));
        c.chat->SendButClick();
        // NextSentHtml returns ann's first relayed line, so finding "free" proves the barred text
        // never reached the server.
        QVERIFY(c.NextSentHtml().endsWith(QStringLiteral("\">free</font>")));
    }

    // A picture crosses the link with its marker bytes escaped, is saved byte for byte
    // under Data/Temp (two in the same second in two files) and the pane shows it.
    void pictureRoundTripsIntoDataTemp()
    {
        ChatClient &c = *m_client;
        const QString temp = c.client->folder + QStringLiteral("Data/Temp/");
        // The two pictures differ only in their last colour byte, so the saved files differ and
        // can be told apart.
        const QList<QByteArray> gifs = {MarkerGif('\x9A'), MarkerGif('\x10')};
        for (const QByteArray &gif : gifs)
            c.SendAsBob(QStringLiteral("<font size=\"3\"><b>bob: </b></font>look"), RoomMessageRules::PictureText(gif));
        QVERIFY(c.WaitLines(2));

        // The pane holds only bob's two lines in this test, so index n is the n-th picture sent.
        const QStringList lines = c.chat->PaneHtml().split(QStringLiteral("\r\n"));
        for (int n = 0; n < 2; ++n) {
            const QString &line = lines.at(n);
            const QString start = QStringLiteral("<b><font size=2 color=blue>bob: </font></b>look<img src=\"");
            QVERIFY2(line.startsWith(start) && line.endsWith(QStringLiteral("\"><br> ")), qPrintable(line));
            // The image source is what lies between the fixed start and the fixed line ending.
            const QUrl source(line.mid(start.size()).chopped(QStringLiteral("\"><br> ").size()));
            QVERIFY(source.isLocalFile());
            // Both sides carry a trailing slash, so the directory of the saved file must equal
            // Data/Temp itself.
            QCOMPARE(QFileInfo(source.toLocalFile()).absolutePath() + u'/', QFileInfo(temp).absoluteFilePath());
            QFile saved(source.toLocalFile());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), gifs.at(n));

            // Reads back the image the pane's document holds under that source URL, which is what
            // the user sees.
            const QImage shown = c.chat->ChMemo->document()->resource(QTextDocument::ImageResource, source).value<QImage>();
            QCOMPARE(shown.size(), QSize(1, 1));
            // The pixel must carry the shade passed to MarkerGif as its third component, so the
            // escaped marker bytes came through unchanged.
            QCOMPARE(QColor(shown.pixel(0, 0)), QColor(0x9A, 0x9C, n == 0 ? 0x9A : 0x10));
        }
        // Exactly two files: the second picture did not overwrite the first.
        QCOMPARE(QDir(temp).entryList(QDir::Files).size(), 2);
    }

    // A "file:///" picture is looked for by its name in Data/Temp alone: a source that
    // names a file elsewhere shows nothing of it.
    void filePicturesComeOnlyFromDataTemp()
    {
        ChatClient &c = *m_client;
        // The folder may not exist yet, and QImage::save does not create directories.
        QDir().mkpath(c.client->folder + QStringLiteral("Data/Temp"));
        QImage red(2, 2, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(c.client->folder + QStringLiteral("outside.bmp")));
        QVERIFY(red.save(c.client->folder + QStringLiteral("Data/Temp/inside.bmp")));
        const QUrl outside = QUrl::fromLocalFile(c.client->folder + QStringLiteral("outside.bmp"));
        // Names a folder that does not exist; only its file name, inside.bmp, matches a file saved
        // in Data/Temp above.
        const QUrl inside(QStringLiteral("file:///elsewhere/inside.bmp"));
        c.SendAsBob(QStringLiteral("</font><img src=\"") + outside.toString() + QStringLiteral("\"><img src=\"") +
                    inside.toString() + QStringLiteral("\">"));
        QVERIFY(c.WaitLines(1));
        QTextDocument *pane = c.chat->ChMemo->document();
        // A real file outside Data/Temp is not loaded: its image is anything but the 2 x 2
        // picture.
        QVERIFY(pane->resource(QTextDocument::ImageResource, outside).value<QImage>().size() != QSize(2, 2));
        // Resolved by file name alone inside Data/Temp, so the 2 x 2 red picture is shown.
        QCOMPARE(pane->resource(QTextDocument::ImageResource, inside).value<QImage>().size(), QSize(2, 2));
        // Neither is fetched from anywhere.
        QVERIFY(c.chat->ChMemo->ChMemoSrcTable.IsEmpty());
    }

    void settingsSurviveANewComponent_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<int>("shownIndex");
        // Columns: the index passed to StyleBoxChange (-1 means none), the name expected in the
        // ini file, and the box index the new component shows.
        QTest::newRow("Times New Roman") << 1 << QStringLiteral("Times New Roman") << 1;
        QTest::newRow("Tahoma") << 0 << QStringLiteral("Tahoma") << 0;
        QTest::newRow("another name shows Arial") << -1 << QStringLiteral("Verdana") << 2;
    }

    void settingsSurviveANewComponent()
    {
        QFETCH(int, style);
        QFETCH(QString, savedName);
        QFETCH(int, shownIndex);
        ChatClient &c = *m_client;
        RoomComposer *composer = c.chat->Composer;
        // For -1 the font name is written into the ini file by hand instead of through the
        // composer.
        if (style >= 0)
            composer->StyleBoxChange(style);
        else
            QSettings(c.client->folder + QStringLiteral("Data/settings.ini"), QSettings::IniFormat)
                .setValue(QStringLiteral("Software/Parlomex/FontName"), savedName);
        // Index 3 is expected to read back below as the size text "4" and a 14-point input font.
        composer->SizeBox->setCurrentIndex(3);
        // The button and the composer are both given the colour, just as picking it would. The ini
        // value below is 0x563412 because the stored integer holds red in its lowest byte: 0x12
        // red, 0x34 green, 0x56 blue.
        composer->ColorButton->SetColour(QColor(0x12, 0x34, 0x56));
        composer->ColourChanged(QColor(0x12, 0x34, 0x56));
        if (style >= 0)
            c.chat->SaveComposingSettings();
        else {
            // The name was stored by another window; this one keeps size and colour.
            QSettings ini(c.client->folder + QStringLiteral("Data/settings.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Software/Parlomex/FontSize"), 3);
            ini.setValue(QStringLiteral("Software/Parlomex/FontColor"), 0x563412);
        }
        {
            QSettings ini(c.client->folder + QStringLiteral("Data/settings.ini"), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("Software/Parlomex/FontName")).toString(), savedName);
            QCOMPARE(ini.value(QStringLiteral("Software/Parlomex/FontSize")).toInt(), 3);
            QCOMPARE(ini.value(QStringLiteral("Software/Parlomex/FontColor")).toInt(), 0x563412); // red low
        }

        // A second component on the same window reads the saved settings fresh, as a newly opened
        // room window would.
        RoomTextChat *next = c.MakeChat(c.window.get());
        next->LoadComposingSettings();
        QCOMPARE(next->Composer->StyleBox->currentIndex(), shownIndex);
        QCOMPARE(next->Composer->SizeBox->currentText(), QStringLiteral("4"));
        QCOMPARE(next->Composer->SendMemo->font().pointSize(), 14);
        QCOMPARE(next->Composer->SendMemo->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
        next->Composer->SendMemo->setPlainText(QStringLiteral("again"));
        next->SendButClick();
        // The sent face is the saved name even when the box shows another entry, as in the Verdana
        // row.
        QCOMPARE(c.NextSentHtml(), NamePart() + QStringLiteral("<font face=\"") + savedName +
                                       QStringLiteral("\" size=\"4\" color=\"#123456\">again</font>"));
    }

    void theThousandAndFirstLinePushesOutTheFirst()
    {
        ChatClient &c = *m_client;
        // 1001 lines against a pane that keeps 1000, so exactly one line must be dropped, the
        // oldest.
        for (int n = 1; n <= 1001; ++n)
            c.chat->AddChatLine(QStringLiteral("line ") + QString::number(n));
        QCOMPARE(c.chat->LineCount(), 1000);
        const QStringList shown = c.chat->PlainText().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(shown.first(), QStringLiteral("line 2"));
        QCOMPARE(shown.last(), QStringLiteral("line 1001"));
        QCOMPARE(shown.size(), 1000);
    }

    void saveRoomTextWritesThePlainText()
    {
        ChatClient &c = *m_client;
        // The smiley is expected to be turned into an image; in the saved plain text it becomes an
        // object replacement character.
        c.chat->AddChatLine(QStringLiteral("<b>one</b> :)"));
        c.chat->ShowTechNotice(QStringLiteral("two"));
        const QString path = c.client->folder + QStringLiteral("room.txt");
        // Queues the path the test save dialog will answer with on the next request.
        c.client->dialogs.fileNames << path;
        QTest::mouseClick(c.chat->Composer->SaveTextBut, Qt::LeftButton);
        const std::optional<QStringList> lines = ReadTextLines(path);
        QVERIFY(lines);
        QCOMPARE(lines->join(u'\n'), c.chat->PlainText());
        // Bold tags are gone in plain text, and the image sits in the text as U+FFFC.
        QVERIFY(lines->contains(QStringLiteral("one ") + QChar(QChar::ObjectReplacementCharacter)));
        QVERIFY(lines->join(u'\n').contains(QStringLiteral("two")));

        // Cancelled: nothing written, nothing said.
        QFile::remove(path);
        QTest::mouseClick(c.chat->Composer->SaveTextBut, Qt::LeftButton);
        QVERIFY(!QFile::exists(path));
        // Only one file name was queued, so the second click is expected to act as cancelled; the
        // count of 2 shows both clicks still opened a dialog.
        QCOMPARE(c.client->dialogs.shown.size(), 2);
    }

    void keysAndMenus()
    {
        ChatClient &c = *m_client;
        // EscapePressed is a signal of the component, counted here when Escape is pressed in the
        // input line.
        QSignalSpy escape(c.chat, &RoomTextChat::EscapePressed);
        c.chat->AddChatLine(QStringLiteral("copy me"));

        // Typing in the pane goes to the input line.
        c.chat->ChMemo->setFocus();
        // The key is typed into the pane; the component is expected to move the focus and the
        // typed "h" to the input line.
        QTest::keyClicks(c.chat->ChMemo, QStringLiteral("h"));
        QCOMPARE(QApplication::focusWidget(), c.Input());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("i"));
        QCOMPARE(c.Input()->toPlainText(), QStringLiteral("hi"));

        // Ctrl+C copies the pane's selection, whichever control has the focus.
        c.chat->ChMemo->selectAll();
        QApplication::clipboard()->clear();
        // The focus is on the input line, yet Ctrl+C copies the pane's selection.
        QTest::keyClick(c.Input(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().trimmed(), QStringLiteral("copy me"));
        QApplication::clipboard()->clear();
        // Ctrl+Insert is expected to copy just as Ctrl+C does.
        QTest::keyClick(c.Input(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().trimmed(), QStringLiteral("copy me"));

        QTest::keyClick(c.Input(), Qt::Key_Escape);
        QCOMPARE(escape.count(), 1);

        // The input line's menu.
        QStringList inputEntries;
        for (QAction *action : c.chat->Composer->SendMenu->actions())
            inputEntries << action->text();
        // The order and texts of the entries are part of the check, mnemonic ampersands included.
        QCOMPARE(inputEntries, (QStringList{QStringLiteral("Cut"), QStringLiteral("C&opy"), QStringLiteral("Paste"),
                                            QStringLiteral("Select All")}));
        // Select All then Cut empties the input and leaves its text, "hi", on the clipboard.
        MenuAction(c.chat->Composer->SendMenu, QStringLiteral("Select All"))->trigger();
        MenuAction(c.chat->Composer->SendMenu, QStringLiteral("Cut"))->trigger();
        QVERIFY(c.Input()->toPlainText().isEmpty());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hi"));

        // The pane's menu: copy, select all, clear.
        QApplication::clipboard()->clear();
        // The pane's menu uses other texts than the input line's menu, so the lookups must match
        // them exactly.
        MenuAction(c.chat->ChatMenu, QStringLiteral("Select &All"))->trigger();
        MenuAction(c.chat->ChatMenu, QStringLiteral("Copy"))->trigger();
        QCOMPARE(QApplication::clipboard()->text().trimmed(), QStringLiteral("copy me"));
        // Clearing empties the pane and resets LineCount, not only the shown text.
        MenuAction(c.chat->ChatMenu, QStringLiteral("&Clear My Text Chat"))->trigger();
        QCOMPARE(c.chat->LineCount(), 0);
        QVERIFY(c.chat->PlainText().trimmed().isEmpty());
    }

    // Links in the pane open through the shell, and only web, FTP and mail links.
    void linksOpenThroughTheShell()
    {
        ChatClient &c = *m_client;
        // The signal is raised by hand as a click in the pane would raise it; one web link and one
        // file link are offered.
        Q_EMIT c.chat->ChMemo->anchorClicked(QUrl(QStringLiteral("http://example.org/a")));
        Q_EMIT c.chat->ChMemo->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        // Only the web link reaches the shell, and the file link is dropped without being
        // recorded.
        QCOMPARE(c.client->shell.opened, (QList<QUrl>{QUrl(QStringLiteral("http://example.org/a"))}));
    }

    // A foreign message to a minimised window flashes it until it is looked at again;
    // the own copy does not.
    void foreignMessagesFlashAMinimisedWindow()
    {
        ChatClient &c = *m_client;
        // Waits until the window manager has really minimised the window, since flashing depends
        // on that state.
        c.window->showMinimized();
        QVERIFY(QTest::qWaitFor([&] { return c.window->isMinimized(); }));
        c.Input()->setPlainText(QStringLiteral("mine"));
        c.chat->SendButClick();
        QVERIFY(c.WaitLines(1));
        // The own copy coming back from the server must not start flashing.
        QVERIFY(!c.chat->FlashTimer->isActive());
        c.SendAsBob(QStringLiteral("</font>yours"));
        QVERIFY(c.WaitLines(2));
        // bob's line arriving at the minimised window starts the flash timer.
        QVERIFY(c.chat->FlashTimer->isActive());
        // One tick of the flash is run by hand; it must not stop the timer by itself.
        c.chat->FlashTimerTimer();
        c.chat->SendButClick(); // sending stops it
        QVERIFY(!c.chat->FlashTimer->isActive());
    }

private:
    std::unique_ptr<ServerProcess> m_server;
    // Joined once in initTestCase and handed to each test's ChatClient by reference.
    std::unique_ptr<TestClient> m_bob;
    // Rebuilt in init and released in cleanup, so every test starts from a fresh client.
    std::unique_ptr<ChatClient> m_client;
};

QTEST_MAIN(TestRoomTextChat)
#include "tst_roomtextchat.moc"
