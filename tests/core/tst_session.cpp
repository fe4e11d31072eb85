/*
 * Exercises the client's TDM session against a real server started through ServerProcess, a
 * LoopbackPeer, or a closed port. The window, dialogs and shell are recording objects whose fields
 * the tests read back. Client builds a seeded program folder, the module and its resource form,
 * then starts the session. Tests bring the link up by calling ServerTimerTick as the main window's
 * timer would, and log in through SubmitFreshLogin. They inject server messages by sealing wire
 * text and passing it to MainClientRead. DecodeFrames reads back what the client wrote. Each test
 * starts its own server, and cleanup destroys it.
 */
#include "DataTables.h"
#include "Dialogs.h"
#include "Dispatcher.h"
#include "LocalTable.h"
#include "LoginRequest.h"
#include "LoopbackPeer.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "PythonServer.h"
#include "RecordingMainWindow.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "ServerProcess.h"
#include "ServerTimer.h"
#include "SystemFacts.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TestClient.h"
#include "TrayIcon.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSettings>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The client's data module with its resource window and recording seams, on a program
// folder of its own, pointed at a server port.
struct Client
{
    // Declared first, so it is destroyed last, after the module and the password store that use
    // files in it.
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TResForm> resources;
    std::unique_ptr<PasswordStore> passwords;
    RecordingMainWindow window;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    // Counts calls of the termination callback given to StartSession; tests expect 1 when the
    // server makes the program end.
    int terminated = 0;

    // `prepare` writes files into the program folder before the data module reads it.
    explicit Client(quint16 port, const std::function<void(const QString &)> &prepare = {})
    {
        // The trailing slash matters, because names such as LocalFile::Options are appended to
        // folder directly.
        folder = dir.path() + QLatin1Char('/');
        // Seeding comes first, so files written by prepare replace the seeded defaults.
        PrepareProgramFolder(folder);
        if (prepare)
            prepare(folder);
        // The server host is always loopback; only the port differs between tests.
        dm = std::make_unique<TDM>(folder, ServerAddress{QStringLiteral("127.0.0.1"), port});
        resources = std::make_unique<TResForm>(*dm);
        passwords = std::make_unique<PasswordStore>(folder, PasswordStore::Backend::File);
        // The termination callback only counts, so a session that ends the program leaves the test
        // process running.
        dm->StartSession(
            {resources.get(), &window, &dialogs, &shell, passwords.get(), [this] { ++terminated; }, {}});
    }

    // The main window's server timer, ticking until the link is up.
    bool Connect()
    {
        // Each tick is a fresh connect attempt; ServerTimerTick returns true once the link is up,
        // repeated for up to 10 seconds.
        return QTest::qWaitFor([&] { return ServerTimerTick(*dm); }, 10000);
    }

    LoginSubmission LogIn(const QString &name, const QString &password)
    {
        // Returns Sent when the request went out, or a local refusal such as EmptyName,
        // ShortPassword or LinkDown.
        return SubmitFreshLogin(*dm, window, dialogs, name, password, true, SystemFacts{});
    }

    bool WaitLoggedIn()
    {
        // Both the flag and the server-given user id must be set before the login counts as
        // finished.
        return QTest::qWaitFor([&] { return dm->LoggedIn && !dm->OwnUserId.isEmpty(); }, 10000);
    }

    // What the main window's OthersOnline tick asks for.
    void AskForContacts()
    {
        dm->SendRequest(u"GetAllOnLine", {dm->OwnName});
        dm->SendRequest(u"GetCList", {dm->OwnName});
    }

    void Feed(const QList<QPair<QString, QStringList>> &messages)
    {
        QByteArray text;
        for (const auto &m : messages)
            text += BuildWireMessage(m.first, m.second);
        // All messages go into one sealed envelope read as if it came from the socket, so they are
        // handled in order within one call.
        dm->MainClientRead(SealEnvelope(text));
    }

    QString OnlineStatus(const QString &name) const
    {
        const int row = dm->AUserTable.IndexOf(u"Name", name);
        // Looks only in AUserTable, the online table; a missing name gives the marker '(none)'.
        return row < 0 ? QStringLiteral("(none)") : dm->AUserTable.TextAt(row, u"Status");
    }
};

// The messages of every frame in bytes written by the client.
QList<WireMessage> DecodeFrames(QByteArray bytes)
{
    QList<WireMessage> messages;
    // Each frame has an 8-byte header whose last seven bytes give the body length in decimal; for
    // 0000042, a 42-byte body follows.
    while (bytes.size() >= 8) {
        const int length = bytes.mid(1, 7).toInt();
        // A body that fails to open becomes empty text, so that frame yields no messages but the
        // loop goes on.
        QByteArray text = OpenEnvelopes(bytes.mid(8, length)).value_or(QByteArray());
        bytes.remove(0, 8 + length);
        WireMessage m;
        while (NextWireMessage(text, m))
            messages << m;
    }
    return messages;
}

} // namespace

// Registering the enum lets it be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(LoginSubmission)

