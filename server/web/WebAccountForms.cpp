// The site's account forms: registration, the forgotten password and its reset link,
// and the about text of the profile page.
#include "WebSite.h"

#include "AccountRules.h"
#include "MailMessage.h"
#include "ResetMailer.h"
#include "ServerLog.h"
#include "ServerSettings.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace {

// Longer addresses are refused on the registration form before IsMailAddress is asked.
constexpr int kMaxEmailLength = 254;
// Counted in UTF-16 code units, as QString::size counts: 500 pass and 501 are refused.
constexpr int kMaxAboutLength = 500;

QString ProblemsHtml(const QStringList &problems)
{
    // No problems gives an empty string, so the template's problems slot stays empty; each problem
    // is escaped because some quote what the visitor typed, such as a taken name.
    if (problems.isEmpty())
        return {};
    QString html = QStringLiteral("<ul style=\"color:#b00000\">\n");
    for (const QString &problem : problems)
        html += QStringLiteral("<li>%1</li>\n").arg(HtmlEscape(problem));
    return html + QStringLiteral("</ul>\n");
}

// 32 random bytes as the link's secret; only its hash is stored, so the database alone
// does not give working links.
QByteArray NewResetToken()
{
    // 32 bytes in unpadded base64url make 43 characters of letters, digits, '-' and '_', so the
    // token can go into the link's query string without escaping.
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray TokenHash(const QString &token)
{
    // Forgot stores this hex SHA-256 and Reset looks it up, so both must hash the token the same
    // way.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The account rules' reasons as sentences on the form.
QString Sentence(const QString &reason)
{
    // For example "too short" becomes "Too short.", a text already ending in '.' gets no second
    // one, and an empty reason becomes ".".
    QString text = reason;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text.endsWith(u'.') ? text : text + u'.';
}

void NewPasswordProblems(const QString &password, const QString &again, QStringList &problems)
{
    // This yields at most one problem: the two fields are compared only once the password itself
    // passes the rules.
    if (const std::optional<QString> problem = AccountRules::PasswordProblem(password))
        problems << Sentence(*problem);
    else if (password != again)
        problems << QStringLiteral("The two passwords are not the same.");
}

} // namespace

bool WebSite::CsrfOk(const WebRequest &request) const
{
    // A missing field or cookie arrives empty and fails Check's shape tests.
    return m_csrf.Check(request.Form.value(QStringLiteral("csrf")).toLatin1(),
                        request.CookieValue(CsrfTokens::CookieName()), Now());
}

WebResponse WebSite::Form(int status, const WebRequest &request, const QString &name, const QString &title,
                          QHash<QString, QString> values, const QStringList &problems)
{
    const QByteArray cookie = request.CookieValue(CsrfTokens::CookieName());
    // Issue keeps a valid cookie nonce, so several open forms share one cookie. Every form, error
    // pages included, gets a fresh token, so sending it again after a 403 works.
    const CsrfTokens::Issued issued = m_csrf.Issue(cookie, Now());
    values.insert(QStringLiteral("csrf"), QString::fromLatin1(issued.Token));
    WebResponse response = WebResponse::Html(
        status, m_templates.Page(name, title, values, {{QStringLiteral("problems"), ProblemsHtml(problems)}}));
    // Set-Cookie is sent only when a new nonce was drawn, that is, when the cookie was absent or
    // malformed. HttpOnly keeps it from page scripts, and SameSite=Lax keeps other sites' POSTs
    // from carrying it.
    if (issued.Nonce != cookie)
        response.Headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                      CsrfTokens::CookieName() + '=' + issued.Nonce +
                                          "; Path=/; HttpOnly; SameSite=Lax");
    // A form is never kept by a cache, nor its token.
    response.Headers << qMakePair(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

WebResponse WebSite::Register(const WebRequest &request)
{
    const QString title = QStringLiteral("Register New Account");
    // Any non-zero WebRegistration opens the form; 0 refuses it with 403 for GET and POST alike.
    if (m_settings.WebRegistration == 0)
        return Notice(403, title, QStringLiteral("New accounts are not made on this site; ask the administrator of "
                                                 "this service for one."));
    // Posting back to the request's own path keeps both registration addresses working.
    QHash<QString, QString> values{{QStringLiteral("action"), request.Path}};
    if (request.Verb != WebRequest::Method::Post)
        return Form(200, request, QStringLiteral("register.html"), title, values, {});

    const QString name = request.Form.value(QStringLiteral("name")).trimmed();
    const QString email = request.Form.value(QStringLiteral("email")).trimmed();
    const QString password = request.Form.value(QStringLiteral("password"));
    // Name and e-mail are echoed back into the form; the password never is.
    values.insert(QStringLiteral("name"), name);
    values.insert(QStringLiteral("email"), email);
    if (!CsrfOk(request))
        return Form(403, request, QStringLiteral("register.html"), title, values,
                    {QStringLiteral("This form has expired or did not come from this site. Please send it again.")});
    const qint64 now = Now();
    // Allows only checks the budget, which is spent at the end, so only accounts actually made
    // count against an address.
    if (!m_registrations.Allows(request.Peer, now)) {
        LogLine(QStringLiteral("web: refused: registration from %1: too many this hour").arg(request.Peer));
        return Form(429, request, QStringLiteral("register.html"), title, values,
                    {QStringLiteral("Too many accounts were made from your address in the last hour. "
                                    "Please try again later.")});
    }

    QStringList problems;
    if (const std::optional<QString> problem = AccountRules::NameProblem(name))
        problems << Sentence(*problem);
    NewPasswordProblems(password, request.Form.value(QStringLiteral("password2")), problems);
    if (email.size() > kMaxEmailLength || !IsMailAddress(email))
        problems << QStringLiteral("The e-mail address is not one a mail can be sent to.");
    bool read = false;
    // The name is looked up only when nothing else is wrong. A miss with read still false is a
    // database failure, not a free name.
    if (problems.isEmpty() && m_accounts.FindByName(name, &read))
        problems << QStringLiteral("The name %1 is taken; please choose another.").arg(name);
    else if (problems.isEmpty() && !read)
        return Failure(QStringLiteral("registration"), m_accounts.Error());
    if (!problems.isEmpty())
        return Form(422, request, QStringLiteral("register.html"), title, values, problems);

    AccountRecord account;
    account.Name = name;
    account.Colour = AccountRules::LevelColour(0);
    account.PasswordHash = m_hasher.Hash(password);
    // An empty hash means hashing failed, and no account is made.
    if (account.PasswordHash.isEmpty())
        return Failure(QStringLiteral("registration"), QStringLiteral("hashing the password failed"));
    // accounts.first().Id is read after the insert, so the list is kept in a variable rather than
    // passed as a temporary.
    QList<AccountRecord> accounts{account};
    if (!m_accounts.AddAccounts(accounts)) {
        // Another form may have taken the name a moment ago.
        if (m_accounts.FindByName(name))
            return Form(422, request, QStringLiteral("register.html"), title, values,
                        {QStringLiteral("The name %1 is taken; please choose another.").arg(name)});
        return Failure(QStringLiteral("registration"), m_accounts.Error());
    }
    // A failed e-mail store is only logged: the account stays, but has no address for reset links.
    if (!m_store.SetEmail(accounts.first().Id, email))
        LogLine(QStringLiteral("web: the e-mail address of %1 was not stored: %2").arg(LogSafe(name), m_store.Error()));
    m_registrations.Spend(request.Peer, now);
    LogLine(QStringLiteral("web: account %1 (user id %2) made from %3")
                .arg(LogSafe(name))
                .arg(accounts.first().Id)
                .arg(request.Peer));
    return Notice(200, QStringLiteral("Welcome"),
                  QStringLiteral("Your account %1 is ready. Log in from the program with this name and password.")
                      .arg(name));
}

WebResponse WebSite::Forgot(const WebRequest &request)
{
    const QString title = QStringLiteral("Forgot Password");
    if (request.Verb != WebRequest::Method::Post)
        return Form(200, request, QStringLiteral("forgot.html"), title, {}, {});
    if (!CsrfOk(request))
        return Form(403, request, QStringLiteral("forgot.html"), title, {},
                    {QStringLiteral("This form has expired or did not come from this site. Please send it again.")});
    // This is checked before the budget, so asking a service that cannot send mail spends nothing.
    if (!m_mailer->IsConfigured())
        return Notice(503, title, QStringLiteral("This service cannot send mails; please ask its administrator "
                                                 "to set a new password for you."));
    const qint64 now = Now();
    if (!m_resets.Allows(request.Peer, now)) {
        LogLine(QStringLiteral("web: refused: reset request from %1: too many this hour").arg(request.Peer));
        return Form(429, request, QStringLiteral("forgot.html"), title, {},
                    {QStringLiteral("Too many links were asked for from your address in the last hour. "
                                    "Please try again later.")});
    }
    // Unlike registration, every accepted request spends the budget, whether or not an account
    // matches, so the budget behaves the same for names that exist and names that do not.
    m_resets.Spend(request.Peer, now);

    // A name, or an address that may belong to several accounts.
    const QString who = request.Form.value(QStringLiteral("who")).trimmed();
    QList<AccountRecord> accounts;
    // read starts true, so an empty field skips both lookups and gets the usual answer.
    bool read = true;
    // Anything containing '@' is looked up as an address, which may match several accounts; ids
    // whose account is gone are skipped.
    if (who.contains(u'@')) {
        for (const qint64 id : m_store.AccountsWithEmail(who, &read))
            if (std::optional<AccountRecord> account = m_accounts.FindById(id))
                accounts << *account;
    } else if (!who.isEmpty()) {
        if (std::optional<AccountRecord> account = m_accounts.FindByName(who, &read))
            accounts << *account;
    }
    if (!read)
        return Failure(QStringLiteral("reset request"), m_store.Error() + m_accounts.Error());
    // Rounded up to whole minutes, at least 1: 900 seconds give 15, 901 give 16, and 0 gives 1.
    const int minutes = qMax(1, (m_settings.WebResetLinkSeconds + 59) / 60);
    // Passes a cutoff one day (86400 seconds) back, on every request.
    m_store.ForgetResetsBefore(now - 86400);
    for (const AccountRecord &account : std::as_const(accounts)) {
        const std::optional<WebStore::MemberPage> page = m_store.PageOf(account.Id);
        // The mail goes to the address stored on the member page, never to the typed text;
        // accounts without a valid address are skipped silently.
        if (!page || !IsMailAddress(page->Email))
            continue;
        // Each account gets its own token; only its hash is stored, expiring WebResetLinkSeconds
        // from now.
        const QByteArray token = NewResetToken();
        if (!m_store.AddReset(TokenHash(QString::fromLatin1(token)), account.Id,
                              now + m_settings.WebResetLinkSeconds)) {
            LogLine(QStringLiteral("web: reset link for %1 not stored: %2").arg(LogSafe(account.Name), m_store.Error()));
            continue;
        }
        // The raw token appears only in the mail's link.
        m_mailer->Send(page->Email, account.Name,
                       PublicUrl() + QStringLiteral("/ResetPassword.pmx?token=") + QString::fromLatin1(token), minutes);
    }
    // The same answer whether or not the account exists or has an address.
    return Notice(200, title,
                  QStringLiteral("If an account with that name or e-mail address exists and has an e-mail address, "
                                 "a link to choose a new password is on its way. It works once, within %1 minutes.")
                      .arg(minutes));
}

WebResponse WebSite::Reset(const WebRequest &request)
{
    const QString title = QStringLiteral("Choose a New Password");
    const bool post = request.Verb == WebRequest::Method::Post;
    // A GET brings the token in the query; the POST brings it back from the form field filled from
    // values below.
    const QString token = post ? request.Form.value(QStringLiteral("token")) : request.QueryValue(QStringLiteral("token"));
    const QByteArray hash = TokenHash(token);
    bool read = false;
    const std::optional<WebStore::Reset> reset = m_store.FindReset(hash, &read);
    if (!read)
        return Failure(QStringLiteral("reset link"), m_store.Error());
    const qint64 now = Now();
    // An empty token is refused here even if its hash matched a stored reset. A link is expired
    // from ExpiresAt on, so at now equal to ExpiresAt it already gives 410.
    if (token.isEmpty() || !reset || reset->Used || now >= reset->ExpiresAt)
        return Notice(410, title,
                      QStringLiteral("This link is not valid: it was used already, it is too old, or it was never "
                                     "given out. Ask for a new one on the \"Forgot Password\" page."),
                      QStringLiteral("<p><a href=\"/ForgetPassword.pmx\">Forgot Password</a></p>"));
    // The token goes into the form so that the POST carries it back.
    const QHash<QString, QString> values{{QStringLiteral("token"), token}};
    if (!post)
        return Form(200, request, QStringLiteral("reset.html"), title, values, {});
    // The link is checked before the CSRF token, so a dead link gives 410 even when sent from a
    // stale form.
    if (!CsrfOk(request))
        return Form(403, request, QStringLiteral("reset.html"), title, values,
                    {QStringLiteral("This form has expired or did not come from this site. Please send it again.")});
    QStringList problems;
    // The password is not put into values, so error pages never show it.
    const QString password = request.Form.value(QStringLiteral("password"));
    NewPasswordProblems(password, request.Form.value(QStringLiteral("password2")), problems);
    if (!problems.isEmpty())
        return Form(422, request, QStringLiteral("reset.html"), title, values, problems);
    const QByteArray passwordHash = m_hasher.Hash(password);
    if (passwordHash.isEmpty())
        return Failure(QStringLiteral("reset"), QStringLiteral("hashing the password failed"));
    // Spent before the password changes: of two answers sent at once only one counts.
    if (!m_store.UseReset(hash))
        return Notice(410, title, QStringLiteral("This link was used already."));
    if (!m_accounts.SetPasswordHash(reset->AccountId, passwordHash))
        return Failure(QStringLiteral("reset"), m_accounts.Error());
    // Any other outstanding links of the account are spent too; a failure here is only logged,
    // because the password is already set.
    if (!m_store.UseAllResets(reset->AccountId))
        LogLine(QStringLiteral("web: other reset links of user id %1 stay: %2").arg(reset->AccountId).arg(m_store.Error()));
    LogLine(QStringLiteral("web: password of user id %1 set through a reset link").arg(reset->AccountId));
    return Notice(200, title, QStringLiteral("Your new password is set. Log in from the program with it."));
}

WebResponse WebSite::EditProfile(const WebRequest &request)
{
    const QString title = QStringLiteral("Edit Your Profile");
    if (request.Verb != WebRequest::Method::Post)
        return Form(200, request, QStringLiteral("editprofile.html"), title, {}, {});
    const QString name = request.Form.value(QStringLiteral("name")).trimmed();
    const QString about = request.Form.value(QStringLiteral("about"));
    // The password is left out of the values echoed back.
    const QHash<QString, QString> values{{QStringLiteral("name"), name}, {QStringLiteral("about"), about}};
    if (!CsrfOk(request))
        return Form(403, request, QStringLiteral("editprofile.html"), title, values,
                    {QStringLiteral("This form has expired or did not come from this site. Please send it again.")});
    const qint64 now = Now();
    // This budget counts wrong names or passwords only; Spend is called on that branch alone.
    if (!m_profileFailures.Allows(request.Peer, now))
        return Form(429, request, QStringLiteral("editprofile.html"), title, values,
                    {QStringLiteral("Too many wrong passwords from your address in the last hour. "
                                    "Please try again later.")});
    // The length is checked before any lookup or hashing.
    if (about.size() > kMaxAboutLength)
        return Form(422, request, QStringLiteral("editprofile.html"), title, values,
                    {QStringLiteral("The text about you is at most %1 characters.").arg(kMaxAboutLength)});
    bool read = false;
    const std::optional<AccountRecord> account = m_accounts.FindByName(name, &read);
    if (!read)
        return Failure(QStringLiteral("profile form"), m_accounts.Error());
    const QString password = request.Form.value(QStringLiteral("password"));
    const bool verified = PasswordHasher::Verify(account ? account->PasswordHash : m_standInHash, password);
    if (!account || !verified) {
        m_profileFailures.Spend(request.Peer, now);
        LogLine(QStringLiteral("web: refused: profile form for %1 from %2: wrong name or password")
                    .arg(LogSafe(name), request.Peer));
        return Form(403, request, QStringLiteral("editprofile.html"), title, values,
                    {QStringLiteral("The member name or the password is wrong.")});
    }
    // Stored by user id, the same id the profile link below uses.
    if (!m_store.SetAbout(account->Id, about))
        return Failure(QStringLiteral("profile form"), m_store.Error());
    return Notice(200, title, QStringLiteral("Your profile is saved."),
                  QStringLiteral("<p><a href=\"/Profile-User-%1\">See your profile</a></p>").arg(account->Id));
}
