#include "TDM.h"

#include "FileHelpers.h"
#include "FtpClient.h"
#include "HtmlHelpers.h"
#include "LanguageFile.h"
#include "MachineId.h"
#include "ProgramFolder.h"
#include "ServiceAccount.h"
#include "SystemHelpers.h"
#include "TComClient.h"
#include "TextHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString DefaultEchoPreset = QStringLiteral("Reverb.Distance Echo");
const QString DefaultFontName = QStringLiteral("Tahoma");

} // namespace

TDM::TDM(const QString &programFolder, const std::optional<ServerAddress> &server, QObject *parent)
    : QObject(parent), MainClient(new TComClient(this)), m_programFolder(programFolder)
{
    if (!m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
    InterfaceTexts.resize(InterfaceTextCount);

    // The order matters: the language of the font settings picks the language file,
    // and the tables are loaded last.
    ResetSession();
    CreateFolders();
    ReadServerAddress(server);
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
    DeleteFilesInFolder(Path(Folder::Temp));
    DeleteFilesInFolder(Path(Folder::WebImages));
}

void TDM::LoadLanguageFile(const QString &language)
{
    Language = ::LoadLanguageFile(m_programFolder, language, InterfaceTexts);
}

void TDM::SaveFontSettings()
{
    WriteFontFile();
    LoadLanguageFile(Language);
}

void TDM::WriteFontFile() const
{
    QStringList lines = {Language, CharsetText, FontName};
    for (const int number : FontNumbers)
        lines << QString::number(number);
    WriteTextLines(Path(LocalFile::Font), lines);
}

void TDM::ResetSession()
{
    Restrictions = RestrictionSwitches();
    BrowserKind = DetectBrowser();
    ClientVersion = QStringLiteral("0.0.1.6");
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
    ConnectAttempts = 0;
    ServerPort = DefaultServerPort;
    if (server) {
        SiteAddress = server->host;
        ServerPort = server->port.value_or(DefaultServerPort);
    } else if (const std::optional<QStringList> lines = ReadTextLines(Path(LocalFile::InitIp))) {
        // An empty file leaves the address empty: no connection is attempted.
        const QString line = lines->value(0).trimmed();
        const std::optional<ServerAddress> address = line.isEmpty() ? std::nullopt : ParseServerAddress(line);
        SiteAddress = address ? address->host : line;
        if (address && address->port)
            ServerPort = *address->port;
    } else {
        SiteAddress = DefaultServerAddress;
    }
    ConnectAddress = SiteAddress;
    MainClient->SetHost(ConnectAddress);
    MainClient->SetPort(ServerPort);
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
    Language = SystemLanguageName(m_programFolder);
    CharsetText = QStringLiteral("1");
    FontName = DefaultFontName;
    FontNumbers = {6, 6, 7, 8};

    const std::optional<QStringList> lines = ReadTextLines(Path(LocalFile::Font));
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
        WriteTextLines(path, {QStringLiteral("1")});
        AutoLogin = QStringLiteral("1");
    }
}

void TDM::OpenTables()
{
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
    if (Ftp->IsConfigured())
        Ftp->Connect();
}
