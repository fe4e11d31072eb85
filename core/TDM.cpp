/*
 * TDM holds the client's state and its link to the server. The constructor reads the settings
 * files of the program folder in a fixed order and prepares the link without handlers.
 * StartSession, called once, creates the command sets, registers them with the dispatcher and
 * wires the link's callbacks, so every body read from the server goes to the dispatcher.
 * Disconnects start the retry timers unless CloseLink closed the link on purpose, and QuitProgram
 * closes the main window a second later. Methods that need the session services return early until
 * StartSession has run.
 */
#include "TDM.h"

#include "AccountCommands.h"
#include "ContactCommands.h"
#include "ContactTreeOps.h"
#include "DesktopNotifier.h"
#include "Dialogs.h"
#include "Dispatcher.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "HtmlHelpers.h"
#include "LanguageFile.h"
#include "MachineId.h"
#include "MainWindowOps.h"
#include "ParlomexVersion.h"
#include "ProgramFolder.h"
#include "ServiceAccount.h"
#include "SessionCommands.h"
#include "SystemHelpers.h"
#include "TComClient.h"
#include "TlsTrust.h"
#include "TResForm.h"
#include "TextHelpers.h"
#include "TrayIcon.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

namespace {

const QString DefaultEchoPreset = QStringLiteral("Reverb.Distance Echo");
const QString DefaultFontName = QStringLiteral("Tahoma");
// The texts parlomexd expects and answers with unless its settings say otherwise.
const QString DefaultClientHandshake = QStringLiteral("$5041524C");
const QString DefaultServerHandshake = QStringLiteral("$4F4D4558");
// Every 10 seconds, a link that is still down is reported again.
constexpr int kCheckConnectMs = 10000;
// QuitProgram waits one second before the window closes.
constexpr int kCloseMs = 1000;

} // namespace

