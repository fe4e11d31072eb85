#pragma once

#include "AccountStore.h"
#include "AddressBudget.h"
#include "CountryNames.h"
#include "CsrfTokens.h"
#include "PasswordHasher.h"
#include "WebExchange.h"
#include "WebStore.h"
#include "WebTemplates.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

class ResetMailer;
struct ServerSettings;

// The service's web site: the pages the client opens (profiles, banners, messages,
// support, invite, download, create-room, a room's live page) and the account forms
// (registration, forgotten password and its reset link, the profile's about text).
// Lives on the web thread with its own database connection; every value a member or a
// request supplies reaches a page HTML-escaped and the database as a bound parameter.
class WebSite
{
public:
    // port: where the site listens, for the address of mailed links when no public
    // address is set.
    WebSite(const ServerSettings &settings, const QString &dataDir, QSqlDatabase db, quint16 port);
    ~WebSite();

    WebResponse Handle(const WebRequest &request);

    // The clock the site reads (seconds since the epoch).
    std::function<qint64()> Now;

private:
    WebResponse Home();
    WebResponse Profile(qint64 id);
    WebResponse Photo(qint64 id);
    WebResponse Flag(const QString &code);
    WebResponse Banner(const WebRequest &request);
    WebResponse Messages();
    WebResponse TextPage(const QString &title, const QString &text);
    WebResponse Live(qint64 number);
    WebResponse Register(const WebRequest &request);
    WebResponse Forgot(const WebRequest &request);
    WebResponse Reset(const WebRequest &request);
    WebResponse EditProfile(const WebRequest &request);

    WebResponse NotFound();
    WebResponse Notice(int status, const QString &title, const QString &text, const QString &moreHtml = {});
    WebResponse Failure(const QString &what, const QString &error);
    // A form page with a fresh token (and the nonce cookie when the browser has none).
    WebResponse Form(int status, const WebRequest &request, const QString &name, const QString &title,
                     QHash<QString, QString> values, const QStringList &problems);
    bool CsrfOk(const WebRequest &request) const;
    QString PhotoPath(const AccountRecord &account) const;
    QString PublicUrl() const;

    const ServerSettings &m_settings;
    QSqlDatabase m_db;
    AccountStore m_accounts;
    WebStore m_store;
    WebTemplates m_templates;
    CountryNames m_countries;
    CsrfTokens m_csrf;
    PasswordHasher m_hasher;
    AddressBudget m_registrations;
    AddressBudget m_resets;
    AddressBudget m_profileFailures;
    std::unique_ptr<ResetMailer> m_mailer;
    quint16 m_port;
    qint64 m_lastBanner = 0;
    // Checked when no account has the name given, so that the answer takes as long as
    // for a member's wrong password.
    QByteArray m_standInHash;
};
