/*
 * Drives the server's web site over real HTTP as a Qt Test suite. One shared ServerProcess serves
 * most cases. initTestCase starts it with its mail sent to a Python SMTP server, whose folder
 * holds one numbered JSON file per mail. Cases that need other settings start a ServerProcess of
 * their own: a registration budget, closed registration, zero-second reset links, or an empty
 * banner table. Pages are fetched with WebClient, logins are checked with TestClient on the text
 * port, and stored rows are read with PeekDatabase. Accounts and mails pile up across cases, so
 * initTestCase must run first, and mail checks count the files before acting.
 */
#include "DatabasePeek.h"
#include "PythonServer.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "WebClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Password for the accounts the tests make and log in with. At seven characters it clears the
// five-character minimum that a refusal row checks.
const QString kPassword = QStringLiteral("secret1");

// Reports true only when an answer arrives and its field 1 reads OK. No answer, or any other word,
// counts as a refused login.
bool LogsIn(ServerProcess &server, const QString &name, const QString &password)
{
    // A fresh client for each call, so no login state carries from one check to the next.
    TestClient client(server.TextPort());
    const std::optional<WireMessage> answer = client.LogIn(name, password);
    return answer && answer->Field(1) == u"OK";
}

// Builds the registration fields. "again" goes to password2, so passing two different values
// exercises the mismatch check. Callers that post by hand put a csrf pair in front of this list.
QList<QPair<QString, QString>> Registration(const QString &name, const QString &password, const QString &again,
                                            const QString &email)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("password"), password},
            {QStringLiteral("password2"), again},
            {QStringLiteral("email"), email}};
}

// The mails aiosmtpd has received, in order.
QList<QJsonObject> Mails(const QString &folder)
{
    QList<QJsonObject> mails;
    // Reads 1.json, 2.json and so on, and stops at the first number whose file cannot be opened.
    // With no mails the list is empty, and a gap in the numbering ends it early.
    for (int n = 1;; ++n) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            return mails;
        // A file that is not a JSON object still adds an empty object, so it still counts toward
        // the size that WaitForMail compares.
        mails << QJsonDocument::fromJson(file.readAll()).object();
    }
}

// Returns the first reset link found in the mail's raw data field, or an empty string when none
// matches.
QString ResetLinkIn(const QJsonObject &mail)
{
    // The token part allows only letters, digits, underscore and hyphen, so the capture stops at
    // the line break. For example, "...ResetPassword.pmx?token=ab_C-9\r\n" captures up to
    // "ab_C-9".
    static const QRegularExpression link(QStringLiteral("(http://\\S+/ResetPassword\\.pmx\\?token=[A-Za-z0-9_-]+)"));
    return link.match(mail.value(QStringLiteral("data")).toString()).captured(1);
}

} // namespace

// The web site parlomexd serves, over real HTTP: the pages the client opens, the
// registration form, the password reset by mail (through aiosmtpd) and the profile's
// about form.
class TestServerWeb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void pages_data();
    void pages();
    void profileShowsPublicDetailsAndPhotoOnly();
    void memberSuppliedValuesAreEscaped_data();
    void memberSuppliedValuesAreEscaped();
    void bannersGoRoundAndNoneIsNotFound();

    void registrationMakesAnAccountThatLogsIn();
    void registrationRefusals_data();
    void registrationRefusals();
    void formsWithoutTheSiteTokenAreRefused_data();
    void formsWithoutTheSiteTokenAreRefused();
    void registrationLimitsAndSwitch();

    void resetLinkByMailSetsPasswordOnce();
    void resetAnswersAlikeForUnknownMembers();
    void expiredResetLinkIsRefused();
    void aboutFormNeedsTheMembersPassword();

private:
    // Each call makes a separate browser on the shared server's web port, with its own cookies and
    // site token. That is why tests needing two independent browsers call it twice.
    WebClient Browser() const { return WebClient(m_server->WebPort()); }
    // Registers through the web form and returns the new account's id taken from a login, or an
    // empty string on any failure.
    QString Register(const QString &name, const QString &email);
    // Waits for the mail folder to hold at least count mails, and returns mail number count
    // (counting from 1).
    std::optional<QJsonObject> WaitForMail(int count);

    // Handed to the SMTP server as its argument; Mails reads the received mails back from here.
    QTemporaryDir m_mailDir;
    // Set as web/photo_folder. The profile test writes the photo file here before naming it
    // through the chat server.
    QTemporaryDir m_photoDir;
    PythonServer m_smtp;
    // Held by pointer so it is built in initTestCase, once the SMTP port is known.
    std::unique_ptr<ServerProcess> m_server;
    // Filled from field 19 of the alice login answer. Profile paths and the %1 page rows use it.
    qint64 m_aliceId = 0;
    // The trimmed output of the admin "room add" command. pages() puts it in place of ROOM.
    QString m_roomNumber;
};