TDM::TDM(const QString &programFolder, const std::optional<ServerAddress> &server, QObject *parent)
    : QObject(parent), MainClient(new TComClient(this)), CheckConnectTimer(new QTimer(this)),
      CloseTimer(new QTimer(this)), Preferences(programFolder),
      m_programFolder(programFolder),
      m_dispatcher(std::make_unique<Dispatcher>())
{
    CheckConnectTimer->setInterval(kCheckConnectMs);
    CloseTimer->setInterval(kCloseMs);
    connect(CheckConnectTimer, &QTimer::timeout, this, &TDM::CheckConnectTimerTimer);
    connect(CloseTimer, &QTimer::timeout, this, &TDM::CloseTimerTimer);

    // Relative names are appended straight to this folder, so the slash goes on before the first
    // of them.
    if (!m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
    m_tlsTrust = std::make_unique<TlsTrust>(Path(QStringLiteral("tls_pins.txt")));
    // Sized before the language file is loaded into it.
    InterfaceTexts.resize(InterfaceTextCount);

    // The order matters: the language of the font settings picks the language file,
    // and the tables are loaded last.
    ResetSession();
    CreateFolders();
    ReadServerAddress(server);
    ReadHandshakeTexts();
    ReadEchoPreset();
    ReadOptions();
    ReadFontSettings();
    LoadLanguageFile(Language);
    WritePageTemplates();
    ReadFavorites();
    OpenTables();
    ConnectFtpClient();
}

TDM::~TDM()
{
    // The link may still report its end while the members below are going.
    MainClient->OnRead = nullptr;
    MainClient->OnConnect = nullptr;
    MainClient->OnDisconnect = nullptr;
    MainClient->OnLookup = nullptr;
    MainClient->OnConnecting = nullptr;
    MainClient->OnError = nullptr;
    // Temporary files and downloaded web images are thrown away on every exit.
    DeleteFilesInFolder(Path(Folder::Temp));
    DeleteFilesInFolder(Path(Folder::WebImages));
}

void TDM::LoadLanguageFile(const QString &language)
{
    Language = ::LoadLanguageFile(m_programFolder, language, InterfaceTexts);
}

void TDM::SaveFontSettings()
{
    // The file is written first, so the language just chosen is the one loaded.
    WriteFontFile();
    LoadLanguageFile(Language);
}

void TDM::WriteFontFile() const
{
    // Uses the line order that ReadFontSettings reads: language, charset, font name, then the four
    // numbers.
    QStringList lines = {Language, CharsetText, FontName};
    for (const int number : FontNumbers)
        lines << QString::number(number);
    WriteTextLines(Path(LocalFile::Font), lines);
}

void TDM::ResetSession()
{
    Restrictions = RestrictionSwitches();
    BrowserKind = DetectBrowser();
    ClientVersion = QStringLiteral(PARLOMEX_VERSION);
    // Name and password are cleared, so a reconnect before the next login sends no Login.
    OwnName.clear();
    OwnPassword.clear();
    MachineId = MachineIdText();
}

void TDM::CreateFolders()
{
    // The program folder is chosen writable; should a folder still fail, the files in it
    // are skipped one by one as missing files are.
    QDir root(m_programFolder);
    for (const QString &folder :
         {Folder::Data, Folder::WebPages, Folder::WebImages, Folder::Sound, Folder::Lang})
        root.mkpath(folder);
}

void TDM::ReadServerAddress(const std::optional<ServerAddress> &server)
{
    // The command line wins over init_ip.ini and leaves the site address and the TLS setting
    // untouched.
    ConnectAttempts = 0;
    ServerPort = DefaultServerPort;
    if (server) {
        SiteAddress = server->host;
        ServerPort = server->port.value_or(DefaultServerPort);
    } else if (const std::optional<QStringList> lines = ReadTextLines(Path(LocalFile::InitIp))) {
        // An empty file leaves the address empty: no connection is attempted.
        const QString line = lines->value(0).trimmed();
        // "example.org:3000" gives host example.org and port 3000; a line that does not parse is
        // kept whole as the host, with the default port.
        const std::optional<ServerAddress> address = line.isEmpty() ? std::nullopt : ParseServerAddress(line);
        SiteAddress = address ? address->host : line;
        if (address && address->port)
            ServerPort = *address->port;
        // Line 2, when there is one, is the web site (its port, or https in front).
        if (const std::optional<QUrl> site = ParseSiteAddress(lines->value(1)))
            SiteUrl = *site;
        const QStringList tls = lines->value(2).simplified().toLower().split(u' ', Qt::SkipEmptyParts);
        if (tls.value(0) == u"tls")
            UseTls(true, tls.value(1) != u"no-verify");
    } else {
        // No init_ip.ini at all means the local server on the default port.
        SiteAddress = DefaultServerAddress;
    }
    ConnectAddress = SiteAddress;
    MainClient->SetHost(ConnectAddress);
    MainClient->SetPort(ServerPort);
}

void TDM::UseTls(bool on, bool verify)
{
    MainClient->UseTls = on;
    MainClient->VerifyCertificate = verify;
    // The client borrows the trust store; TDM owns it.
    MainClient->Trust = m_tlsTrust.get();
}

void TDM::ReadEchoPreset()
{
    EchoPresetName = DefaultEchoPreset;
    const std::optional<QStringList> lines = ReadTextLines(Path(LocalFile::EchoPreset));
    if (lines && !lines->isEmpty())
        EchoPresetName = lines->first();
}

void TDM::ReadOptions()
{
    const QString path = Path(LocalFile::Options);
    if (const std::optional<QStringList> lines = ReadTextLines(path)) {
        LastAccountNumber = DigitsToInt(lines->value(0));
        SavePassword = DigitsToInt(lines->value(1));
        WriteTextLines(path, *lines);
    } else {
        // The switches stay 0 for this run.
        WriteTextLines(path, {QString(), QStringLiteral("1")});
    }
}

void TDM::ReadFontSettings()
{
    // Defaults come first, so a missing or short file still leaves every value set.
    Language = SystemLanguageName(m_programFolder);
    CharsetText = QStringLiteral("1");
    FontName = DefaultFontName;
    FontNumbers = {6, 6, 7, 8};

    const std::optional<QStringList> lines = ReadTextLines(Path(LocalFile::Font));
    // A missing file is created from the defaults for the next start.
    if (!lines) {
        Charset = 1;
        WriteFontFile();
        return;
    }
    // Each line present sets its value; a short file keeps the defaults for the rest.
    if (lines->size() > 0)
        Language = lines->at(0);
    if (lines->size() > 1)
        CharsetText = lines->at(1);
    if (lines->size() > 2)
        FontName = lines->at(2);
    for (int i = 0; i < 4 && 3 + i < lines->size(); ++i)
        FontNumbers[i] = DigitsToInt(lines->at(3 + i));
    bool ok = false;
    // A charset line that is not a number falls back to 1.
    Charset = CharsetText.toInt(&ok);
    if (!ok)
        Charset = 1;
}

void TDM::WritePageTemplates()
{
    PageColourText = PageColour.name(QColor::HexRgb); // "#rrggbb", lower case
    WriteHtmlTemplates(m_programFolder, PageColourText);
}

void TDM::ReadFavorites()
{
    const QString path = Path(LocalFile::Favorite);
    if (const std::optional<QStringList> lines = ReadTextLines(path)) {
        // An empty file means "off"; it is left as it is.
        AutoLogin = lines->isEmpty() ? QStringLiteral("0") : lines->first();
    } else {
        // A missing file is created with auto-login on.
        WriteTextLines(path, {QStringLiteral("1")});
        AutoLogin = QStringLiteral("1");
    }
}

void TDM::OpenTables()
{
    // The account table is opened even without a users file; the users file fills it when present.
    AccountTable.Open();
    const QString countries = Path(LocalFile::Countries);
    if (QFileInfo::exists(countries))
        LoadTableFile(CountryTable, countries);
    const QString users = Path(LocalFile::Users);
    if (QFileInfo::exists(users))
        LoadTableFile(AccountTable, users);
}

void TDM::ConnectFtpClient()
{
    Ftp = new FtpClient(ReadServiceAccount(m_programFolder, QStringLiteral("ftp")), this);
    // Connects only when the ftp account reads as configured.
    if (Ftp->IsConfigured())
        Ftp->Connect();
}

void TDM::ReadHandshakeTexts()
{
    QSettings ini(Path(LocalFile::Services), QSettings::IniFormat);
    ClientHandshake = ini.value(QStringLiteral("handshake/client_text"), DefaultClientHandshake).toString();
    ServerHandshake = ini.value(QStringLiteral("handshake/server_text"), DefaultServerHandshake).toString();
}

QUrl TDM::SitePage(const QString &path) const
{
    // Without a site line, the page comes from the server's host over plain http.
    if (SiteUrl.isEmpty())
        return QUrl(QStringLiteral("http://") + SiteAddress + path);
    QUrl page = SiteUrl;
    QString base = page.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    page.setPath(base + path);
    return page;
}

bool TDM::SendRequest(QStringView command, const QStringList &fields)
{
    // Returns false without sending while the link is down; otherwise returns the client's own
    // result.
    if (!MainClient->Active())
        return false;
    return MainClient->SendRequest(BuildWireMessage(command, fields));
}

void TDM::StartSession(const SessionServices &services)
{
    Q_ASSERT(services.resources && services.window && services.dialogs && services.shell &&
             services.passwords);
    // A second call is ignored, so handlers are registered only once.
    if (m_sessionCommands)
        return;
    m_services = services;
    if (!m_services.terminate)
        m_services.terminate = [] { QCoreApplication::quit(); };

    m_sessionCommands = std::make_unique<SessionCommands>(*this, m_services);
    m_accountCommands = std::make_unique<AccountCommands>(*this, m_services);
    m_contactCommands = std::make_unique<ContactCommands>(*this, m_services);
    // All handlers are registered before the link's callbacks are set below, so the first body
    // read already finds them.
    m_sessionCommands->Register(*m_dispatcher);
    m_accountCommands->Register(*m_dispatcher);
    m_contactCommands->Register(*m_dispatcher);

    m_tray = new TrayIcon(*m_services.resources, *m_services.window, this);
    m_notifier = new DesktopNotifier(*m_tray, Preferences, QDBusConnection::sessionBus(), this);

    // Certificate questions and refusals from the TLS trust go through the dialogs, which exist
    // only from here on.
    m_tlsTrust->Ask = [this](const QString &question) {
        return m_services.dialogs->AskYesNo(Dialogs::Kind::Warning, question);
    };
    m_tlsTrust->OnRefused = [this](const QString &message) {
        m_services.dialogs->Show(Dialogs::Kind::Error, message);
    };
    MainClient->OnRead = [this](const QByteArray &body) { MainClientRead(body); };
    MainClient->OnLookup = [this] { MainClientLookup(); };
    MainClient->OnConnecting = [this] { MainClientConnecting(); };
    MainClient->OnConnect = [this] { MainClientConnect(); };
    MainClient->OnDisconnect = [this] { MainClientDisconnect(); };
    MainClient->OnError = [this] { MainClientError(); };
}

void TDM::MainClientRead(const QByteArray &body)
{
    // Each body read goes whole to the dispatcher.
    m_dispatcher->HandleBody(body);
}

void TDM::MainClientLookup()
{
    if (m_tray)
        m_tray->SetPicture(TResForm::Picture::ConImage);
}

void TDM::MainClientConnecting()
{
    MainClientLookup();
}

void TDM::MainClientConnect()
{
    // A new link counts as not closed on purpose, so losing it later is retried again.
    m_linkClosedOnPurpose = false;
    m_services.window->SetConnectionLine(QString());
    // The re-login travels before the handshake; the server holds it until the
    // handshake is right.
    if (LoggedIn) {
        // Login carries name, password, machine id and a single space, in that order; it is
        // skipped while any of the first three is empty.
        if (!OwnName.isEmpty() && !OwnPassword.isEmpty() && !MachineId.isEmpty())
            SendRequest(u"Login", {OwnName, OwnPassword, MachineId, QStringLiteral(" ")});
    } else {
        m_services.window->SetLoginControlsEnabled(true);
    }
    m_tray->SetPicture(TResForm::Picture::OnImage);
    // Handshake, then version; SendRequest skips either one if the link has gone in the meantime.
    SendRequest(u"CLIENT_SHAKE_HAND", {ClientHandshake});
    SendRequest(u"CLIENT_GETVER", {ClientVersion});
    m_services.resources->PlayEventSound(QStringLiteral("Connect.wav"));
}

void TDM::MainClientDisconnect()
{
    m_tray->SetPicture(TResForm::Picture::OffImage);
    if (LoggedIn) {
        ContactTreeOps &tree = m_services.window->ContactTree();
        // Each contact of the user table leaves the tree under the AIM node before the table is
        // emptied, so the tree shows none of them while the link is down.
        for (int row = 0; row < AUserTable.RecordCount(); ++row)
            tree.RemoveContactNode(QStringLiteral("AIM"), AUserTable.TextAt(row, u"Name"));
        AUserTable.EmptyTable();
        tree.Repaint();
    } else {
        m_services.window->SetLoginControlsEnabled(false);
    }
    // CloseLink has already stopped the retries; nothing more is said.
    if (m_linkClosedOnPurpose)
        return;
    // The logged-in flag stays: the next connection logs in again by itself. The server
    // timer tries again at once; before login the first failed attempt fills the line.
    if (LoggedIn)
        m_services.window->SetConnectionLine(LinkDownLine());
    // The check timer repeats the message every 10 seconds while the link stays down.
    m_services.window->StartServerTimer();
    CheckConnectTimer->start();
}

void TDM::MainClientError()
{
    // An open link that fails goes down first (MainClientDisconnect); what is left to
    // say is the same for a failed attempt and a failed link.
    if (MainClient->Active() || m_linkClosedOnPurpose)
        return;
    m_services.window->SetConnectionLine(LinkDownLine());
}

QString TDM::LinkDownLine() const
{
    // The link retries on its own; a certificate refused stays refused until restart.
    if (MainClient->UseTls) {
        // A refused certificate is named instead of the generic line.
        if (const QString refusal = m_tlsTrust->Refusal(MainClient->ServerName()); !refusal.isEmpty())
            return refusal;
    }
    const QString server = MainClient->Host() + u':' + QString::number(MainClient->Port());
    if (LoggedIn)
        return QStringLiteral("Connection had been disconnected, pls restart the program\n") +
               QStringLiteral("Reconnecting to the server ") + server + QStringLiteral("...");
    return QStringLiteral("Cannot reach the server ") + server + QStringLiteral(", retrying");
}

void TDM::CloseLink()
{
    // The flag is set before the link is closed, so the disconnect this causes does not start the
    // retries.
    m_linkClosedOnPurpose = true;
    CheckConnectTimer->stop();
    MainClient->SetActive(false);
}

void TDM::CheckConnectTimerTimer()
{
    // The timer keeps running after the link is back; the Active test makes those ticks do
    // nothing, and nothing happens before StartSession.
    if (!m_sessionCommands || MainClient->Active() || m_linkClosedOnPurpose)
        return;
    // The link is still down: say so again and make sure the attempts go on. The old
    // modal box held every attempt until someone closed it.
    m_services.window->SetConnectionLine(LinkDownLine());
    m_services.window->StartServerTimer();
}

void TDM::QuitProgram()
{
    if (!m_sessionCommands)
        return;
    m_services.window->StopTicker();
    // CloseTimerTimer closes the window one second later.
    CloseTimer->start();
}

void TDM::CloseTimerTimer()
{
    if (!m_sessionCommands)
        return;
    // Stopped first, so the window is asked to close only once.
    CloseTimer->stop();
    m_services.window->CloseWithoutAsking();
}
