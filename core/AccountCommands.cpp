/*
 * Handles the server's replies about the user's own account. Register binds each command name to a
 * member handler. Each handler reads numbered fields of the incoming WireMessage, may update
 * tables held by m_dm, and reports through the dialog and main-window services. The recovery and
 * email-confirmation replies build a mail and send it through the shared SMTP client, and a
 * message is shown only after that recipient's send succeeds. Every handler returns Flow::Next
 * except RMatchForget, which returns Flow::EndBody.
 */
#include "AccountCommands.h"

#include "DataTables.h"
#include "Dialogs.h"
#include "MailMessage.h"
#include "MainWindowOps.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "SmtpClient.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"

#include <memory>

// The dispatcher keeps callables bound to this object, so this object must outlive any dispatching
// of these commands.
void AccountCommands::Register(Dispatcher &dispatcher)
{
    using namespace std::placeholders;
    // Turns the UTF-16 literal into a QString and binds the member-function pointer to this; _1
    // forwards the WireMessage unchanged.
    const auto row = [&](const char16_t *command, Flow (AccountCommands::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command), std::bind(handler, this, _1));
    };
    row(u"RSysShowMsg", &AccountCommands::RSysShowMsg);
    row(u"downloadNewVersion", &AccountCommands::downloadNewVersion);
    row(u"RGetBInfo", &AccountCommands::RGetBInfo);
    row(u"RGetUsersOnlineCount", &AccountCommands::RGetUsersOnlineCount);
    row(u"RSetInfo", &AccountCommands::RSetInfo);
    row(u"RNotMatchForget", &AccountCommands::RNotMatchForget);
    row(u"RMatchForget", &AccountCommands::RMatchForget);
    row(u"RConfirmCodeChangeEmail", &AccountCommands::RConfirmCodeChangeEmail);
    row(u"RAddBlockUser", &AccountCommands::RAddBlockUser);
    row(u"RAddBUser", &AccountCommands::RAddBUser);
    row(u"RDelBList", &AccountCommands::RDelBList);
}

AccountCommands::Flow AccountCommands::RSysShowMsg(const WireMessage &m)
{
    // Field 1 carries the whole text to show.
    m_services.dialogs->Show(Dialogs::Kind::Message, m.Field(1));
    return Flow::Next;
}

AccountCommands::Flow AccountCommands::downloadNewVersion(const WireMessage &)
{
    // The download callback is optional; without it the command does nothing.
    if (m_services.showDownloadWindow)
        m_services.showDownloadWindow();
    return Flow::Next;
}

AccountCommands::Flow AccountCommands::RGetBInfo(const WireMessage &m)
{
    LocalTable &info = m_dm.InfoTable;
    // Every notice adds a row, so notices pile up in InfoTable and are never replaced.
    info.Append();
    info.SetText(u"Info", m.Field(1));
    MainWindowOps &window = *m_services.window;
    // The ticker is started only once; later notices only add rows for a running ticker.
    if (!window.TickerRunning()) {
        // The first row becomes the ticker's current row.
        info.First();
        window.StartTicker(info.Text(u"Info"));
    }
    return Flow::Next;
}

// Example: a count of 37 is shown only when AccountLevel compares at or above "4" as text, while a
// count of 51 is shown to everyone.
AccountCommands::Flow AccountCommands::RGetUsersOnlineCount(const WireMessage &m)
{
    // Small numbers are shown to the staff only.
    if (DigitsToInt(m.Field(1)) > 50 || m_dm.AccountLevel >= u"4")
        m_services.window->SetOnlineCountText(QStringLiteral("Users online now : ") + m.Field(1));
    return Flow::Next;
}