void TestServerWeb::initTestCase()
{
    // The SMTP server must run first, since its port goes into the mail settings below.
    QVERIFY(m_smtp.Start(QStringLiteral("smtp_server.py"), {m_mailDir.path()}));
    m_server = std::make_unique<ServerProcess>();
    m_server->SetSetting(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
    m_server->SetSetting(QStringLiteral("mail/port"), m_smtp.Port());
    m_server->SetSetting(QStringLiteral("mail/tls"), QStringLiteral("none"));
    m_server->SetSetting(QStringLiteral("mail/from"), QStringLiteral("noreply@parlomex.test"));
    m_server->SetSetting(QStringLiteral("web/photo_folder"), m_photoDir.path());
    m_server->SetSetting(QStringLiteral("web/support_text"), QStringLiteral("Write to help@parlomex.test"));
    // Placeholder port. The web port is known only after Start, and the real address is set
    // further down.
    m_server->SetSetting(QStringLiteral("web/public_url"), QStringLiteral("http://127.0.0.1:1/"));
    // Every request comes from 127.0.0.1: the budgets are tried on a server of their own.
    m_server->SetSetting(QStringLiteral("web/registrations_per_hour"), 1000);
    m_server->SetSetting(QStringLiteral("web/resets_per_hour"), 1000);
    // Made before the start, with country 250 and level 3. The profile test checks that the flag
    // shows and that the level does not.
    QVERIFY(m_server->AddAccount(QStringLiteral("alice"), kPassword,
                                 {"--country", "250", "--sex", "F", "--age", "31", "--level", "3"}));
    // These admin items are the texts the pages rows look for: ticker, news, and the room welcome
    // "Sit down".
    QCOMPARE(m_server->Admin({"ticker", "add", "Ticker of the day"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"news", "add", "The site is open"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"category", "add", "Chat"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"subcategory", "add", "Chat", "General"}).ExitCode, 0);
    // The room command prints the new room's number on standard output.
    const ServerProcess::Result room =
        m_server->Admin({"room", "add", "Lounge", "--subcategory", "General", "--welcome", "Sit down"});
    QCOMPARE(room.ExitCode, 0);
    m_roomNumber = room.Out.trimmed();
    QVERIFY(m_server->Start());
    // The link address is the setting's, whatever port the test got.
    m_server->SetSetting(QStringLiteral("web/public_url"),
                         QStringLiteral("http://127.0.0.1:%1/").arg(m_server->WebPort()));
    // Restart so the server reads the real public address. Reset links in mails then point at this
    // port, so GetUrl can follow them.
    QVERIFY(m_server->Restart());
    TestClient alice(m_server->TextPort());
    const std::optional<WireMessage> login = alice.LogIn(QStringLiteral("alice"), kPassword);
    QVERIFY(login && login->Field(1) == u"OK");
    // Field 19 of a successful login answer is the account id; it must be a positive number.
    m_aliceId = login->Field(19).toLongLong();
    QVERIFY(m_aliceId > 0);
}

void TestServerWeb::pages_data()
{
    // Each row gives a path, the expected HTTP status, and a text the body must contain.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shows");

    QTest::newRow("home") << "/" << 200 << "/NewAccount.pmx";
    // %1 becomes the alice id in pages(), and the page must show her country by name.
    QTest::newRow("profile") << "/Profile-User-%1" << 200 << "France";
    QTest::newRow("no such member") << "/Profile-User-999999" << 404 << "no such page";
    // An id with trailing letters is treated like a missing member, not parsed as its leading
    // digits.
    QTest::newRow("profile id not a number") << "/Profile-User-1x" << 404 << "no such page";
    QTest::newRow("messages: news") << "/Messages.pmx" << 200 << "The site is open";
    QTest::newRow("messages pane: ticker") << "/smsparlomexbyuidparlomexseen" << 200 << "Ticker of the day";
    QTest::newRow("support text from settings") << "/Support.pmx" << 200 << "Write to help@parlomex.test";
    QTest::newRow("invite") << "/InviteYourFrind.pmx" << 200 << "registration page";
    QTest::newRow("download") << "/DownloadParlomex.pmx" << 200 << "Parlomex program";
    QTest::newRow("create room") << "/CreateRoom.pmx" << 200 << "administrator";
    QTest::newRow("room live page") << "/Live-Parlomex-ROOM" << 200 << "Sit down";
    QTest::newRow("no such room") << "/Live-Parlomex-987654" << 404 << "no such page";
    QTest::newRow("registration form") << "/NewAccount.pmx" << 200 << "name=\"password2\"";
    QTest::newRow("the program's registration form") << "/NewAccountWithProgram.pmx" << 200
                                                     << "action=\"/NewAccountWithProgram.pmx\"";
    QTest::newRow("forgot password form") << "/ForgetPassword.pmx" << 200 << "name=\"who\"";
    // Without a token query the reset page answers 410, the status also used for used and expired
    // links.
    QTest::newRow("reset without a link") << "/ResetPassword.pmx" << 410 << "not valid";
    QTest::newRow("unknown page") << "/nothing-here.pmx" << 404 << "no such page";
    // An empty text is always contained, so this row checks only the 404 status of a path that
    // climbs out of the flags folder.
    QTest::newRow("no path walking") << "/flags/../../parlomexd.ini" << 404 << "";
}

void TestServerWeb::pages()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, shows);
    // Turns "/Profile-User-%1" into "/Profile-User-" plus the alice id, and ROOM into the room
    // number.
    path.replace(QStringLiteral("%1"), QString::number(m_aliceId)).replace(QStringLiteral("ROOM"), m_roomNumber);
    WebClient browser = Browser();
    const WebClient::Page page = browser.Get(path);
    QCOMPARE(page.Status, status);
    // On failure, the whole body is printed.
    QVERIFY2(page.Text().contains(shows), qPrintable(page.Text()));
    // 404 pages and empty bodies skip the content-type, colour and script checks.
    if (!page.Body.isEmpty() && status != 404) {
        QVERIFY(page.ContentType.startsWith("text/html"));
        // The client's page colour, and nothing a rich-text pane would have to run.
        QVERIFY(page.Text().contains(QStringLiteral("#ffffff")));
        QVERIFY(!page.Text().contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    }
}

