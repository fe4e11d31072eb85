/*
 * Handles the server messages of the login session: the handshake and version checks, the login
 * answer, the own id and colour, the "p" keep-alive and the two messages that end a session.
 * Register binds each handler to its message name. Each handler reads the message's fields by
 * position, updates the shared TDM state and drives the main window through MainWindowOps, then
 * returns a Flow to the dispatcher. RLogin asks for GetUserIdDColor while OwnUserId is still
 * empty; RGetUserIdDColor handles that answer and sets the own id and the user rights.
 */
#include "SessionCommands.h"

#include "ContactTreeOps.h"
#include "Dialogs.h"
#include "FieldNumbers.h"
#include "FtpClient.h"
#include "LocalFiles.h"
#include "MainWindowOps.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "Shell.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"
#include "UserRights.h"

#include <QColor>
#include <QDir>
#include <QTimer>

namespace {

// The contact-tree group that the own name is added to after login.
const QString OnlineGroup = QStringLiteral("AIM");

// Rank colours arrive as Windows colour values, 0x00BBGGRR.
QColor ColourOfRank(quint32 value)
{
    // For example, 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool IsAdministratorColour(quint32 colour)
{
    return colour == RankColor::CoAdmin || colour == RankColor::FullAdmin || colour == RankColor::TopAdmin;
}

} // namespace

void SessionCommands::Register(Dispatcher &dispatcher)
{
    using namespace std::placeholders;
    dispatcher.RegisterFirst(QStringLiteral("R_CLIENT_SHAKE_HAND"),
                             std::bind(&SessionCommands::R_CLIENT_SHAKE_HAND, this, _1));
    dispatcher.RegisterFirst(QStringLiteral("R_CLIENT_GETVER"),
                             std::bind(&SessionCommands::R_CLIENT_GETVER, this, _1));
    dispatcher.Register(QStringLiteral("RLogin"), std::bind(&SessionCommands::RLogin, this, _1));
    dispatcher.Register(QStringLiteral("RGetUserIdDColor"),
                        std::bind(&SessionCommands::RGetUserIdDColor, this, _1));
    dispatcher.Register(QStringLiteral("p"), std::bind(&SessionCommands::p, this, _1));
    dispatcher.Register(QStringLiteral("AlreadyLogin"), std::bind(&SessionCommands::AlreadyLogin, this, _1));
    dispatcher.Register(QStringLiteral("CloseUser"), std::bind(&SessionCommands::CloseUser, this, _1));
}

SessionCommands::Flow SessionCommands::R_CLIENT_SHAKE_HAND(const WireMessage &m)
{
    // Any other handshake text shows an error and ends the program.
    if (m.Field(1) == m_dm.ServerHandshake)
        return Flow::Next;
    m_services.dialogs->Show(Dialogs::Kind::Error,
                             QStringLiteral("Invalid Client attempting to connect to parlomex server"));
    m_services.terminate();
    return Flow::EndBody;
}

SessionCommands::Flow SessionCommands::R_CLIENT_GETVER(const WireMessage &m)
{
    if (m.Field(1) == m_dm.ClientVersion)
        return Flow::Next;
    m_services.dialogs->Show(Dialogs::Kind::Information,
                             QStringLiteral("New Parlomex messenger is available, kindly download it"));
    // The download page opens before the program ends.
    m_services.shell->OpenUrl(m_dm.SitePage(QStringLiteral("/DownloadParlomex.pmx")));
    m_services.terminate();
    return Flow::EndBody;
}

SessionCommands::Flow SessionCommands::RLogin(const WireMessage &m)
{
    // The wait ends with the answer, before any box about it; the five seconds of the
    // wait window are only its time-out.
    m_services.window->EndLoginWait();
    m_services.window->SetConnectionLine(QString());
    // Only the exact text "OK" in field 1 counts as accepted.
    if (m.Field(1) == u"OK")
        LoginAccepted(m);
    else
        LoginRefused(m);
    m_services.window->ShowWindow();
    // Sent without asking whether the link is up: a closed link drops it anyway.
    if (m_dm.OwnUserId.isEmpty())
        m_dm.MainClient->SendRequest(BuildWireMessage(u"GetUserIdDColor", {m_dm.OwnName}));
    return Flow::Next;
}

void SessionCommands::LoginRefused(const WireMessage &m)
{
    // Field 2 "NAME" offers to open the new-account page, showing texts 100 and 101 on two lines;
    // any other refusal shows text 14.
    if (m.Field(2) == u"NAME") {
        const QString offer = m_dm.Text(100) + QStringLiteral("\r\n") + m_dm.Text(101);
        if (m_services.dialogs->AskYesNo(Dialogs::Kind::Information, offer))
            m_services.shell->OpenUrl(m_dm.SitePage(QStringLiteral("/NewAccount.pmx")));
    } else {
        m_services.dialogs->Show(Dialogs::Kind::Information, m_dm.Text(14));
    }
}

void SessionCommands::LoginAccepted(const WireMessage &m)
{
    const QString name = m.Field(2);
    m_dm.OwnName = name;
    m_dm.OwnPassword = m.Field(3);
    m_dm.AccountLevel = m.Field(5);
    // The login answer's field positions: 2 name, 3 password, 5 account level, 7 restrictions, 9
    // and 10 the voice and video ports.
    ApplyServerFlags(m.Field(7), m_dm.Restrictions);
    m_dm.VoicePort = quint16(DigitsToInt(m.Field(9)));
    m_dm.VideoPort = quint16(DigitsToInt(m.Field(10)));
    m_dm.LoggedIn = true;
    m_dm.LoginDone = true;

    MainWindowOps &window = *m_services.window;
    // The support panel replaces the admin panel only for level "2" together with one of the three
    // administrator rank colours.
    window.ShowContactPanel(name, m_dm.AccountLevel,
                            m_dm.AccountLevel == u"2" && IsAdministratorColour(m_dm.UserRights.colour));
    window.ResendPresence();

    // The own row is added only once, so repeated logins leave one row for the name.
    if (m_dm.AUserTable.IndexOf(u"Name", name) < 0) {
        m_dm.AUserTable.Append();
        m_dm.AUserTable.SetText(u"Name", name);
        m_dm.AUserTable.SetText(u"Country", m.Field(4));
        m_dm.AUserTable.SetText(u"iconindex", m.Field(18));
        m_dm.AUserTable.SetText(u"id", m.Field(19));
    }
    window.ContactTree().AddContactNode(OnlineGroup, name, 0, QStringLiteral("1"), m.Field(8));
    window.ContactTree().Repaint();

    RememberAccount(m);

    window.StartOthersOnline();
    m_dm.CheckConnectTimer->start();
}

void SessionCommands::RememberAccount(const WireMessage &m)
{
    const QString name = m.Field(2);
    LocalTable &accounts = m_dm.AccountTable;
    m_dm.BlockedListCaption = m.Field(13);

    // An account not remembered here keeps its blocked-users value in a row named
    // "OK", which the login panel never lists. That row is found or added: the current
    // row may be another remembered account, which must not be overwritten.
    if (accounts.IndexOf(u"Name", name) < 0) {
        if (!accounts.Locate(u"Name", QStringLiteral("OK")))
            accounts.Append();
        accounts.SetText(u"Name", QStringLiteral("OK"));
        accounts.SetText(u"BlockedUsers", m.Field(6));
    }

    const int row = accounts.IndexOf(u"Name", name);
    if (row >= 0)
        SetOptionLine(0, QString::number(row + 1), m_dm.ProgramFolder());

    // Only the exact value 1 remembers the password and the account's fields.
    if (m_dm.SavePassword != 1)
        return;
    if (!accounts.Locate(u"Name", name))
        accounts.Append();
    accounts.SetText(u"Name", name);
    accounts.SetText(u"Pass", m.Field(3));
    accounts.SetText(u"Country", m.Field(4));
    accounts.SetText(u"Sex", m.Field(5));
    accounts.SetText(u"Age", m.Field(6));
    // The password goes to the keyring (or the user-only file), the rest to the file.
    m_services.passwords->Write(name, m.Field(3));
    SaveAccountTable(accounts, m_dm.ProgramFolder() + LocalFile::Users);
}

SessionCommands::Flow SessionCommands::RGetUserIdDColor(const WireMessage &m)
{
    // While a profile lookup waits, the answer belongs to it: only the id in field 3 is kept. The
    // flag is cleared so that the next answer is the own one again.
    if (m_dm.ProfileRequestPending) {
        m_dm.ProfileId = m.Field(3);
        m_dm.ProfileRequestPending = false;
        return Flow::Next;
    }
    // Field 2 is the colour, field 3 the id and field 4 the photo file name.
    const std::optional<int> userId = FieldInt(m.Field(3));
    const std::optional<int> level = FieldInt(m_dm.AccountLevel);
    const std::optional<quint32> colour = FieldUInt(m.Field(2));
    m_dm.OwnUserId = m.Field(3);
    m_dm.OwnColour = m.Field(2);
    ShowPhoto(m.Field(4));
    // The id, colour and photo are taken even when a number fails to parse; only the rights, the
    // label, the badge and the message pane are skipped then.
    if (!userId || !level || !colour)
        return Flow::Abandon;

    SetUserRights(m_dm.UserRights, *userId, *level, m_dm.OwnName, *colour);
    MainWindowOps &window = *m_services.window;
    window.SetOwnNameLabel(m_dm.OwnName, m_dm.OwnName, ColourOfRank(m_dm.UserRights.colour));
    window.SetRankPicture(m_services.resources->RankPicture(m_dm.UserRights.rankName));
    window.NavigateMessagePane(m_dm.SitePage(QStringLiteral("/smsparlomexbyuidparlomexseen")));
    return Flow::Next;
}

void SessionCommands::ShowPhoto(const QString &fileName)
{
    // A name from the network never leaves the pictures folder.
    const QString photo = FtpClient::SafeFileName(fileName);
    FtpClient *ftp = m_dm.Ftp;
    if (photo.isEmpty() || !ftp || !ftp->IsConnected())
        return;
    const QString folder = m_dm.ProgramFolder() + Folder::WebImages;
    // One answer per download: the connection ends with the first report of this name.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(ftp, &FtpClient::DownloadFinished, m_dm.MainClient,
                         [this, photo, connection](const QString &remoteName, const QString &localPath,
                                                   bool ok, const QString &) {
                             // Reports for other files leave the connection in place.
                             if (remoteName != photo)
                                 return;
                             QObject::disconnect(*connection);
                             if (ok)
                                 m_services.window->ShowProfilePhoto(localPath);
                         });
    ftp->Download(photo, folder);
}

SessionCommands::Flow SessionCommands::p(const WireMessage &)
{
    m_dm.MainClient->SendRequest(BuildWireMessage(u"p", {m_dm.OwnName}));
    return Flow::Next;
}

SessionCommands::Flow SessionCommands::AlreadyLogin(const WireMessage &)
{
    // Logged in elsewhere: this program must not log itself in again while the message
    // is up, which would throw the other session out in turn.
    m_dm.LoggedIn = false;
    // The link closes before the box is shown, and the program quits after it.
    m_dm.CloseLink();
    m_services.dialogs->Show(
        Dialogs::Kind::Message,
        QStringLiteral("You have been logged off as you have logged in from another location"));
    m_dm.QuitProgram();
    return Flow::Next;
}

SessionCommands::Flow SessionCommands::CloseUser(const WireMessage &)
{
    // The connection check stops before the window closes.
    m_dm.CheckConnectTimer->stop();
    // The room windows close with the main window.
    m_services.window->SetExitWithoutAsking(true);
    m_services.window->CloseWindow();
    return Flow::Next;
}