AccountCommands::Flow AccountCommands::RSetInfo(const WireMessage &m)
{
    // When field 6 is "Not", only a success message is shown and no local account data changes.
    if (m.Field(6) == u"Not") {
        m_services.dialogs->Show(Dialogs::Kind::Message,
                                 QStringLiteral("Information has been Updated Successfully"));
        return Flow::Next;
    }
    LocalTable &accounts = m_dm.AccountTable;
    // If the current name has no row, nothing is changed or saved and no message appears.
    if (!accounts.Locate(u"Name", m_dm.OwnName))
        return Flow::Next;
    // The old name is kept before OwnName is overwritten so that, on a rename, the stored password
    // under the old name can be dropped.
    const QString oldName = m_dm.OwnName;
    // Reply layout: field 1 name, 2 country, 3 sex, 4 age, 5 password.
    accounts.SetText(u"Name", m.Field(1));
    accounts.SetText(u"Pass", m.Field(5));
    accounts.SetText(u"Country", m.Field(2));
    accounts.SetText(u"Sex", m.Field(3));
    accounts.SetText(u"Age", m.Field(4));
    m_dm.OwnName = m.Field(1);
    m_dm.OwnPassword = m.Field(5);
    // The password store changes only when SavePassword is 1; the table row and in-memory values
    // are updated either way.
    if (m_dm.SavePassword == 1) {
        if (oldName != m_dm.OwnName)
            m_services.passwords->Forget(oldName);
        m_services.passwords->Write(m_dm.OwnName, m_dm.OwnPassword);
    }
    // Writes the whole table to the Users file in the program folder so the new details persist.
    SaveAccountTable(accounts, m_dm.ProgramFolder() + LocalFile::Users);
    m_services.dialogs->Show(Dialogs::Kind::Message,
                             QStringLiteral("Your Information has been Updated Successfully"));
    return Flow::Next;
}

AccountCommands::Flow AccountCommands::RNotMatchForget(const WireMessage &m)
{
    m_services.dialogs->Show(Dialogs::Kind::Message, m.Field(1));
    return Flow::Next;
}

QString AccountCommands::SiteText() const
{
    // Supplies the closing line of both mails and the contact note after a recovery mail.
    return m_dm.SitePage(QString()).toString();
}

AccountCommands::Flow AccountCommands::RMatchForget(const WireMessage &m)
{
    MailMessage mail;
    // Recovery reply layout: field 1 nickname, 2 confirmation code, 3 recipient address, 4
    // password; the greeting uses OwnName, not field 1.
    mail.to = m.Field(3);
    mail.subject = QStringLiteral("Parlomex Accout Recovery");
    mail.bodyLines = {
        QStringLiteral("Welcome ") + m_dm.OwnName,
        QString(),
        QStringLiteral("Here is your Parlomex Account Password."),
        QStringLiteral(
            "In order to change your password please login and go to Messanger->Setup Preferences"),
        QStringLiteral(" select change password option then provide new one Password"),
        QString(),
        QStringLiteral("          ***** Your Nickname:  ") + m.Field(1),
        QStringLiteral("          ***** Your Email Confirmation code: ") + m.Field(2),
        QStringLiteral("          ***** Your Login Password:  ") + m.Field(4),
        QString(),
        QStringLiteral("--------------------------------------------------------------"),
        QStringLiteral("Please keep this information to recover your password Again :"),
        QString(),
        QStringLiteral("Parlomex Administration"),
        SiteText(),
    };
    // Each note line starts on a new line indented by ten spaces.
    const QString indent = QStringLiteral("\n          ");
    SendMail(
        mail,
        QStringLiteral("Note: ") + indent +
            QStringLiteral("-Your Password has been mailed to your (inbox/spam folder) successfully.") +
            indent +
            QStringLiteral("-If you do not receive any email then your provided email address is incorrect") +
            indent + QStringLiteral("-Please Contact Parlomex Administration at ") + SiteText());
    // This is the only handler here that returns EndBody instead of Next.
    return Flow::EndBody;
}

