/*
 * Routes each request by path and builds the page. The form paths go to the account form handlers,
 * other POSTs and unknown methods get 405, and GET pages read accounts and the web store and fill
 * templates. Any read failure becomes Failure, a logged 500 with a generic text, and lookups that
 * find nothing become NotFound. Now supplies the current time in seconds, and m_lastBanner carries
 * the banner rotation from one request to the next.
 */
#include "WebSite.h"

#include "PhotoService.h"
#include "ResetMailer.h"
#include "ServerLog.h"
#include "ServerSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A number at the end of a path such as "/Profile-User-12"; -1 when it is not one.
qint64 NumberAfter(const QString &path, QStringView prefix)
{
    if (!path.startsWith(prefix))
        return -1;
    const QStringView digits = QStringView(path).mid(prefix.size());
    // At most 18 digits, so the value always fits in a qint64: "/Profile-User-12" gives 12, while
    // "/Profile-User-" and "/Profile-User-1a" give -1.
    if (digits.isEmpty() || digits.size() > 18)
        return -1;
    // Non-ASCII digits pass isDigit but are refused here.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            return -1;
    return digits.toLongLong();
}

bool IsWebAddress(const QString &text)
{
    // Only absolute http or https addresses with a host pass, so a banner link or picture with any
    // other scheme is left out.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// Escaped text whose line breaks stay line breaks.
QString Paragraphs(const QString &text)
{
    // The text is escaped first so the inserted br tags stay markup, and Windows line ends are
    // folded first so each gives one break, not two.
    QString html = HtmlEscape(text);
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

// The suffix is matched case-insensitively; an empty result makes PhotoPath treat the file as no
// photo.
QByteArray PictureType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return QByteArrayLiteral("image/jpeg");
    if (suffix == u"png")
        return QByteArrayLiteral("image/png");
    if (suffix == u"gif")
        return QByteArrayLiteral("image/gif");
    if (suffix == u"bmp")
        return QByteArrayLiteral("image/bmp");
    return {};
}

// PhotoPath refuses larger files, and Photo never reads more than this.
constexpr qint64 kMaxPhotoBytes = 8 * 1024 * 1024;

} // namespace

WebSite::WebSite(const ServerSettings &settings, const QString &dataDir, QSqlDatabase db, quint16 port)
    : Now([] { return QDateTime::currentSecsSinceEpoch(); }), m_settings(settings), m_db(db), m_accounts(db),
      m_store(db), m_templates(dataDir), m_hasher(settings.HashOpsLimit, settings.HashMemLimit, 1),
      m_registrations(settings.WebRegistrationsPerHour), m_resets(settings.WebResetsPerHour),
      m_profileFailures(settings.WebProfileFailuresPerHour), m_mailer(std::make_unique<ResetMailer>(settings)),
      m_port(port), m_standInHash(m_hasher.Hash(QStringLiteral("no member has this password")))
{
}

WebSite::~WebSite() = default;

WebResponse WebSite::Handle(const WebRequest &request)
{
    const QString &path = request.Path;
    const bool post = request.Verb == WebRequest::Method::Post;
    // Other methods are refused before routing, even on addresses that exist.
    if (request.Verb == WebRequest::Method::Other)
        return Notice(405, QStringLiteral("Not allowed"), QStringLiteral("This address takes GET and POST only."));

    if (path == u"/NewAccount.pmx" || path == u"/NewAccountWithProgram.pmx")
        return Register(request);
    if (path == u"/ForgetPassword.pmx")
        return Forgot(request);
    if (path == u"/ResetPassword.pmx")
        return Reset(request);
    if (path == u"/EditProfile.pmx")
        return EditProfile(request);
    // Order matters: the form paths above take POST, and every other path refuses it.
    if (post)
        return Notice(405, QStringLiteral("Not allowed"), QStringLiteral("This page takes no form."));

    if (path == u"/" || path == u"/index.html")
        return Home();
    if (const qint64 id = NumberAfter(path, u"/Profile-User-"); id >= 0)
        return Profile(id);
    if (const qint64 id = NumberAfter(path, u"/Photo-User-"); id >= 0)
        return Photo(id);
    // The slice drops "/flags/" (7 characters) and ".png" (4), so "/flags/12.png" gives "12".
    if (path.startsWith(u"/flags/") && path.endsWith(u".png"))
        return Flag(path.mid(7, path.size() - 11));
    if (path == u"/ParlomexBanners.pmx")
        return Banner(request);
    if (path == u"/Messages.pmx" || path == u"/smsparlomexbyuidparlomexseen")
        return Messages();
    if (path == u"/Support.pmx")
        return TextPage(QStringLiteral("Customer Support"), m_settings.WebSupportText);
    if (path == u"/InviteYourFrind.pmx")
        return TextPage(QStringLiteral("Tell a Friend about Parlomex"), m_settings.WebInviteText);
    if (path == u"/DownloadParlomex.pmx")
        return TextPage(QStringLiteral("Download Parlomex"), m_settings.WebDownloadText);
    if (path == u"/CreateRoom.pmx")
        return TextPage(QStringLiteral("Create a Room"), m_settings.WebCreateRoomText);
    if (const qint64 number = NumberAfter(path, u"/Live-Parlomex-"); number >= 0)
        return Live(number);
    return NotFound();
}

