#pragma once

#include "DataTables.h"
#include "LocalTable.h"
#include "RestrictionSwitches.h"
#include "StartOptions.h"
#include "UserRights.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class FtpClient;
class TComClient;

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
    quint16 VoicePort = 0;
    quint16 VideoPort = 0;
    RestrictionSwitches Restrictions;
    AUserDataPer UserRights;

    // Server and web site
    QString SiteAddress;    // host of the web pages (and of the server unless --server)
    QString ConnectAddress; // host of the server link
    quint16 ServerPort = DefaultServerPort;
    int ConnectAttempts = 0;
    QString BrowserKind;

    // Local settings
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

    QString Path(const QString &relative) const { return m_programFolder + relative; }

    QString m_programFolder;
};