AccountCommands::Flow AccountCommands::RConfirmCodeChangeEmail(const WireMessage &m)
{
    MailMessage mail;
    // Confirmation reply layout: field 2 code, 3 password, 4 question, 5 answer, 6 recipient
    // address; the nickname comes from OwnName.
    mail.to = m.Field(6);
    mail.subject = QStringLiteral("Parlomex Nick Confirmation");
    mail.bodyLines = {
        QStringLiteral("Welcome ") + m_dm.OwnName,
        QString(),
        QStringLiteral("Thank you for registering to Parlomex. There is only one step left"),
        QStringLiteral("before you can begin enjoying the most exciting Multimedia Community on"),
        QStringLiteral(" the net.  We need you to confirm that you received this email."),
        QString(),
        QStringLiteral("          ***** Your Nickname:  ") + m_dm.OwnName,
        QStringLiteral("          ***** Your Email Confirmation code: ") + m.Field(2),
        QStringLiteral("          ***** Your Login Password:  ") + m.Field(3),
        QString(),
        QStringLiteral("On your first time login you will be asked for this confirmation code.  Simply type"),
        QStringLiteral(" it in once and you are done.  You will never be asked for it again."),
        QString(),
        QStringLiteral("Please keep this information to recover your password:"),
        QStringLiteral("          ***** Your Secret Question: ") + m.Field(4),
        QStringLiteral("          ***** Your Secret Answer: ") + m.Field(5),
        QString(),
        QStringLiteral("Parlomex Administration"),
        SiteText(),
    };
    // The prompt to open the mailbox appears only once this mail is reported as sent.
    SendMail(mail, QStringLiteral("Please Open Your Email Account For Confirmation Code"));
    return Flow::Next;
}

void AccountCommands::SendMail(const MailMessage &mail, const QString &confirmation)
{
    // The connection handle lives in a shared_ptr copied into the lambda, so the lambda can
    // disconnect itself. The handle stays alive for as long as the lambda exists.
    SmtpClient *smtp = m_services.resources->Smtp();
    // The answer that belongs to this mail is the first one for its recipient.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        smtp, &SmtpClient::SendFinished, m_dm.MainClient,
        [this, to = mail.to, confirmation, connection](const QString &recipient, bool ok, const QString &) {
            // Results for other recipients are ignored. The first result for this address ends the
            // connection, whether the send succeeded or failed.
            if (recipient != to)
                return;
            QObject::disconnect(*connection);
            if (ok)
                m_services.dialogs->Show(Dialogs::Kind::Message, confirmation);
        });
    // The handler is connected before sending so that a finish signal emitted during Send is not
    // missed.
    smtp->Send(mail);
}

AccountCommands::Flow AccountCommands::BlockedUser(const WireMessage &m, const QString &message)
{
    LocalTable &accounts = m_dm.AccountTable;
    // Field 2 is written to the BlockedUsers column and also named in the message; nothing happens
    // if the current name has no row.
    if (accounts.Locate(u"Name", m_dm.OwnName)) {
        accounts.SetText(u"BlockedUsers", m.Field(2));
        m_services.dialogs->Show(Dialogs::Kind::Message, message);
    }
    return Flow::Next;
}

AccountCommands::Flow AccountCommands::RAddBlockUser(const WireMessage &m)
{
    // Differs from RAddBUser only in the message wording.
    return BlockedUser(m, QStringLiteral("User : ") + m.Field(2) + QStringLiteral("  Blocked OK"));
}

AccountCommands::Flow AccountCommands::RAddBUser(const WireMessage &m)
{
    return BlockedUser(m, QStringLiteral("User ") + m.Field(2) + QStringLiteral("  Blocked OK"));
}

AccountCommands::Flow AccountCommands::RDelBList(const WireMessage &m)
{
    // Only the message: the remembered account stays as it is.
    if (m_dm.AccountTable.IndexOf(u"Name", m_dm.OwnName) >= 0)
        m_services.dialogs->Show(Dialogs::Kind::Message, QStringLiteral("User ") + m.Field(1) +
                                                             QStringLiteral("Block User Deleted OK"));
    return Flow::Next;
}