WebResponse WebSite::NotFound()
{
    return Notice(404, QStringLiteral("Not found"), QStringLiteral("There is no such page on this site."));
}

WebResponse WebSite::Notice(int status, const QString &title, const QString &text, const QString &moreHtml)
{
    return WebResponse::Html(status, m_templates.Page(QStringLiteral("notice.html"), title,
                                                      {{QStringLiteral("text"), text}},
                                                      {{QStringLiteral("more"), moreHtml}}));
}

// The detail goes to the log only; the visitor sees the same generic 500 page for every failure.
WebResponse WebSite::Failure(const QString &what, const QString &error)
{
    LogLine(QStringLiteral("web: %1: %2").arg(what, error));
    return Notice(500, QStringLiteral("Not available"),
                  QStringLiteral("The site cannot answer this now. Please try again later."));
}

WebResponse WebSite::Home()
{
    return WebResponse::Html(200, m_templates.Page(QStringLiteral("home.html"), QStringLiteral("Parlomex")));
}

QString WebSite::PhotoPath(const AccountRecord &account) const
{
    // The name is the member's own photo as the chat server accepted it (a plain file
    // name made of its user id); the folder is the operator's.
    if (m_settings.WebPhotoFolder.isEmpty() || account.Photo.isEmpty() ||
        !PhotoService::Refusal(account.Photo, account.Id).isEmpty() || PictureType(account.Photo).isEmpty())
        return {};
    // Every check above must pass: a folder is set, PhotoService accepts the name for this user
    // id, and the suffix is a known picture type.
    const QString path = QDir(m_settings.WebPhotoFolder).filePath(account.Photo);
    const QFileInfo info(path);
    // A missing file, a folder, or a file over 8 MiB gives an empty path, which callers treat as
    // no photo.
    return info.isFile() && info.size() <= kMaxPhotoBytes ? path : QString();
}

WebResponse WebSite::Profile(qint64 id)
{
    bool read = false;
    const std::optional<AccountRecord> account = m_accounts.FindById(id, &read);
    if (!read)
        return Failure(QStringLiteral("profile"), m_accounts.Error());
    if (!account)
        return NotFound();
    const std::optional<WebStore::MemberPage> page = m_store.PageOf(id, &read);
    if (!read)
        return Failure(QStringLiteral("profile"), m_store.Error());

    const QString country = m_countries.NameOf(account->Country);
    // The code is trimmed and read as a number for the link, so " 12" links to "/flags/12.png",
    // the form Flag accepts.
    const QString flag = CountryNames::FlagFile(account->Country).isEmpty()
                             ? QString()
                             : QStringLiteral("<img src=\"/flags/%1.png\" height=\"14\" alt=\"\">")
                                   .arg(account->Country.trimmed().toInt());
    // The picture is linked only when PhotoPath finds the file, so a profile never shows a broken
    // image.
    const QString photo = PhotoPath(*account).isEmpty()
                              ? QString()
                              : QStringLiteral("<img src=\"/Photo-User-%1\" width=\"120\" alt=\"\">").arg(id);
    // Any value other than M or F leaves the field blank.
    const QString sex = account->Sex == u"M" ? QStringLiteral("Male")
                        : account->Sex == u"F" ? QStringLiteral("Female")
                                               : QString();
    // A missing page, or an about text of blanks only, shows the placeholder.
    const QString about = page && !page->About.trimmed().isEmpty()
                              ? Paragraphs(page->About)
                              : QStringLiteral("<i>Nothing here yet.</i>");
    // Only what the find window shows anyway: never the mail address, level or address.
    return WebResponse::Html(
        200, m_templates.Page(QStringLiteral("profile.html"), account->Name,
                              {{QStringLiteral("name"), account->Name},
                               {QStringLiteral("country"), country},
                               {QStringLiteral("sex"), sex},
                               {QStringLiteral("age"), account->Age > 0 ? QStringLiteral("Age: %1").arg(account->Age)
                                                                        : QString()}},
                              {{QStringLiteral("photo"), photo},
                               {QStringLiteral("flag"), flag},
                               {QStringLiteral("about"), about}}));
}