// The data module's session against the real parlomexd: connection, handshake and
// version, login and its refusals, contacts, keep-alive, a lost server, the server
// ending the program; and the mails against a real SMTP server.
class TestSession : public QObject
{
    Q_OBJECT

private:
    // Reset in cleanup, so each test and data row starts and stops its own server.
    std::unique_ptr<ServerProcess> m_server;

    // Settings go in before the accounts. Accounts alice and bob are created, with bob in alice's
    // contacts, before Start. The && chain stops at the first failure and returns false.
    bool StartServer(const QList<QPair<QString, QVariant>> &settings = {})
    {
        m_server = std::make_unique<ServerProcess>(QStringLiteral(PARLOMEXD_PATH));
        for (const auto &setting : settings)
            m_server->SetSetting(setting.first, setting.second);
        return m_server->AddAccount(QStringLiteral("alice"), QStringLiteral("secret1")) &&
               m_server->AddAccount(QStringLiteral("bob"), QStringLiteral("secret2")) &&
               m_server->AddContact(QStringLiteral("alice"), QStringLiteral("bob")) && m_server->Start();
    }

private Q_SLOTS:
    // QtTest calls this after every test function and data row, ending the server process.
    void cleanup() { m_server.reset(); }

    void handshakeAndVersion_data()
    {
        QTest::addColumn<QString>("expectedServerText"); // the client's setting
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("page");

        // An empty expectedServerText leaves the client's handshake setting as seeded.
        QTest::newRow("our server, our version") << ""
                                                 << "0.0.1.6"
                                                 << ""
                                                 << "";
        // This row's setting makes the handshake fail: one message box, no page, and the program
        // ends.
        QTest::newRow("not our server") << "$00000000"
                                        << "0.0.1.6"
                                        << "Invalid Client attempting to connect to parlomex server"
                                        << "";
        // The server announces a newer version, so the client ends after telling the user and
        // opening the download page.
        QTest::newRow("newer version") << ""
                                       << "0.0.1.7"
                                       << "New Parlomex messenger is available, kindly download it"
                                       << "http://127.0.0.1/DownloadParlomex.pmx";
    }

