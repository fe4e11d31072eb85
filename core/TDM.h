#pragma once

#include "DataTables.h"
#include "LocalTable.h"
#include "RestrictionSwitches.h"
#include "SessionServices.h"
#include "StartOptions.h"
#include "UserRights.h"
#include "UserSettings.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

class AccountCommands;
class AudioDevices;
class ContactCommands;
class DesktopNotifier;
class Dispatcher;
class FtpClient;
class QTimer;
class SessionCommands;
class TComClient;
class TlsTrust;
class TrayIcon;

// The data module: the server link, the local tables and the state every window reads.
// Creating it runs the start-up: folders, local files, tables. Destroying it deletes the
// temporary pictures. It lives as long as the program.
class TDM : public QObject
{
    Q_OBJECT

public:
    // `programFolder` ends with "/" and exists. `server` (from the command line) takes
    // the place of init_ip.ini's address.
    explicit TDM(const QString &programFolder, const std::optional<ServerAddress> &server = std::nullopt,
                 QObject *parent = nullptr);
    ~TDM() override;

    const QString &ProgramFolder() const { return m_programFolder; }

    // Interface text n of the language file; empty when there is none.
    QString Text(int n) const { return InterfaceTexts.value(n); }

    // Switches the interface texts to a language (its file must exist, else "english").
    void LoadLanguageFile(const QString &language);
    // Writes Data/font.dat from the font settings below, then loads their language.
    void SaveFontSettings();

    // The server link: created with the connect address and port, opened by the main
    // window's server timer.
    TComClient *MainClient = nullptr;

    // Starts the session: the link events, the server messages and the tray icon, with
    // the windows and services they act on. Called once, when the main window exists.
    void StartSession(const SessionServices &services);

    // The table of server commands; windows that arrive later register theirs here.
    Dispatcher &Commands() { return *m_dispatcher; }
    // Null before StartSession.
    TrayIcon *Tray() const { return m_tray; }
    // The notices of arrived messages (the desktop's notification service on the session
    // bus, else the tray's balloon). Null before StartSession.
    DesktopNotifier *Notifier() const { return m_notifier; }

    // A page of the configured web site ("/NewAccount.pmx").
    QUrl SitePage(const QString &path) const;

    // Seals a request and writes it on MainClient while the link is up; false (nothing
    // sent) otherwise.
    bool SendRequest(QStringView command, const QStringList &fields);

    // The OnRead handler of MainClient: one frame body.
    void MainClientRead(const QByteArray &body);
    // The link events of MainClient.
    void MainClientLookup();
    void MainClientConnecting();
    void MainClientConnect();
    void MainClientDisconnect();
    // A connection attempt failed (or an open link failed): the main window's line says so.
    void MainClientError();

    // Closes the link on purpose (the program is ending, or the server logged this
    // client off): it is not reopened by itself.
    void CloseLink();

    // Watches the link after a disconnect and after login (10 s): while the link is down
    // the main window's line says so and the server timer keeps trying. Nothing waits
    // for the user, so an unattended client comes back as soon as the server does.
    QTimer *CheckConnectTimer = nullptr;
    void CheckConnectTimerTimer();
    // Closes the main window one tick after QuitProgram.
    QTimer *CloseTimer = nullptr;
    void CloseTimerTimer();
    // Stops the ticker and ends the program one timer tick later.
    void QuitProgram();

    // The photo service (Data/services.ini [ftp]); quietly off without an account. Its
    // login is checked at start-up without waiting for it.
    FtpClient *Ftp = nullptr;

    LocalTable AUserTable = MakeAUserTable();
    LocalTable PUserTable = MakePUserTable();
    LocalTable CountryTable = MakeCountryTable();
    LocalTable AccountTable = MakeAccountTable();
    LocalTable MsgFormTable = MakeMsgFormTable();
    LocalTable ChatFormTable = MakeChatFormTable();
    LocalTable InfoTable = MakeInfoTable();
    LocalTable RoomTable = MakeRoomTable();

    // Session
    QString ClientVersion;
    QString OwnName;
    QString OwnPassword;
    QString MachineId;
    QString OwnUserId;
    QString AccountLevel; // one digit, compared as text
    bool LoggedIn = false;
    bool LoginDone = false; // set by an accepted login until the main window is next shown
    QString OwnColour;      // colour number text of RGetUserIdDColor
    QString ProfileId;
    bool ProfileRequestPending = false;
    QString BlockedListCaption; // the blocked-users list's one entry after login
    // The conversation windows' two system notes, each shown once until any conversation
    // window is shown again.
    bool OfflineNoteShown = false;
    bool ContactListNoteShown = false;
    quint16 VoicePort = 0;
    // The audio devices voice windows use; owned by whoever sets it (a test, or a demo).
    // Null: each window opens the devices the "Audio Setup" page chose.
    AudioDevices *Audio = nullptr;
    quint16 VideoPort = 0;
    RestrictionSwitches Restrictions;
    AUserDataPer UserRights;

    // Server and web site
    QString SiteAddress;    // host of the web pages (and of the server unless --server)
    // The web site when it is not http://SiteAddress: another port (parlomexd's web port),
    // https behind a proxy. From --site or line 2 of init_ip.ini; empty otherwise.
    QUrl SiteUrl;
    QString ConnectAddress; // host of the server link
    quint16 ServerPort = DefaultServerPort;
    // TLS to the server (line 3 of init_ip.ini: "tls", or "tls no-verify"; or the start
    // options); the pinned certificates are kept in tls_pins.txt of the program folder.
    void UseTls(bool on, bool verify = true);
    int ConnectAttempts = 0;
    // The handshake texts of client and server (Data/services.ini [handshake]).
    QString ClientHandshake;
    QString ServerHandshake;
    QString BrowserKind;

    // Local settings
    UserSettings Preferences;
    QString EchoPresetName;
    int LastAccountNumber = 0; // 1-based row of AccountTable; 0 = none
    int SavePassword = 0;      // 0 or 1
    QString AutoLogin;         // "1" or "0"
    bool HotKeyRegistered = false;

    // Language and fonts (Data/font.dat)
    QString Language;
    QString CharsetText;
    int Charset = 1;
    QString FontName;
    std::array<int, 4> FontNumbers = {6, 6, 7, 8};
    QStringList InterfaceTexts;

    // The one source of the theme: the colour of the chat pages.
    QColor PageColour = QColor(Qt::white);
    QString PageColourText;

private:
    void ResetSession();
    void CreateFolders();
    void ReadServerAddress(const std::optional<ServerAddress> &server);
    std::unique_ptr<TlsTrust> m_tlsTrust;
    void ReadHandshakeTexts();
    void ReadEchoPreset();
    void ReadOptions();
    void ReadFontSettings();
    void WriteFontFile() const;
    void WritePageTemplates();
    void ReadFavorites();
    void OpenTables();
    // Starts the photo service's login check; the result arrives later, a failure is
    // silent.
    void ConnectFtpClient();
    // What the main window's line says while the link is down.
    QString LinkDownLine() const;

    QString Path(const QString &relative) const { return m_programFolder + relative; }

    QString m_programFolder;
    SessionServices m_services;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<SessionCommands> m_sessionCommands;
    std::unique_ptr<AccountCommands> m_accountCommands;
    std::unique_ptr<ContactCommands> m_contactCommands;
    TrayIcon *m_tray = nullptr;
    DesktopNotifier *m_notifier = nullptr;
    // Set by CloseLink: the link's end is wanted, so it is neither watched nor reopened.
    bool m_linkClosedOnPurpose = false;
};