WebResponse WebSite::Photo(qint64 id)
{
    bool read = false;
    const std::optional<AccountRecord> account = m_accounts.FindById(id, &read);
    if (!read)
        return Failure(QStringLiteral("photo"), m_accounts.Error());
    // An unknown id and an account without a usable photo both end in 404.
    const QString path = account ? PhotoPath(*account) : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return NotFound();
    WebResponse response;
    response.ContentType = PictureType(account->Photo);
    // The path is checked again through PhotoPath on each request, and the read is capped at 8 MiB
    // even if the file grew since the check.
    response.Body = file.read(kMaxPhotoBytes);
    // no-cache lets a browser keep the picture but makes it ask again each time, so a new photo
    // shows.
    response.Headers << qMakePair(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    return response;
}

WebResponse WebSite::Flag(const QString &code)
{
    const QString path = CountryNames::FlagFile(code);
    QFile file(path);
    // Only the plain decimal form of a number passes: "012", "+12" or "ab" differ from what toInt
    // prints back, so they get 404.
    if (path.isEmpty() || code != QString::number(code.toInt()) || !file.open(QIODevice::ReadOnly))
        return NotFound();
    WebResponse response;
    response.ContentType = QByteArrayLiteral("image/png");
    response.Body = file.readAll();
    // Flags may be cached for a day (86400 seconds).
    response.Headers << qMakePair(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=86400"));
    return response;
}

WebResponse WebSite::Banner(const WebRequest &request)
{
    bool read = false;
    std::optional<WebStore::Banner> banner;
    bool numeric = false;
    const qint64 id = request.QueryValue(QStringLiteral("id")).toLongLong(&numeric);
    // An id of 0, a negative id or a non-numeric one falls back to rotation; a positive id shows
    // that banner and leaves the rotation where it was.
    if (numeric && id > 0) {
        banner = m_store.BannerById(id, &read);
    } else {
        // Each load shows the next banner, as the chat server's banner requests go round.
        banner = m_store.NextBanner(m_lastBanner, &read);
        if (banner)
            m_lastBanner = banner->Id;
    }
    if (!read)
        return Failure(QStringLiteral("banner"), m_store.Error());
    if (!banner) // no banners: the client hides its strip
        return NotFound();
    QString text = HtmlEscape(banner->Text);
    // The link and picture are used only when they are http or https addresses, and they are
    // escaped into the attribute.
    if (IsWebAddress(banner->Link))
        text = QStringLiteral("<a href=\"%1\">%2</a>").arg(HtmlEscape(banner->Link), text);
    const QString picture = IsWebAddress(banner->Picture)
                                ? QStringLiteral("<img src=\"%1\" height=\"60\" alt=\"\">").arg(HtmlEscape(banner->Picture))
                                : QString();
    return WebResponse::Html(200, m_templates.Fill(QStringLiteral("banner.html"), {},
                                                   {{QStringLiteral("text"), text},
                                                    {QStringLiteral("picture"), picture}}));
}

WebResponse WebSite::Messages()
{
    bool newsRead = false;
    // At most 20 news items.
    const QList<WebStore::News> news = m_store.LatestNews(20, &newsRead);
    if (!newsRead)
        return Failure(QStringLiteral("messages"), m_store.Error());
    bool tickersRead = false;
    const QStringList tickers = m_accounts.TickerTexts(&tickersRead);
    if (!tickersRead)
        return Failure(QStringLiteral("messages"), m_accounts.Error());

    QString newsHtml;
    for (const WebStore::News &item : news) {
        // Dates are shown in UTC as yyyy-MM-dd, whatever the server's time zone.
        const QString date = QDateTime::fromSecsSinceEpoch(item.CreatedAt, Qt::UTC).toString(u"yyyy-MM-dd");
        newsHtml += QStringLiteral("<p><b>%1</b><br>%2</p>\n").arg(date, Paragraphs(item.Text));
    }
    if (newsHtml.isEmpty())
        newsHtml = QStringLiteral("<p><i>No news.</i></p>\n");
    QString tickerHtml;
    for (const QString &ticker : tickers)
        tickerHtml += QStringLiteral("<li>%1</li>\n").arg(HtmlEscape(ticker));
    // The list is wrapped in ul tags only when it has items; otherwise a placeholder stands alone.
    tickerHtml = tickerHtml.isEmpty() ? QStringLiteral("<p><i>Nothing today.</i></p>\n")
                                      : QStringLiteral("<ul>\n") + tickerHtml + QStringLiteral("</ul>\n");
    return WebResponse::Html(200, m_templates.Page(QStringLiteral("messages.html"), QStringLiteral("Messages"), {},
                                                   {{QStringLiteral("news"), newsHtml},
                                                    {QStringLiteral("tickers"), tickerHtml}}));
}

WebResponse WebSite::TextPage(const QString &title, const QString &text)
{
    // The operator's text from the settings goes in as a template value.
    return WebResponse::Html(200, m_templates.Page(QStringLiteral("text.html"), title, {{QStringLiteral("text"), text}}));
}

WebResponse WebSite::Live(qint64 number)
{
    bool read = false;
    const std::optional<WebStore::LiveRoom> room = m_store.RoomByNumber(number, &read);
    if (!read)
        return Failure(QStringLiteral("live page"), m_store.Error());
    if (!room)
        return NotFound();
    return WebResponse::Html(200, m_templates.Page(QStringLiteral("live.html"), room->Name,
                                                   {{QStringLiteral("name"), room->Name},
                                                    {QStringLiteral("welcome"), room->Welcome},
                                                    {QStringLiteral("static"), room->StaticText}}));
}

QString WebSite::PublicUrl() const
{
    QString url = m_settings.WebPublicUrl.trimmed();
    // An empty setting falls back to localhost on the port actually bound.
    if (url.isEmpty())
        url = QStringLiteral("http://localhost:%1").arg(m_port);
    // Trailing slashes are cut so that appending a path that starts with '/' gives no double
    // slash.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