    void handshakeAndVersion()
    {
        QFETCH(QString, expectedServerText);
        QFETCH(QString, serverVersion);
        QFETCH(QString, message);
        QFETCH(QString, page);
        QVERIFY(StartServer({{"client/version", serverVersion}}));
        Client client(m_server->TextPort(), [&](const QString &folder) {
            if (expectedServerText.isEmpty())
                return;
            // Written before TDM is built, so the handshake check reads it from the start.
            QSettings ini(folder + LocalFile::Services, QSettings::IniFormat);
            ini.setValue("handshake/server_text", expectedServerText);
        });
        QVERIFY(client.Connect());
        QVERIFY(client.window.loginControlsEnabled);
        // The tray shows the on picture as soon as the link is up, before any login.
        QCOMPARE(client.dm->Tray()->Picture(), TResForm::Picture::OnImage);

        if (message.isEmpty()) {
            // A login answered shows that the answers before it were handled.
            QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
            QVERIFY(client.WaitLoggedIn());
            QCOMPARE(client.terminated, 0);
            QCOMPARE(client.dialogs.Texts(), QStringList());
        } else {
            // Each failing row ends the program exactly once, with its message as the only dialog.
            QVERIFY(QTest::qWaitFor([&] { return client.terminated > 0; }, 10000));
            QCOMPARE(client.terminated, 1);
            QCOMPARE(client.dialogs.Texts(), QStringList{message});
            QCOMPARE(client.shell.opened, page.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(page)});
        }
    }

    void loginInputRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<LoginSubmission>("result");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("empty name") << ""
                                    << "secret1" << true << LoginSubmission::EmptyName
                                    << QStringList{"Please enter your member name"};
        // 'abcd' counts as too short, while an empty password gets its own message under the same
        // ShortPassword result.
        QTest::newRow("four characters") << "alice"
                                         << "abcd" << true << LoginSubmission::ShortPassword
                                         << QStringList{"Password entered is to short!"};
        QTest::newRow("no password") << "alice"
                                     << "" << true << LoginSubmission::ShortPassword
                                     << QStringList{"Please enter your password"};
        // With no link, the result is LinkDown and no dialog appears at all.
        QTest::newRow("link down") << "alice"
                                   << "secret1" << false << LoginSubmission::LinkDown << QStringList{};
    }

    void loginInputRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, connected);
        QFETCH(LoginSubmission, result);
        QFETCH(QStringList, messages);
        QVERIFY(StartServer());
        // Nothing listens on ClosedPort, so in the link-down row the connection never comes up.
        Client client(connected ? m_server->TextPort() : ClosedPort());
        if (connected)
            QVERIFY(client.Connect());
        client.window.visible = false; // the wait window is up
        QCOMPARE(client.LogIn(name, password), result);
        QCOMPARE(client.dialogs.Texts(), messages);
        // Whatever went wrong, the user gets the window back.
        QVERIFY(client.window.visible);
        if (connected) {
            // Nothing was sent: the server saw no login attempt.
            TestClient probe(m_server->TextPort());
            QVERIFY(probe.LogIn("bob", "secret2"));
            QVERIFY(!m_server->Log().contains("login"));
        }
    }

    void loginRefusedByServer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("page");

        // An unknown name asks whether to register; yes opens the new-account page and no opens
        // nothing.
        QTest::newRow("unknown name, register")
            << "nobody"
            << "secret1" << true << true << "http://127.0.0.1/NewAccount.pmx";
        QTest::newRow("unknown name, no thanks") << "nobody"
                                                 << "secret1" << false << true << "";
        // A wrong password gets a plain information box with Text(14) and no question.
        QTest::newRow("wrong password") << "alice"
                                        << "wrong-password" << true << false << "";
    }

    void loginRefusedByServer()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, answerYes);
        QFETCH(bool, question);
        QFETCH(QString, page);
        QVERIFY(StartServer());
        Client client(m_server->TextPort());
        // One scripted answer for the question box, used only by the rows that ask.
        client.dialogs.answers = {answerYes};
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn(name, password), LoginSubmission::Sent);
        QVERIFY(QTest::qWaitFor([&] { return !client.dialogs.shown.isEmpty(); }, 10000));

        QCOMPARE(client.dialogs.shown.size(), 1);
        // The wait ended with the answer, before the box about it.
        QCOMPARE(client.window.loginWaitsEnded, 1);
        const ScriptedDialogs::Shown shown = client.dialogs.shown.first();
        QCOMPARE(shown.question, question);
        QCOMPARE(shown.kind, Dialogs::Kind::Information);
        const TDM &dm = *client.dm;
        // Guards against two empty strings comparing equal if the text table failed to load.
        QVERIFY(!dm.Text(14).isEmpty());
        // The question text joins two table entries with CR LF.
        QCOMPARE(shown.text, question ? dm.Text(100) + "\r\n" + dm.Text(101) : dm.Text(14));
        QCOMPARE(client.shell.opened, page.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(page)});
        QVERIFY(!dm.LoggedIn);
        QVERIFY(!client.window.contactPanel);
        QVERIFY(client.window.visible);
    }

    void loginAccepted()
    {
        QVERIFY(StartServer());
        // bob and alice are remembered here; passwords are remembered (opt.dat line 2).
        Client client(m_server->TextPort(), [](const QString &folder) {
            LocalTable accounts = MakeAccountTable();
            accounts.Open();
            accounts.AppendRecord({"bob", "", "1", "M", "30", ""});
            accounts.AppendRecord({"alice", "", "1", "F", "20", ""});
            QVERIFY(SaveAccountTable(accounts, folder + LocalFile::Users));
            QFile opt(folder + LocalFile::Options);
            QVERIFY(opt.open(QIODevice::WriteOnly));
            opt.write("1\r\n1\r\n");
        });
        // The options file written above is read at construction, before any connection.
        QCOMPARE(client.dm->SavePassword, 1);
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());

        const TDM &dm = *client.dm;
        const RecordingMainWindow &window = client.window;
        // 1: the session state
        QCOMPARE(dm.OwnName, QString("alice"));
        QCOMPARE(dm.OwnPassword, QString("secret1"));
        QCOMPARE(dm.AccountLevel, QString("0"));
        QCOMPARE(dm.VoicePort, m_server->VoicePort());
        QCOMPARE(dm.VideoPort, m_server->VideoPort());
        QVERIFY(dm.LoginDone);
        // 2, 3: the contact panel and the presence sent again
        QVERIFY(window.contactPanel);
        QCOMPARE(window.panelName, QString("alice"));
        QCOMPARE(window.panelLevel, QString("0"));
        QVERIFY(!window.supportPanel);
        QCOMPARE(window.presenceResent, 1);
        // 4: the own row
        QCOMPARE(window.tree.online, QStringList{"alice"});
        QVERIFY(dm.AUserTable.IndexOf(u"Name", "alice") >= 0);
        // 5: the blocked-users caption; no "OK" row for a remembered account
        QCOMPARE(dm.BlockedListCaption, QString("Blocked Users"));
        // A remembered account needs no extra OK row; compare newAccountGetsAnOkRow.
        QCOMPARE(dm.AccountTable.IndexOf(u"Name", "OK"), -1);
        // 6: the account's position in opt.dat
        QFile opt(client.folder + LocalFile::Options);
        QVERIFY(opt.open(QIODevice::ReadOnly));
        // The first line of opt.dat was 1 before login and is 2 after, alice's 1-based position
        // behind bob.
        QCOMPARE(QString::fromUtf8(opt.readAll()).split("\r\n").value(0), QString("2"));
        // 7: the file keeps no password, the store does
        LocalTable saved = MakeAccountTable();
        QVERIFY(LoadTableFile(saved, client.folder + LocalFile::Users));
        QCOMPARE(saved.RecordCount(), 2);
        QVERIFY(saved.Locate(u"Name", "alice"));
        QCOMPARE(saved.Text(u"Pass"), QString());
        // alice was stored with 'F' and now reads '0', so the login answer rewrote her record.
        QCOMPARE(saved.Text(u"Sex"), QString("0"));
        QFile users(client.folder + LocalFile::Users);
        QVERIFY(users.open(QIODevice::ReadOnly));
        // The raw bytes are checked too, since an empty Pass column alone would not rule out the
        // password elsewhere in the file.
        QVERIFY(!users.readAll().contains("secret1"));
        QString remembered;
        // The callback may run after Read returns, hence the wait.
        client.passwords->Read("alice", [&](const QString &password) { remembered = password; });
        QVERIFY(QTest::qWaitFor([&] { return !remembered.isEmpty(); }, 5000));
        QCOMPARE(remembered, QString("secret1"));
        // 8: the timers
        QCOMPARE(window.othersOnlineStarts, 1);
        QVERIFY(dm.CheckConnectTimer->isActive());
        QVERIFY(window.visible);
        // The own details
        QCOMPARE(dm.UserRights.rankName, QString("Basic"));
        QCOMPARE(window.nameCaption, QString("alice"));
        QCOMPARE(window.nameHint, QString("alice"));
        QCOMPARE(window.nameColour, QColor(Qt::black));
        QVERIFY(window.rankPictureSet);
        QCOMPARE(window.messagePage, QUrl("http://127.0.0.1/smsparlomexbyuidparlomexseen"));
        QCOMPARE(client.dialogs.Texts(), QStringList());
    }

    void newAccountGetsAnOkRow()
    {
        // An account not remembered here, passwords not remembered: the blocked-users
        // value goes into a row named "OK", and another remembered account stays.
        QVERIFY(StartServer());
        Client client(m_server->TextPort(), [](const QString &folder) {
            LocalTable accounts = MakeAccountTable();
            accounts.Open();
            accounts.AppendRecord({"carol", "", "1", "F", "20", ""});
            QVERIFY(SaveAccountTable(accounts, folder + LocalFile::Users));
            QFile opt(folder + LocalFile::Options);
            QVERIFY(opt.open(QIODevice::WriteOnly));
            opt.write("1\r\n0\r\n");
        });
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());
        const LocalTable &accounts = client.dm->AccountTable;
        // carol stays at row 0 and the new OK row is appended after her; alice gets no row of her
        // own.
        QCOMPARE(accounts.RecordCount(), 2);
        QCOMPARE(accounts.TextAt(0, u"Name"), QString("carol"));
        QCOMPARE(accounts.TextAt(1, u"Name"), QString("OK"));
        QCOMPARE(accounts.IndexOf(u"Name", "alice"), -1);
    }

    void contactsFollowTheServer()
    {
        QVERIFY(StartServer());
        Client client(m_server->TextPort());
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());
        const RecordingContactTree &tree = client.window.tree;

        // Contacts arrive only when asked, as the OthersOnline tick would ask; before bob logs in
        // he is offline.
        client.AskForContacts();
        QVERIFY(QTest::qWaitFor([&] { return tree.offline == QStringList{"bob"}; }, 10000));
        QCOMPARE(tree.online, QStringList{"alice"});

        TestClient bob(m_server->TextPort());
        QVERIFY(bob.LogIn("bob", "secret2"));
        // bob's login moves him online without another request, leaving the offline table empty.
        QVERIFY(QTest::qWaitFor([&] { return tree.online == QStringList({"alice", "bob"}); }, 10000));
        QCOMPARE(tree.offline, QStringList{});
        QVERIFY(client.dm->PUserTable.IsEmpty());

        // A status change updates the Status column of bob's online row.
        bob.Send(u"SET_STATUS", {"bob", "AWAY"});
        QVERIFY(QTest::qWaitFor([&] { return client.OnlineStatus("bob") == "AWAY"; }, 10000));

        // The message is appended to the shown name, so the tree reads bob[at lunch] yet still
        // holds two entries.
        bob.Send(u"changeMeMessage", {"bob", "[at lunch]", ""});
        QVERIFY(QTest::qWaitFor([&] { return tree.online.contains("bob[at lunch]"); }, 10000));
        QCOMPARE(tree.online.size(), 2);

        // Closing bob's link makes the server report him offline, and AUserTable keeps only alice.
        bob.Link.SetActive(false);
        QVERIFY(QTest::qWaitFor([&] { return tree.offline == QStringList{"bob"}; }, 10000));
        QCOMPARE(tree.online, QStringList{"alice"});
        QCOMPARE(client.dm->AUserTable.RecordCount(), 1);
        QVERIFY(tree.repaints > 0);
    }

    void contactEdges_data()
    {
        using Messages = QList<QPair<QString, QStringList>>;
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QStringList>("online");
        QTest::addColumn<QStringList>("offline");
        QTest::addColumn<QString>("statusBox");

        // bob with a numeric id 7 as the second field of CLOffLine.
        const QStringList bobOffline{"bob", "7"};
        // OnLine only moves names already in the offline group, so an unknown name adds nothing.
        QTest::newRow("OnLine for a name not offline")
            << Messages{{"OnLine", {"carl", "1"}}} << QStringList{} << QStringList{} << "";
        // The own name is not moved online by OnLine and stays in the offline group.
        QTest::newRow("OnLine for the own name") << Messages{{"CLOffLine", {"me", "1"}}, {"OnLine", {"me"}}}
                                                 << QStringList{} << QStringList{"me"} << "";
        QTest::newRow("OnLine moves an offline contact")
            << Messages{{"CLOffLine", bobOffline}, {"OnLine", {"bob"}}} << QStringList{"bob"} << QStringList{}
            << "";
        // A '1' in the tenth field keeps the contact hidden, so CLOnLine leaves him offline.
        QTest::newRow("hidden CLOnLine leaves it offline")
            << Messages{{"CLOffLine", bobOffline}, {"CLOnLine", {"bob", "", "", "", "", "", "", "", "", "1"}}}
            << QStringList{} << QStringList{"bob"} << "";
        // CLOffLine for a name carrying a message removes it from the online group but adds no
        // offline entry.
        QTest::newRow("CLOffLine with a message only leaves the online group")
            << Messages{{"CLOnLine", {"bob[hi]"}}, {"CLOffLine", {"bob[hi]", "7"}}} << QStringList{}
            << QStringList{} << "";
        // With no display name, the message is appended to the name and also shown in the status
        // box.
        QTest::newRow("changeMeMessage without display name")
            << Messages{{"CLOnLine", {"bob"}}, {"changeMeMessage", {"bob", "[hi]", ""}}}
            << QStringList{"bob[hi]"} << QStringList{} << "[hi]";
        // An empty message with a display name restores the plain name and clears the status box.
        QTest::newRow("changeMeMessage back to the name")
            << Messages{{"CLOnLine", {"bob[hi]"}}, {"changeMeMessage", {"bob[hi]", "", "bob"}}}
            << QStringList{"bob"} << QStringList{} << "";
        // RDelCList removes bob from the offline group when he is there.
        QTest::newRow("RDelCList takes the offline row first")
            << Messages{{"CLOffLine", bobOffline}, {"RDelCList", {"bob"}}} << QStringList{} << QStringList{}
            << "";
        // 'x7' is not a number, so the rest of the body, carl's CLOnLine included, is dropped
        // while ann stays online.
        QTest::newRow("an id that is no number abandons the body")
            << Messages{{"CLOnLine", {"ann"}}, {"CLOffLine", {"bob", "x7"}}, {"CLOnLine", {"carl"}}}
            << QStringList{"ann"} << QStringList{} << "";
    }

    void contactEdges()
    {
        using Messages = QList<QPair<QString, QStringList>>;
        QFETCH(Messages, messages);
        QFETCH(QStringList, online);
        QFETCH(QStringList, offline);
        QFETCH(QString, statusBox);
        // No server: every message comes from Feed, and the own name is set by hand for the
        // own-name row.
        Client client(ClosedPort());
        client.dm->OwnName = "me";
        client.Feed(messages);
        QCOMPARE(client.window.tree.online, online);
        QCOMPARE(client.window.tree.offline, offline);
        // Table counts must match the tree, so no table keeps a row the tree has dropped.
        QCOMPARE(client.dm->AUserTable.RecordCount(), online.size());
        QCOMPARE(client.dm->PUserTable.RecordCount(), offline.size());
        QCOMPARE(client.window.statusBoxText, statusBox);
    }

    void keepAliveAnswered()
    {
        // Three silent periods close a connection: a client that did not answer would
        // be gone long before ten keep-alives.
        QVERIFY(StartServer({{"session/keepalive_seconds", 0.1}}));
        Client client(m_server->TextPort());
        int keepAlives = 0;
        // The original handler is saved and called after counting, so the session still handles
        // every message.
        const auto read = client.dm->MainClient->OnRead;
        client.dm->MainClient->OnRead = [&](const QByteArray &body) {
            QByteArray text = OpenEnvelopes(body).value_or(QByteArray());
            WireMessage m;
            while (NextWireMessage(text, m))
                keepAlives += m.Command == u"p";
            read(body);
        };
        QVERIFY(client.Connect());
        // Waits for count more keep-alives from now and stops early if the link drops; true only
        // if the link is still up at the end.
        const auto survives = [&](int count) {
            const int until = keepAlives + count;
            return QTest::qWaitFor([&] { return keepAlives >= until || !client.dm->MainClient->Active(); },
                                   20000) &&
                   client.dm->MainClient->Active();
        };
        QVERIFY(survives(10)); // before login, with an empty name
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());
        // The same must hold after login, now with the name set.
        QVERIFY(survives(10));
    }

    void connectSendsReloginFirst_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("commands");
        // When already logged in, a reconnect sends Login before the handshake and version
        // requests.
        QTest::newRow("logged in") << true << QStringList{"Login", "CLIENT_SHAKE_HAND", "CLIENT_GETVER"};
        QTest::newRow("not yet") << false << QStringList{"CLIENT_SHAKE_HAND", "CLIENT_GETVER"};
    }

    void connectSendsReloginFirst()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, commands);
        LoopbackPeer peer;
        Client client(peer.Port());
        // Setting the fields by hand makes the module look logged in without any server.
        client.dm->LoggedIn = loggedIn;
        client.dm->OwnName = "alice";
        client.dm->OwnPassword = "secret1";
        QVERIFY(client.Connect());
        // The client connects to the listening peer first; Accept then takes the socket to read
        // what it sent.
        QVERIFY(peer.Accept());
        QList<WireMessage> messages;
        QByteArray bytes;
        QVERIFY(QTest::qWaitFor(
            [&] {
                bytes += peer.Socket()->readAll();
                // Decoding restarts from all bytes read so far, so a frame split across reads is
                // picked up whole on a later poll.
                messages = DecodeFrames(bytes);
                return messages.size() >= commands.size();
            },
            5000));
        QStringList seen;
        for (const WireMessage &m : messages)
            seen << m.Command;
        QCOMPARE(seen, commands);
        // Login controls stay greyed during a relogin and are enabled otherwise.
        QCOMPARE(client.window.loginControlsEnabled, !loggedIn);
        if (loggedIn) {
            const WireMessage &login = messages.first();
            QCOMPARE(login.Field(1), QString("alice"));
            QCOMPARE(login.Field(2), QString("secret1"));
            // Field 3 carries the machine id, field 4 a single space, and field 5 is empty.
            QCOMPARE(login.Field(3), client.dm->MachineId);
            QCOMPARE(login.Field(4), QString(" "));
            QCOMPARE(login.Field(5), QString());
        }
    }

    void serverRestartedWhileLoggedIn()
    {
        QVERIFY(StartServer());
        Client client(m_server->TextPort());
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());
        TestClient bob(m_server->TextPort());
        QVERIFY(bob.LogIn("bob", "secret2"));
        client.AskForContacts();
        const RecordingContactTree &tree = client.window.tree;
        QVERIFY(QTest::qWaitFor([&] { return tree.online == QStringList({"alice", "bob"}); }, 10000));
        const QString server = "127.0.0.1:" + QString::number(m_server->TextPort());

        // The test expects Stop to return 0 before it checks the client's reaction.
        QCOMPARE(m_server->Stop(), 0);
        QVERIFY(QTest::qWaitFor([&] { return !client.dm->MainClient->Active(); }, 10000));
        QCOMPARE(tree.online, QStringList{});
        QVERIFY(client.dm->AUserTable.IsEmpty());
        // LoggedIn stays true after the loss, which is what makes the next connect send Login
        // first, as connectSendsReloginFirst shows.
        QVERIFY(client.dm->LoggedIn);
        QVERIFY(client.dm->CheckConnectTimer->isActive());
        QCOMPARE(client.dm->Tray()->Picture(), TResForm::Picture::OffImage);
        // Said on the window at once, never in a box that holds the attempts up; the
        // server timer tries again.
        const QString reconnecting = "Connection had been disconnected, pls restart the program\n"
                                     "Reconnecting to the server " +
                                     server + "...";
        QCOMPARE(client.window.connectionLine, reconnecting);
        QCOMPARE(client.window.serverTimerStarts, 1);
        // A failed attempt and the watch timer's tick say the same and keep trying.
        QVERIFY(!ServerTimerTick(*client.dm));
        QVERIFY(QTest::qWaitFor(
            [&] { return client.dm->MainClient->Socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
        QCOMPARE(client.window.connectionLine, reconnecting);
        // A watch-timer tick while the link is down starts the server timer again, making the
        // count 2.
        client.dm->CheckConnectTimerTimer();
        QCOMPARE(client.window.serverTimerStarts, 2);
        QCOMPARE(client.window.connectionLine, reconnecting);

        // The server comes back on its port: the server timer's next attempt logs in again.
        QVERIFY(m_server->Restart());
        QVERIFY(client.Connect());
        // After the relogin the tree shows only alice online.
        QVERIFY(QTest::qWaitFor([&] { return tree.online == QStringList{"alice"}; }, 10000));
        QCOMPARE(client.window.connectionLine, QString());
        QCOMPARE(client.dm->Tray()->Picture(), TResForm::Picture::OnImage);
        QVERIFY(m_server->Log().contains("logged in"));
        QCOMPARE(client.dialogs.Texts(), QStringList());
        QCOMPARE(client.terminated, 0);

        // A tick with the link up does nothing.
        client.dm->CheckConnectTimerTimer();
        QCOMPARE(client.window.serverTimerStarts, 2);
        QCOMPARE(client.window.connectionLine, QString());
    }

    // The trust question reaches the user through the dialogs, with the fingerprint the
    // administrator's `cert make` printed; yes pins it in the program folder.
    void tlsCertificateTrustedThroughTheDialogs()
    {
        // Built by hand instead of through StartServer, because TLS must be on and the certificate
        // made before Start.
        m_server = std::make_unique<ServerProcess>(QStringLiteral(PARLOMEXD_PATH));
        m_server->SetSetting(QStringLiteral("tls/enabled"), QStringLiteral("true"));
        const ServerProcess::Result made = m_server->Admin({"cert", "make", "--name", "127.0.0.1"});
        QCOMPARE(made.ExitCode, 0);
        // The fingerprint comes from the admin tool's output: colon-separated upper-case hex after
        // 'SHA-256 '.
        const QString fingerprint =
            QRegularExpression(QStringLiteral("SHA-256 ([0-9A-F:]+)")).match(made.Out).captured(1);
        QVERIFY(!fingerprint.isEmpty());
        QVERIFY(m_server->AddAccount(QStringLiteral("alice"), QStringLiteral("secret1")) && m_server->Start());

        Client client(m_server->TextPort());
        // The client must be switched to TLS; the one scripted yes trusts the certificate.
        client.dm->UseTls(true);
        client.dialogs.answers = {true};
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());
        QCOMPARE(client.dialogs.shown.size(), 1);
        QVERIFY(client.dialogs.shown.first().question);
        QVERIFY(client.dialogs.shown.first().text.contains(fingerprint));
        QFile pins(client.folder + QStringLiteral("tls_pins.txt"));
        QVERIFY(pins.open(QIODevice::ReadOnly));
        // The pin file holds one line: host:port, a space, then the fingerprint.
        QCOMPARE(QString::fromUtf8(pins.readAll()).trimmed(),
                 QStringLiteral("127.0.0.1:%1 %2").arg(m_server->TextPort()).arg(fingerprint));
    }

    void noServerAtStartSaysSo()
    {
        // Nothing listens: every attempt fails, and the greyed login panel says why.
        const quint16 port = ClosedPort();
        Client client(port);
        QVERIFY(!ServerTimerTick(*client.dm));
        QVERIFY(QTest::qWaitFor([&] { return !client.window.connectionLine.isEmpty(); }, 5000));
        QCOMPARE(client.window.connectionLine,
                 "Cannot reach the server 127.0.0.1:" + QString::number(port) + ", retrying");
        QVERIFY(!client.window.loginControlsEnabled);
        QCOMPARE(client.dialogs.Texts(), QStringList());

        // Something listens on that port now: the next attempt brings the link up and
        // clears the line.
        QTcpServer listener;
        // A bare QTcpServer on the same port is enough, since only the link coming up is checked.
        QVERIFY(listener.listen(QHostAddress::LocalHost, port));
        QVERIFY(client.Connect());
        QCOMPARE(client.window.connectionLine, QString());
        QVERIFY(client.window.loginControlsEnabled);
    }

    void alreadyLoginEndsTheProgram()
    {
        QVERIFY(StartServer());
        Client client(m_server->TextPort());
        QVERIFY(client.Connect());
        QCOMPARE(client.LogIn("alice", "secret1"), LoginSubmission::Sent);
        QVERIFY(client.WaitLoggedIn());

        // A second login as alice from another client makes the server log the first session off.
        TestClient elsewhere(m_server->TextPort());
        QVERIFY(elsewhere.LogIn("alice", "secret1"));
        QVERIFY(QTest::qWaitFor([&] { return !client.dialogs.shown.isEmpty(); }, 10000));
        QCOMPARE(client.dialogs.Texts(),
                 QStringList{"You have been logged off as you have logged in from another location"});
        QVERIFY(!client.dm->MainClient->Active());
        // It does not log itself in again, which would throw the other session out.
        QVERIFY(!client.dm->CheckConnectTimer->isActive());
        // The program's end is deferred to CloseTimer, and the ticker has stopped once.
        QVERIFY(client.dm->CloseTimer->isActive());
        QCOMPARE(client.window.tickerStops, 1);
        // Calls the timer's slot directly rather than waiting for it to fire.
        client.dm->CloseTimerTimer();
        // The program has decided to end: no question on the way out.
        QCOMPARE(client.window.closesWithoutAsking, 1);
        QCOMPARE(client.window.closes, 0);
        // Nor does the link come back while the message is up.
        QCOMPARE(client.window.serverTimerStarts, 0);
        QVERIFY(!client.dm->CloseTimer->isActive());
    }

    void closeUserEndsWithoutAsking()
    {
        Client client(ClosedPort());
        // Started first so the test can see CloseUser stop it.
        client.dm->CheckConnectTimer->start();
        // CloseUser carries no fields.
        client.Feed({{"CloseUser", {}}});
        QVERIFY(!client.dm->CheckConnectTimer->isActive());
        QVERIFY(client.window.exitWithoutAsking);
        QCOMPARE(client.window.closes, 1);
    }

    void sessionMessages()
    {
        Client client(ClosedPort());
        client.dm->AccountLevel = "0";
        // Only the first RGetBInfo reaches the ticker, though both are stored in InfoTable.
        client.Feed({{"RGetBInfo", {"first"}}, {"RGetBInfo", {"second"}}, {"RGetUsersOnlineCount", {"12"}}});
        QCOMPARE(client.window.tickerText, QString("first"));
        QCOMPARE(client.dm->InfoTable.RecordCount(), 2);
        // At level 0, a count of 12 shows nothing while 51 does, so the cut-off lies between them;
        // at level 4, even 3 is shown.
        QCOMPARE(client.window.onlineCountText, QString());
        client.Feed({{"RGetUsersOnlineCount", {"51"}}});
        QCOMPARE(client.window.onlineCountText, QString("Users online now : 51"));
        client.dm->AccountLevel = "4";
        client.Feed({{"RGetUsersOnlineCount", {"3"}}});
        QCOMPARE(client.window.onlineCountText, QString("Users online now : 3"));

        // Texts from the network are shown as they are.
        client.Feed({{"RSysShowMsg", {"<b>maintenance</b> at 10"}}, {"RNotMatchForget", {"No such e-mail"}}});
        QCOMPARE(client.dialogs.Texts(), QStringList({"<b>maintenance</b> at 10", "No such e-mail"}));
    }

    void trayMenu()
    {
        Client client(ClosedPort());
        QMenu *menu = client.dm->Tray()->Menu();
        // Searches only the direct actions of one menu, matching the text exactly.
        const auto action = [&](QMenu *in, const QString &text) -> QAction * {
            for (QAction *a : in->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        QAction *windowItem = action(menu, "Window");
        QVERIFY(windowItem && windowItem->menu());
        action(windowItem->menu(), "Show")->trigger();
        QVERIFY(client.window.visible);
        action(windowItem->menu(), "Hide")->trigger();
        QVERIFY(!client.window.visible);
        QCOMPARE(client.window.exitRequests, 0);
        // '&&' is a literal ampersand in Qt action text, so the item reads 'Logout & Exit'.
        action(menu, "Logout && Exit")->trigger();
        QCOMPARE(client.window.exitRequests, 1);
        // An exit request also turns the tray picture to the off image.
        QCOMPARE(client.dm->Tray()->Picture(), TResForm::Picture::OffImage);
    }

    void serverTimerFallsBackToSiteAddress()
    {
        Client client(ClosedPort());
        client.dm->ConnectAddress = "localhost";
        // Seven failed ticks keep the configured address and count attempts from 1 to 7.
        for (int tick = 1; tick < 8; ++tick)
            QVERIFY(!ServerTimerTick(*client.dm));
        QCOMPARE(client.dm->ConnectAttempts, 7);
        QCOMPARE(client.dm->ConnectAddress, QString("localhost"));
        // The eighth failure switches to SiteAddress and resets the count to 0.
        QVERIFY(!ServerTimerTick(*client.dm));
        QCOMPARE(client.dm->ConnectAttempts, 0);
        QCOMPARE(client.dm->ConnectAddress, client.dm->SiteAddress);
    }

    void mails_data()
    {
        using Messages = QList<QPair<QString, QStringList>>;
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("confirmation");

        // RMatchForget fields are name, code, recipient and password, as they appear in the
        // expected mail lines.
        QTest::newRow("account recovery")
            << Messages{{"RMatchForget", {"alice", "C0DE", "alice@example.org", "pw-field"}},
                        {"RSysShowMsg", {"after the mail"}}}
            << "alice@example.org"
            << QStringList{"Subject: Parlomex Accout Recovery",
                           "Here is your Parlomex Account Password.",
                           "          ***** Your Nickname:  alice",
                           "          ***** Your Email Confirmation code: C0DE",
                           "          ***** Your Login Password:  pw-field",
                           "Parlomex Administration"}
            << "Note: \n          -Your Password has been mailed to your (inbox/spam folder) successfully.\n"
               "          -If you do not receive any email then your provided email address is incorrect\n"
               "          -Please Contact Parlomex Administration at http://127.0.0.1";
        // Here the recipient is the sixth field and the first is empty.
        QTest::newRow("nick confirmation")
            << Messages{{"RConfirmCodeChangeEmail",
                         {"", "C0DE", "pw-field", "Pet?", "Rex", "bob@example.org"}}}
            << "bob@example.org"
            << QStringList{"Subject: Parlomex Nick Confirmation",
                           "          ***** Your Email Confirmation code: C0DE",
                           "          ***** Your Secret Question: Pet?",
                           "          ***** Your Secret Answer: Rex"}
            << "Please Open Your Email Account For Confirmation Code";
    }

    void mails()
    {
        using Messages = QList<QPair<QString, QStringList>>;
        QFETCH(Messages, messages);
        QFETCH(QString, recipient);
        QFETCH(QStringList, lines);
        QFETCH(QString, confirmation);
        QTemporaryDir box;
        PythonServer smtp;
        // The script stores each mail it receives as a numbered JSON file under box.
        QVERIFY(smtp.Start("smtp_server.py", {box.path()}));
        // Plain SMTP on loopback at the script's port; ClosedPort keeps the module offline, so
        // only the mail path runs.
        Client client(ClosedPort(), [&](const QString &folder) {
            QSettings ini(folder + LocalFile::Services, QSettings::IniFormat);
            ini.setValue("smtp/host", "127.0.0.1");
            ini.setValue("smtp/port", smtp.Port());
            ini.setValue("smtp/tls", "none");
            ini.setValue("smtp/from", "noreply@parlomex.example");
        });
        client.Feed(messages);
        QVERIFY(QTest::qWaitFor([&] { return !client.dialogs.shown.isEmpty(); }, 20000));
        // The confirmation only: a recovery mail ends the body.
        QCOMPARE(client.dialogs.Texts(), QStringList{confirmation});

        // 1.json is the first mail received; each row sends only one.
        QFile record(box.filePath("1.json"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QJsonObject mail = QJsonDocument::fromJson(record.readAll()).object();
        QCOMPARE(mail.value("rcpt_tos").toVariant().toStringList(), QStringList{recipient});
        // Body lines are split on CR LF; each expected line must appear, in any order.
        const QStringList data = mail.value("data").toString().split("\r\n");
        for (const QString &line : lines)
            QVERIFY2(data.contains(line), qPrintable(line));
    }
};

// Unlike the other test files, this one creates a full application, since the session uses QMenu
// and other widgets.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