void TestServerWeb::profileShowsPublicDetailsAndPhotoOnly()
{
    const QString email = QStringLiteral("private-carol@parlomex.test");
    // Register gives back the id as text, which is joined straight onto the profile path.
    const QString carolId = Register(QStringLiteral("carol"), email);
    QVERIFY(!carolId.isEmpty());
    WebClient browser = Browser();
    WebClient::Page page = browser.Get(QStringLiteral("/Profile-User-") + carolId);
    QCOMPARE(page.Status, 200);
    QVERIFY(page.Text().contains(QStringLiteral("carol")));
    // The address given at registration stays off the public page.
    QVERIFY(!page.Text().contains(email));
    QVERIFY(!page.Text().contains(QStringLiteral("Photo-User-"))); // no photo yet

    // The photo the member named through the chat server, from the photo service's folder.
    const QString photoName = carolId + QStringLiteral(".profile.png");
    {
        // The file exists before the chat command names it, under the "<id>.profile.png" name.
        QFile picture(QDir(m_photoDir.path()).filePath(photoName));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray("\x89PNG\r\n\x1a\n-the photo service's file-"));
    }
    TestClient carol(m_server->TextPort());
    QVERIFY(carol.LogInWithList(QStringLiteral("carol"), kPassword));
    // Send does not wait for an answer, so the next step polls the profile until it links the
    // photo, within qWaitFor's default five seconds.
    carol.Send(u"ChangeUserPhoto", {QStringLiteral("carol"), photoName});
    QVERIFY(QTest::qWaitFor([&] {
        return browser.Get(QStringLiteral("/Profile-User-") + carolId).Text().contains(QStringLiteral("Photo-User-"));
    }));
    const WebClient::Page photo = browser.Get(QStringLiteral("/Photo-User-") + carolId);
    QCOMPARE(photo.Status, 200);
    QCOMPARE(photo.ContentType, QByteArray("image/png"));
    QFile file(QDir(m_photoDir.path()).filePath(photoName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes served must equal the file in the photo folder.
    QCOMPARE(photo.Body, file.readAll());

    // Alice is level 3: the page says nothing of it, nor of her address.
    page = browser.Get(QStringLiteral("/Profile-User-%1").arg(m_aliceId));
    // Country 250 shows as its flag image, which the web server also serves as PNG.
    QVERIFY(page.Text().contains(QStringLiteral("/flags/250.png")));
    QVERIFY(!page.Text().contains(QStringLiteral("127.0.0.1")));
    // "evel" matches both "Level" and "level", so neither wording of the level may appear.
    QVERIFY(!page.Text().contains(QStringLiteral("evel")));
    QCOMPARE(browser.Get(QStringLiteral("/flags/250.png")).ContentType, QByteArray("image/png"));
}

void TestServerWeb::memberSuppliedValuesAreEscaped_data()
{
    // Each row names one place where member or admin text reaches a page.
    QTest::addColumn<QString>("where");
    QTest::newRow("member name") << "name";
    QTest::newRow("about text") << "about";
    QTest::newRow("banner text") << "banner";
    QTest::newRow("news text") << "news";
    QTest::newRow("room welcome") << "room";
}

void TestServerWeb::memberSuppliedValuesAreEscaped()
{
    QFETCH(QString, where);
    // Each of < > " ' & must come out as its HTML entity, as the escaped string beside it spells
    // out.
    const QString evil = QStringLiteral("<script>alert(1)</script>\"'&");
    const QString escaped = QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;");
    WebClient browser = Browser();
    QString path;
    // A name goes in through registration, so this row checks the profile and returns before the
    // shared loop below.
    if (where == u"name") {
        const QString id = Register(QStringLiteral("<script>x</script>"), QStringLiteral("x@parlomex.test"));
        QVERIFY(!id.isEmpty());
        const WebClient::Page page = browser.Get(QStringLiteral("/Profile-User-") + id);
        QVERIFY(page.Text().contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
        QVERIFY(!page.Text().contains(QStringLiteral("<script")));
        return;
    }
    if (where == u"about") {
        // Saved with the alice password. Her about text keeps this value for the later cases in
        // the run.
        const WebClient::Page saved = browser.Submit(QStringLiteral("/EditProfile.pmx"),
                                                     {{QStringLiteral("name"), QStringLiteral("alice")},
                                                      {QStringLiteral("password"), kPassword},
                                                      {QStringLiteral("about"), evil}});
        QCOMPARE(saved.Status, 200);
        path = QStringLiteral("/Profile-User-%1").arg(m_aliceId);
    } else if (where == u"banner") {
        // The banner is added while the shared server runs. The banner page takes turns, so the
        // loop below looks at several answers.
        QCOMPARE(m_server->Admin({"banner", "add", evil}).ExitCode, 0);
        path = QStringLiteral("/ParlomexBanners.pmx");
    } else if (where == u"news") {
        QCOMPARE(m_server->Admin({"news", "add", evil}).ExitCode, 0);
        path = QStringLiteral("/Messages.pmx");
    } else {
        // A room owner writes the welcome from the owner's panel.
        QCOMPARE(m_server->Admin({"room", "set", "Lounge", "--welcome", evil}).ExitCode, 0);
        path = QStringLiteral("/Live-Parlomex-") + m_roomNumber;
    }
    // The banner page goes round: look at a few.
    bool seen = false;
    // Up to four fetches. No answer may hold a raw tag, and the loop ends once the escaped text
    // has been seen.
    for (int i = 0; i < 4 && !seen; ++i) {
        const WebClient::Page page = browser.Get(path);
        QVERIFY(!page.Text().contains(QStringLiteral("<script")));
        seen = page.Text().contains(escaped);
    }
    QVERIFY(seen);
}

void TestServerWeb::bannersGoRoundAndNoneIsNotFound()
{
    // A server of its own, so the banner table starts empty.
    ServerProcess server;
    QVERIFY(server.Start());
    WebClient browser(server.WebPort());
    // With no banners the page is 404 rather than an empty page.
    QCOMPARE(browser.Get(QStringLiteral("/ParlomexBanners.pmx")).Status, 404);
    // Stopped first; the banners are added while it is down, then seen after the start.
    server.Stop();
    QCOMPARE(server.Admin({"banner", "add", "First", "--link", "https://one.example/"}).ExitCode, 0);
    QCOMPARE(server.Admin({"banner", "add", "Second", "--picture", "https://two.example/p.png"}).ExitCode, 0);
    // A javascript: link is refused with a nonzero exit, so only two banners exist.
    QVERIFY(server.Admin({"banner", "add", "Third", "--link", "javascript:alert(1)"}).ExitCode != 0);
    QVERIFY(server.Start());
    WebClient after(server.WebPort());
    QStringList shown;
    // Three fetches take turns in the order added: First, Second, First.
    for (int i = 0; i < 3; ++i)
        shown << (after.Get(QStringLiteral("/ParlomexBanners.pmx")).Text().contains(QStringLiteral("First"))
                      ? QStringLiteral("First")
                      : QStringLiteral("Second"));
    QCOMPARE(shown, (QStringList{"First", "Second", "First"}));
    // id picks a banner directly. Banner 2 has a picture and shows as an img tag; banner 1 has a
    // link and shows as an anchor.
    const WebClient::Page second = after.Get(QStringLiteral("/ParlomexBanners.pmx?id=2"));
    QVERIFY(second.Text().contains(QStringLiteral("<img src=\"https://two.example/p.png\"")));
    QVERIFY(after.Get(QStringLiteral("/ParlomexBanners.pmx?id=1"))
                .Text()
                .contains(QStringLiteral("<a href=\"https://one.example/\">First</a>")));
}

QString TestServerWeb::Register(const QString &name, const QString &email)
{
    WebClient browser = Browser();
    // Submit is used without a hand-added csrf pair, and these posts are accepted.
    const WebClient::Page done =
        browser.Submit(QStringLiteral("/NewAccount.pmx"), Registration(name, kPassword, kPassword, email));
    // Any refusal, such as a taken name or a spent budget, gives an empty id.
    if (done.Status != 200)
        return {};
    TestClient client(m_server->TextPort());
    const std::optional<WireMessage> login = client.LogIn(name, kPassword);
    return login && login->Field(1) == u"OK" ? login->Field(19) : QString();
}

void TestServerWeb::registrationMakesAnAccountThatLogsIn()
{
    // The name must not exist before the form is sent.
    QVERIFY(!LogsIn(*m_server, QStringLiteral("dave"), kPassword));
    WebClient browser = Browser();
    // The GET sets the cookie and the token that the post below needs.
    const WebClient::Page form = browser.Get(QStringLiteral("/NewAccountWithProgram.pmx"));
    QVERIFY(!form.Field(QStringLiteral("csrf")).isEmpty());
    // Post sends only the fields given, so the token read from the form is put in front of the
    // registration fields.
    const WebClient::Page done = browser.Post(
        QStringLiteral("/NewAccountWithProgram.pmx"),
        QList<QPair<QString, QString>>{{QStringLiteral("csrf"), form.Field(QStringLiteral("csrf"))}} +
            Registration(QStringLiteral("dave"), kPassword, kPassword, QStringLiteral("dave@parlomex.test")));
    QCOMPARE(done.Status, 200);
    QVERIFY(done.Text().contains(QStringLiteral("Your account dave is ready")));
    QVERIFY(LogsIn(*m_server, QStringLiteral("dave"), kPassword));
    // The wrong password is refused, so the account holds the one typed in the form.
    QVERIFY(!LogsIn(*m_server, QStringLiteral("dave"), QStringLiteral("wrong-one")));
    // Stored as Argon2id, like every other password.
    const std::optional<QVariant> hash =
        PeekDatabase(*m_server, QStringLiteral("SELECT password_hash FROM accounts WHERE name = 'dave'"));
    QVERIFY(hash);
    // An Argon2id hash in its standard text form starts with "$argon2id$".
    QVERIFY(hash->toString().startsWith(QStringLiteral("$argon2id$")));
}

void TestServerWeb::registrationRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");

    // Each row lists the name, password, repeat, address and a part of the message the 422 page
    // must show.
    QTest::newRow("passwords differ") << "erin" << "secret1" << "secret2" << "erin@parlomex.test"
                                      << "The two passwords are not the same.";
    QTest::newRow("password too short") << "erin" << "abc" << "abc" << "erin@parlomex.test"
                                        << "The password is shorter than 5 characters.";
    QTest::newRow("name with a bracket") << "er[in" << "secret1" << "secret1" << "erin@parlomex.test"
                                         << "The name holds one of";
    // 33 letters, one over the 32-character limit in the message.
    QTest::newRow("name too long") << QString(33, u'e') << "secret1" << "secret1" << "erin@parlomex.test"
                                   << "The name is longer than 32 characters.";
    QTest::newRow("empty name") << "" << "secret1" << "secret1" << "erin@parlomex.test" << "The name is empty.";
    QTest::newRow("no mail address") << "erin" << "secret1" << "secret1" << "erin at home"
                                     << "The e-mail address is not one a mail can be sent to.";
    // A line break followed by a header line inside the address is refused with the same message
    // as a malformed address.
    QTest::newRow("header in the address") << "erin" << "secret1" << "secret1" << "erin@x.test\r\nBcc: y@x.test"
                                           << "The e-mail address is not one a mail can be sent to.";
    // Names are compared without letter case, so ALICE clashes with the existing alice.
    QTest::newRow("name taken, other letter case") << "ALICE" << "other12" << "other12" << "a@parlomex.test"
                                                   << "The name ALICE is taken";
}

void TestServerWeb::registrationRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, email);
    QFETCH(QString, message);
    WebClient browser = Browser();
    const WebClient::Page page =
        browser.Submit(QStringLiteral("/NewAccount.pmx"), Registration(name, password, again, email));
    // Refused input answers 422, not 200.
    QCOMPARE(page.Status, 422);
    QVERIFY2(page.Text().contains(message), qPrintable(page.Text()));
    // The form comes back filled in, with a fresh token.
    QVERIFY(!page.Field(QStringLiteral("csrf")).isEmpty());
    // No account was made with these values.
    QVERIFY(!LogsIn(*m_server, name, password));
}

