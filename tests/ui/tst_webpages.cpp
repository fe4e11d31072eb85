/*
 * Drives the client's web-backed windows against a started parlomexd server and checks what they
 * show, with every window created offscreen. initTestCase runs once before the tests and prepares
 * the data they read: a logged-in account, a ticker line, a member registered through the site
 * with a profile text and an uploaded photo, her admin-set details, and a contact link between the
 * two accounts. Each test then builds its own client with NewClient, so that client's SiteUrl
 * points at the server's web port. The last test starts a headless browser on two site pages and
 * inspects the PNG it writes.
 */
#include "ContactWindowsClient.h"
#include "ServerProcess.h"
#include "TAddForm.h"
#include "TInfoForm.h"
#include "TestClient.h"
#include "WebClient.h"
#include "WebPane.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <memory>

namespace {

// The same password serves both accounts and both site forms.
const QString kPassword = QStringLiteral("secret1");

// A picture for the photo service's folder.
QByteArray Png(const QColor &colour)
{
    // The photo is 24 by 24 pixels of one colour, so any pixel read back later can be compared
    // with that colour exactly, since PNG is lossless.
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The client's windows filled from the web site of the real parlomexd, offscreen: the
// profile window, the banner strip, the message pane, and the links that open the
// site's forms in the desktop browser. Then a real browser (headless Chromium) renders
// the registration and profile pages.
class TestWebPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> m_server;
    QTemporaryDir m_photoDir;
    QString m_rosaId;

    // Built from the port the server process reports, so it is valid only after initTestCase has
    // started the server.
    QUrl Site() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->WebPort())); }

    std::unique_ptr<ContactWindowsClient> NewClient()
    {
        // The callback sets the site address on the client's dm before the client connects, so its
        // windows load pages from this server and not from a fixed address.
        return std::make_unique<ContactWindowsClient>(m_server->TextPort(), QStringLiteral("127.0.0.1"),
                                                      [this](Client &c) { c.dm->SiteUrl = Site(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // The photo folder must be set before Start so the running server reads the photos written
        // into m_photoDir.
        m_server->SetSetting(QStringLiteral("web/photo_folder"), m_photoDir.path());
        QVERIFY(m_server->AddAccount(QStringLiteral("sam"), kPassword));
        QCOMPARE(m_server->Admin({"ticker", "add", "Jazz night on Friday"}).ExitCode, 0);
        QVERIFY(m_server->Start());

        // Rosa makes her account on the site, says something about herself there and
        // sets a photo as the client does (upload, then its name to the server).
        WebClient browser(m_server->WebPort());
        // The registration form requires the password twice; a 200 status is taken as the account
        // having been made.
        QCOMPARE(browser
                     .Submit(QStringLiteral("/NewAccount.pmx"), {{QStringLiteral("name"), QStringLiteral("rosa")},
                                                                {QStringLiteral("password"), kPassword},
                                                                {QStringLiteral("password2"), kPassword},
                                                                {QStringLiteral("email"), "rosa@parlomex.test"}})
                     .Status,
                 200);
        // The profile text holds markup so the profile test can check it is shown as literal text.
        QCOMPARE(browser
                     .Submit(QStringLiteral("/EditProfile.pmx"), {{QStringLiteral("name"), QStringLiteral("rosa")},
                                                                 {QStringLiteral("password"), kPassword},
                                                                 {QStringLiteral("about"), "Plays <b>jazz</b> piano."}})
                     .Status,
                 200);
        TestClient rosa(m_server->TextPort());
        const std::optional<WireMessage> login = rosa.LogIn(QStringLiteral("rosa"), kPassword);
        QVERIFY(login && login->Field(1) == u"OK");
        // Field 19 of the login reply is the member's id; it forms the profile and photo addresses
        // and the photo's file name.
        m_rosaId = login->Field(19);
        // The photo file is named after the id before the server is told about it, the same order
        // the client uses: upload first, then send the name.
        QFile photo(QDir(m_photoDir.path()).filePath(m_rosaId + QStringLiteral(".profile.png")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(Png(Qt::darkCyan));
        photo.close();
        rosa.Send(u"ChangeUserPhoto", {QStringLiteral("rosa"), m_rosaId + QStringLiteral(".profile.png")});
        // The photo change is handled without a reply the test can read, so it polls the public
        // profile page until it links a photo.
        QVERIFY(QTest::qWaitFor([&] {
            return browser.Get(QStringLiteral("/Profile-User-") + m_rosaId).Text().contains(QStringLiteral("Photo-User-"));
        }));
        // Set through the admin tool after registration; the profile test then expects the country
        // name to appear on the page.
        QCOMPARE(m_server->Admin({"account", "set", "rosa", "--country", "380", "--sex", "F", "--age", "29"}).ExitCode, 0);
        QVERIFY(m_server->AddContact(QStringLiteral("sam"), QStringLiteral("rosa")));
    }

    void profileWindowShowsTheMembersPage()
    {
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("sam"), kPassword, {}, {QStringLiteral("rosa")}));
        QVERIFY(c->Select(QStringLiteral("rosa")));
        QVERIFY(c->Choose(QStringLiteral("View Profile"), false));
        QVERIFY(QTest::qWaitFor([&] { return c->windows->InfoForm() != nullptr; }, 10000));
        TInfoForm *info = c->windows->InfoForm();
        // The info form's pane must point at the site's public profile address built from the
        // member's id.
        QCOMPARE(info->htmlProf->Url(), QUrl(Site().toString() + QStringLiteral("/Profile-User-") + m_rosaId));
        QVERIFY(QTest::qWaitFor([&] { return info->htmlProf->toPlainText().contains(QStringLiteral("rosa")); }, 10000));
        // The member's own words, shown as she typed them (no markup of hers applies).
        QVERIFY(info->htmlProf->toPlainText().contains(QStringLiteral("Plays <b>jazz</b> piano.")));
        // The country set by the admin tool appears as its name; the sign-up email must never
        // reach the page.
        QVERIFY(info->htmlProf->toPlainText().contains(QStringLiteral("Italy")));
        QVERIFY(!info->htmlProf->toPlainText().contains(QStringLiteral("rosa@parlomex.test")));
        // The photo arrives from the site and is laid into the page.
        const QUrl photo(QStringLiteral("/Photo-User-") + m_rosaId);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage shown =
                    info->htmlProf->document()->resource(QTextDocument::ImageResource, photo).value<QImage>();
                // A non-null image whose pixel matches the uploaded colour proves the pane shows
                // the image from the photo folder.
                return !shown.isNull() && shown.pixelColor(4, 4) == QColor(Qt::darkCyan);
            },
            10000));
        info->close();
    }

    void bannerStripShowsBannersOrFolds()
    {
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("sam"), kPassword));
        // No banners yet: the strip folds away rather than showing a note.
        TAddForm *form = c->windows->ShowAddForm();
        // Loading is asynchronous, so the test waits for the strip to fold and only then checks
        // its height.
        QVERIFY(QTest::qWaitFor([&] { return form->WebBrowser1->Collapsed(); }, 10000));
        QCOMPARE(form->WebBrowser1->height(), 0);
        // A site with no banners is not treated as a failure, so the unavailable note must not
        // appear.
        QVERIFY(!form->WebBrowser1->toPlainText().contains(WebPane::UnavailableText()));
        form->close();
        // The next ShowAddForm must make a fresh form that loads again, so the test first waits
        // for the old one to be gone.
        QVERIFY(QTest::qWaitFor([&] { return c->windows->AddForm() == nullptr; }, 10000));

        // The angle brackets test that the banner title is escaped and shown as text.
        QCOMPARE(m_server->Admin({"banner", "add", "Summer <festival>", "--link", "https://fest.example/"}).ExitCode, 0);
        form = c->windows->ShowAddForm();
        QVERIFY(QTest::qWaitFor(
            [&] { return form->WebBrowser1->toPlainText().contains(QStringLiteral("Summer <festival>")); }, 10000));
        QVERIFY(!form->WebBrowser1->Collapsed());
        // Once a banner is present, the strip opens to a fixed height of 71 pixels.
        QCOMPARE(form->WebBrowser1->height(), 71);
        // The banner's link leaves through the desktop browser.
        const QTextDocument *page = form->WebBrowser1->document();
        // The link stays in the document's HTML; a click on it goes to the desktop shell and not
        // to the pane.
        QVERIFY(page->toHtml().contains(QStringLiteral("https://fest.example/")));
    }

    void messagePaneShowsTheSitesMessages()
    {
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("sam"), kPassword));
        // The ticker line added before the server started must reach the main window's message
        // pane after login.
        QVERIFY(QTest::qWaitFor(
            [&] { return c->client.window->htmlSMS->toPlainText().contains(QStringLiteral("Jazz night on Friday")); },
            10000));
    }

    void registerAndForgotOpenTheFormsInTheBrowser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        // Each row names a login-window button, the site path it must open, and a field name that
        // proves the served page is the right form.
        QTest::newRow("register") << "btnRegister" << "/NewAccountWithProgram.pmx" << "password2";
        QTest::newRow("forgot") << "btnForgetPassword" << "/ForgetPassword.pmx" << "who";
    }

    void registerAndForgotOpenTheFormsInTheBrowser()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, field);
        const auto c = NewClient();
        auto *link = c->client.window->findChild<QPushButton *>(button);
        QVERIFY(link && link->isVisible());
        // The client's shell records the addresses it is asked to open, so one click must leave
        // exactly one entry.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(c->client.shell.opened, QList<QUrl>{QUrl(Site().toString() + path)});
        // What the browser gets there is the form.
        WebClient browser(m_server->WebPort());
        // Fetching the recorded address confirms the button opens a page the server really serves.
        const WebClient::Page page = browser.GetUrl(c->client.shell.opened.first());
        QCOMPARE(page.Status, 200);
        QVERIFY(page.Text().contains(QStringLiteral("name=\"%1\"").arg(field)));
    }

    // A real browser lays the pages out: the registration form and a profile, as PNG
    // (PARLOMEX_WEB_SCREENSHOTS names the folder to keep them in, e.g. docs/).
    void browserRendersRegistrationAndProfile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::newRow("registration") << "/NewAccount.pmx" << "web-registration.png";
        // This id is only known after initTestCase, so ROSA in the path is replaced with m_rosaId
        // before the browser starts.
        QTest::newRow("profile") << "/Profile-User-ROSA" << "web-profile.png";
    }

    void browserRendersRegistrationAndProfile()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        // The test is skipped, not failed, when no browser executable is found on PATH.
        if (chromium.isEmpty())
            QSKIP("Chromium is not installed (Debian package chromium); the pages are not rendered");
        QTemporaryDir profile;
        // Without the environment variable, the screenshots go into the temporary directory and
        // are deleted when the test ends.
        const QString folder = qEnvironmentVariableIsEmpty("PARLOMEX_WEB_SCREENSHOTS")
                                   ? profile.path()
                                   : qEnvironmentVariable("PARLOMEX_WEB_SCREENSHOTS");
        const QString out = QDir(folder).absoluteFilePath(file);
        // An old screenshot is removed first so a browser that writes nothing cannot pass on a
        // stale file.
        QFile::remove(out);
        path.replace(QStringLiteral("ROSA"), m_rosaId);
        QProcess browser;
        browser.setProcessChannelMode(QProcess::MergedChannels);
        // The browser gets its own profile directory and a 640 by 480 window, which the size check
        // below relies on.
        browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                                 QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("chromium")),
                                 QStringLiteral("--window-size=640,480"), QStringLiteral("--screenshot=") + out,
                                 Site().toString() + path});
        // The browser is given up to 90 seconds to load the page and write the file.
        QVERIFY(browser.waitForFinished(90000));
        const QImage shot(out);
        // If no image was written, the browser's merged output becomes the failure message.
        QVERIFY2(!shot.isNull(), browser.readAll().constData());
        QCOMPARE(shot.size(), QSize(640, 480));
        // The client's page colour, with the page's text drawn on it.
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(Qt::white));
        // Every second pixel in each direction is sampled, which gives 320 by 240, or 76800,
        // samples; more than 200 with lightness below 128 shows that text was drawn.
        int dark = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                dark += shot.pixelColor(x, y).lightness() < 128 ? 1 : 0;
        QVERIFY(dark > 200);
    }
};

QTEST_MAIN(TestWebPages)
#include "tst_webpages.moc"