void TestServerWeb::formsWithoutTheSiteTokenAreRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no token") << "none";
    QTest::newRow("made-up token") << "forged";
    QTest::newRow("another browser's token") << "foreign";
    QTest::newRow("token without its cookie") << "nocookie";
}

void TestServerWeb::formsWithoutTheSiteTokenAreRefused()
{
    QFETCH(QString, how);
    WebClient browser = Browser();
    // A second browser with its own cookie and token.
    WebClient other = Browser();
    const QString own = browser.Get(QStringLiteral("/NewAccount.pmx")).Field(QStringLiteral("csrf"));
    QString token;
    // Keeps the first two dot-separated sections of a real token and replaces the rest with a
    // fixed string. The "none" row leaves the token empty.
    if (how == u"forged")
        token = own.section(u'.', 0, 1) + QStringLiteral(".AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    else if (how == u"foreign")
        token = other.Get(QStringLiteral("/NewAccount.pmx")).Field(QStringLiteral("csrf"));
    else if (how == u"nocookie") {
        // The right token, but the browser drops the cookie it came with.
        token = own;
        browser.ForgetCookies();
    }
    // The name differs per row, so a row that got through cannot clash with another row's account.
    const QString name = QStringLiteral("frank_") + how;
    const WebClient::Page page =
        browser.Post(QStringLiteral("/NewAccount.pmx"),
                     QList<QPair<QString, QString>>{{QStringLiteral("csrf"), token}} +
                         Registration(name, kPassword, kPassword, QStringLiteral("f@parlomex.test")));
    QCOMPARE(page.Status, 403);
    QVERIFY(page.Text().contains(QStringLiteral("did not come from this site")));
    QVERIFY(!LogsIn(*m_server, name, kPassword));

    // The same holds for the other forms.
    const WebClient::Page forgot = browser.Post(QStringLiteral("/ForgetPassword.pmx"),
                                                {{QStringLiteral("csrf"), token}, {QStringLiteral("who"), "alice"}});
    QCOMPARE(forgot.Status, 403);
    const WebClient::Page about = browser.Post(QStringLiteral("/EditProfile.pmx"),
                                               {{QStringLiteral("csrf"), token},
                                                {QStringLiteral("name"), QStringLiteral("alice")},
                                                {QStringLiteral("password"), kPassword},
                                                {QStringLiteral("about"), QStringLiteral("forged")}});
    QCOMPARE(about.Status, 403);
    // A fresh browser sees that alice's about text did not change.
    QVERIFY(!Browser().Get(QStringLiteral("/Profile-User-%1").arg(m_aliceId)).Text().contains(QStringLiteral("forged")));
}

void TestServerWeb::registrationLimitsAndSwitch()
{
    ServerProcess limited;
    limited.SetSetting(QStringLiteral("web/registrations_per_hour"), 2);
    QVERIFY(limited.Start());
    WebClient browser(limited.WebPort());
    // A refused form does not spend the budget.
    QCOMPARE(browser.Submit(QStringLiteral("/NewAccount.pmx"),
                            Registration(QStringLiteral("gina"), kPassword, QStringLiteral("other1"), "g@parlomex.test"))
                 .Status,
             422);
    // Both use the same mail address and both are accepted.
    for (const QString name : {QStringLiteral("gina"), QStringLiteral("hank")})
        QCOMPARE(browser.Submit(QStringLiteral("/NewAccount.pmx"),
                                Registration(name, kPassword, kPassword, QStringLiteral("g@parlomex.test")))
                     .Status,
                 200);
    // A third account does not get made.
    const WebClient::Page third = browser.Submit(
        QStringLiteral("/NewAccount.pmx"), Registration(QStringLiteral("ivan"), kPassword, kPassword, "i@parlomex.test"));
    // The third account is refused with 429.
    QCOMPARE(third.Status, 429);
    QVERIFY(third.Text().contains(QStringLiteral("Too many accounts")));
    QVERIFY(!LogsIn(limited, QStringLiteral("ivan"), kPassword));
    QVERIFY(LogsIn(limited, QStringLiteral("hank"), kPassword));

    // Registration is switched off while the server is down; the setting is read at the next
    // start.
    limited.Stop();
    limited.SetSetting(QStringLiteral("web/registration"), 0);
    QVERIFY(limited.Start());
    WebClient closed(limited.WebPort());
    const WebClient::Page form = closed.Get(QStringLiteral("/NewAccount.pmx"));
    // A closed site answers 403 and does not show the form at all.
    QCOMPARE(form.Status, 403);
    QVERIFY(!form.Text().contains(QStringLiteral("<form")));
    const WebClient::Page post = closed.Post(
        QStringLiteral("/NewAccount.pmx"), Registration(QStringLiteral("jill"), kPassword, kPassword, "j@parlomex.test"));
    // A direct post is refused too. It carries no csrf pair, so the token check alone would also
    // refuse it.
    QCOMPARE(post.Status, 403);
    QVERIFY(!LogsIn(limited, QStringLiteral("jill"), kPassword));
}

std::optional<QJsonObject> TestServerWeb::WaitForMail(int count)
{
    // Up to 20 seconds. On timeout the result is nullopt.
    if (!QTest::qWaitFor([&] { return Mails(m_mailDir.path()).size() >= count; }, 20000))
        return std::nullopt;
    // value() turns the count into a 0-based index, so count 2 returns the second mail.
    return Mails(m_mailDir.path()).value(count - 1);
}

void TestServerWeb::resetLinkByMailSetsPasswordOnce()
{
    // Register needs the shared server, whose mail goes to the test's SMTP server.
    const QString id = Register(QStringLiteral("kate"), QStringLiteral("kate@parlomex.test"));
    QVERIFY(!id.isEmpty());
    // Mails from earlier cases stay in the folder, so this case counts from what is already there.
    const int before = int(Mails(m_mailDir.path()).size());
    WebClient browser = Browser();
    const WebClient::Page asked =
        browser.Submit(QStringLiteral("/ForgetPassword.pmx"), {{QStringLiteral("who"), QStringLiteral("kate")}});
    QCOMPARE(asked.Status, 200);
    const std::optional<QJsonObject> mail = WaitForMail(before + 1);
    QVERIFY(mail);
    // The first recipient must be the address given at registration.
    QCOMPARE(mail->value(QStringLiteral("rcpt_tos")).toArray().first().toString(), QStringLiteral("kate@parlomex.test"));
    // The mail must not contain the member's password.
    QVERIFY(!mail->value(QStringLiteral("data")).toString().contains(kPassword));
    const QString earlier = ResetLinkIn(*mail);
    QVERIFY2(!earlier.isEmpty(), qPrintable(mail->value(QStringLiteral("data")).toString()));
    // A second request sends a new mail whose link differs from the first.
    QCOMPARE(browser.Submit(QStringLiteral("/ForgetPassword.pmx"), {{QStringLiteral("who"), QStringLiteral("kate")}})
                 .Status,
             200);
    const std::optional<QJsonObject> later = WaitForMail(before + 2);
    QVERIFY(later);
    const QString link = ResetLinkIn(*later);
    QVERIFY(!link.isEmpty() && link != earlier);

    // The link's page: a typo costs nothing, the new password works, the old one not.
    WebClient mailReader = Browser();
    const WebClient::Page form = mailReader.GetUrl(QUrl(link));
    QCOMPARE(form.Status, 200);
    // The reset token travels as a hidden field of the link's page.
    const QString token = form.Field(QStringLiteral("token"));
    // Fetches the link page each time for a fresh csrf token, then posts the reset token with the
    // two passwords.
    const auto answer = [&](const QString &password, const QString &again) {
        const QString csrf = mailReader.GetUrl(QUrl(link)).Field(QStringLiteral("csrf"));
        return mailReader.Post(QStringLiteral("/ResetPassword.pmx"), {{QStringLiteral("csrf"), csrf},
                                                                       {QStringLiteral("token"), token},
                                                                       {QStringLiteral("password"), password},
                                                                       {QStringLiteral("password2"), again}});
    };
    // Two different passwords give 422, and the old password still works afterwards.
    QCOMPARE(answer(QStringLiteral("newpass1"), QStringLiteral("newpass2")).Status, 422);
    QVERIFY(LogsIn(*m_server, QStringLiteral("kate"), kPassword));
    QCOMPARE(answer(QStringLiteral("newpass1"), QStringLiteral("newpass1")).Status, 200);
    QVERIFY(LogsIn(*m_server, QStringLiteral("kate"), QStringLiteral("newpass1")));
    QVERIFY(!LogsIn(*m_server, QStringLiteral("kate"), kPassword));

    // Used once: neither the page nor an answer takes it again; nor does a link asked
    // for before the password was set.
    QCOMPARE(mailReader.GetUrl(QUrl(earlier)).Status, 410);
    QCOMPARE(mailReader.GetUrl(QUrl(link)).Status, 410);
    // The csrf from the first page load and the used token together still give 410, and the
    // password does not change.
    const WebClient::Page again = mailReader.Post(
        QStringLiteral("/ResetPassword.pmx"),
        {{QStringLiteral("csrf"), form.Field(QStringLiteral("csrf"))},
         {QStringLiteral("token"), token},
         {QStringLiteral("password"), QStringLiteral("third-one")},
         {QStringLiteral("password2"), QStringLiteral("third-one")}});
    QCOMPARE(again.Status, 410);
    QVERIFY(!LogsIn(*m_server, QStringLiteral("kate"), QStringLiteral("third-one")));

    // Asked by the mail address, letter case aside, the same way.
    QCOMPARE(browser.Submit(QStringLiteral("/ForgetPassword.pmx"), {{QStringLiteral("who"), "KATE@parlomex.test"}})
                 .Status,
             200);
    const std::optional<QJsonObject> second = WaitForMail(before + 3);
    QVERIFY(second);
    QVERIFY(!ResetLinkIn(*second).isEmpty());
    QVERIFY(ResetLinkIn(*second) != link);
}

void TestServerWeb::resetAnswersAlikeForUnknownMembers()
{
    QVERIFY(!Register(QStringLiteral("liam"), QStringLiteral("liam@parlomex.test")).isEmpty());
    WebClient browser = Browser();
    const auto answer = [&](const QString &who) {
        // Only the page text is kept, so the answers for known and unknown members can be compared
        // whole.
        QString text = browser.Submit(QStringLiteral("/ForgetPassword.pmx"), {{QStringLiteral("who"), who}}).Text();
        return text;
    };
    const int before = int(Mails(m_mailDir.path()).size());
    const QString known = answer(QStringLiteral("liam"));
    // This first answer sends a mail.
    QVERIFY(WaitForMail(before + 1));
    QCOMPARE(answer(QStringLiteral("nobody-by-this-name")), known);
    QCOMPARE(answer(QStringLiteral("nobody@parlomex.test")), known);
    // alice has no address, so nothing is sent, yet the page reads the same.
    QCOMPARE(answer(QStringLiteral("alice")), known); // alice has no address: no mail
    // Mails leave one after another: the next one after liam's is liam's second, so the
    // three answers between sent nothing.
    QCOMPARE(answer(QStringLiteral("liam")), known);
    // If one of the three answers in between had sent a mail, this mail would go to someone other
    // than liam.
    const std::optional<QJsonObject> next = WaitForMail(before + 2);
    QVERIFY(next);
    QCOMPARE(next->value(QStringLiteral("rcpt_tos")).toArray().first().toString(), QStringLiteral("liam@parlomex.test"));
}

void TestServerWeb::expiredResetLinkIsRefused()
{
    ServerProcess server;
    // Existing comment aside, this server shares the SMTP server and the mail folder with the rest
    // of the suite.
    server.SetSetting(QStringLiteral("web/reset_link_seconds"), 0); // every link is out of date at once
    server.SetSetting(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
    server.SetSetting(QStringLiteral("mail/port"), m_smtp.Port());
    server.SetSetting(QStringLiteral("mail/tls"), QStringLiteral("none"));
    server.SetSetting(QStringLiteral("mail/from"), QStringLiteral("noreply@parlomex.test"));
    QVERIFY(server.Start());
    WebClient browser(server.WebPort());
    QCOMPARE(browser.Submit(QStringLiteral("/NewAccount.pmx"),
                            Registration(QStringLiteral("mona"), kPassword, kPassword, QStringLiteral("mona@parlomex.test")))
                 .Status,
             200);
    // Counted after registration, because the shared folder also holds mails from other cases.
    const int before = int(Mails(m_mailDir.path()).size());
    QCOMPARE(browser.Submit(QStringLiteral("/ForgetPassword.pmx"), {{QStringLiteral("who"), QStringLiteral("mona")}})
                 .Status,
             200);
    const std::optional<QJsonObject> mail = WaitForMail(before + 1);
    QVERIFY(mail);
    const QUrl link(ResetLinkIn(*mail));
    QVERIFY(link.isValid());
    // No public address is set on this server, so only the link's path and query are sent, to this
    // server's port.
    const WebClient::Page page = browser.Get(link.path() + u'?' + link.query());
    QCOMPARE(page.Status, 410);
    QVERIFY(page.Text().contains(QStringLiteral("too old")));
    const WebClient::Page answer = browser.Post(
        QStringLiteral("/ResetPassword.pmx"),
        {{QStringLiteral("csrf"), browser.Get(QStringLiteral("/ForgetPassword.pmx")).Field(QStringLiteral("csrf"))},
         {QStringLiteral("token"), QUrlQuery(link).queryItemValue(QStringLiteral("token"))},
         {QStringLiteral("password"), QStringLiteral("newpass1")},
         {QStringLiteral("password2"), QStringLiteral("newpass1")}});
    QCOMPARE(answer.Status, 410);
    // The password is unchanged after the refused answer.
    QVERIFY(LogsIn(server, QStringLiteral("mona"), kPassword));
}

void TestServerWeb::aboutFormNeedsTheMembersPassword()
{
    const QString id = Register(QStringLiteral("nora"), QStringLiteral("nora@parlomex.test"));
    QVERIFY(!id.isEmpty());
    WebClient browser = Browser();
    const auto save = [&](const QString &password, const QString &about) {
        return browser.Submit(QStringLiteral("/EditProfile.pmx"), {{QStringLiteral("name"), QStringLiteral("nora")},
                                                                  {QStringLiteral("password"), password},
                                                                  {QStringLiteral("about"), about}});
    };
    // A wrong password gives 403 whatever the text.
    QCOMPARE(save(QStringLiteral("wrong-one"), QStringLiteral("Hijacked")).Status, 403);
    // A 501-character text gives 422.
    QCOMPARE(save(kPassword, QString(501, u'x')).Status, 422);
    // Neither refused attempt is stored.
    QVERIFY(!browser.Get(QStringLiteral("/Profile-User-") + id).Text().contains(QStringLiteral("Hijacked")));
    QCOMPARE(save(kPassword, QStringLiteral("I like jazz.\nAnd tea.")).Status, 200);
    // A line break in the text shows as <br> on the profile.
    QVERIFY(browser.Get(QStringLiteral("/Profile-User-") + id).Text().contains(QStringLiteral("I like jazz.<br>And tea.")));
}

// QTEST_MAIN builds the application and runs the private slots in their declared order,
// initTestCase first.
QTEST_MAIN(TestServerWeb)
#include "tst_serverweb.moc"
