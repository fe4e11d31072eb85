// The file-transfer parts of the conversation window: "&Send A File", the offer and its
// two links, and the handlers of the sending (FileClient) and receiving (FileServer)
// components.
#include "TMsgForm.h"

#include "ConversationRegistry.h"
#include "Dialogs.h"
#include "FileOfferLinks.h"
#include "TComClient.h"
#include "TDM.h"
#include "TSFileClient.h"
#include "TSFileNames.h"
#include "TSFileServer.h"
#include "TextHelpers.h"
#include "TranscriptView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTcpSocket>

namespace {

// Lines added under this name appear in the transcript as the window's own notes; kRefused instead
// goes under the peer's name and into the status line.
const QString kNotification = QStringLiteral("Notification");
const QString kDone = QStringLiteral("File transfered sucessfully.");
const QString kAborted = QStringLiteral("File transfer aborted.");
const QString kRefused = QStringLiteral("File transfer canseled by user.");

// The gauge counts bytes while they fit its integer range, else kibibytes.
int GaugeUnits(qint64 bytes, qint64 size)
{
    // Both the maximum and the value pass the same `size`, so they always share one unit. For
    // example, size 3221225472 is above 2147483647, so maximum 3145728 and received 1048576 show
    // as 1024; a 10485760-byte file counts plain bytes.
    return int(size > std::numeric_limits<int>::max() ? bytes / 1024 : bytes);
}

} // namespace

// Both components are children of the window and share its default received-files folder. Their
// callbacks are routed to the handlers below, with arguments the handlers don't use dropped. A new
// connection on the receiving side zeroes and hides the gauge.
void TMsgForm::BuildFileTransfer()
{
    m_files.receivedFolder = ReceivedFiles::DefaultFolder();
    FileClient = new TSFileClient(this);
    FileClient->setObjectName(QStringLiteral("FileClient"));
    FileServer = new TSFileServer(this);
    FileServer->setObjectName(QStringLiteral("FileServer"));
    // The server keeps its own copy of the folder, so SetReceivedFilesFolder updates both.
    FileServer->Folder = m_files.receivedFolder;

    FileClient->OnSend = [this] { FileClientSend(); };
    FileClient->OnTCPError = [this](const QString &) { FileClientTCPError(); };
    FileServer->OnGetPacket = [this](int, qint64 received, qint64 size) { FileServerGetPacket(received, size); };
    FileServer->OnGetFile = [this](const QString &path, const QString &name, const QString &) {
        FileServerGetFile(path, name);
    };
    FileServer->OnTCPConnect = [this] { ResetFileGauge(false); };
    FileServer->OnTCPError = [this](const QString &) { FileServerTCPError(); };
}

void TMsgForm::SetReceivedFilesFolder(const QString &folder)
{
    m_files.receivedFolder = folder;
    // FileServer is dereferenced, so this must not run before BuildFileTransfer.
    FileServer->Folder = folder;
}

void TMsgForm::ResetFileGauge(bool visible)
{
    FileGauge->setValue(0);
    FileGauge->setVisible(visible);
}

void TMsgForm::CloseFileSockets()
{
    FileClient->Close();
    FileServer->Close();
}

void TMsgForm::FlashUnlessActive()
{
    // Flashes the window and marks it flashing in the registry only when the user is not looking
    // at it.
    if (isMinimized() || !isActiveWindow()) {
        m_registry.SetFlash(Token(), true);
        StartFlashing();
    }
}

void TMsgForm::SendAFileClick()
{
    // A cancelled dialog gives an empty path. Folders and missing files are also rejected.
    const QString path = m_dialogs.AskOpenFileName(QStringLiteral("Send A File"), QStringLiteral("Any File (*)"),
                                                   this, QDir::currentPath());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    // The full path is kept even while offline, because StartFileUpload sends it once the peer
    // says OK. The offer carries peer, own name, base name and size text.
    FileClient->FileName = info.absoluteFilePath();
    if (m_dm.MainClient->Active())
        m_dm.SendRequest(u"PrivFile", {m_peerName, m_dm.OwnName, info.fileName(), SizeText(quint64(info.size()))});
}

void TMsgForm::ReceiveFileOffer(const QString &sender, const QString &fileName, const QString &sizeText,
                                bool newWindow)
{
    // An offer means the peer is online.
    SetPeerName(sender);
    SetPeerOnline(true);
    ShowRestingIcon();
    // The name is proposed in the save dialog later: from here on it is a plain base
    // name, whatever the sender wrote.
    AddConversationLine(sender, FileOfferLinks::OfferLine(sender, ReceivedFiles::SafeBaseName(fileName), sizeText));
    ShowStatusText(QStringLiteral("Incoming file transfer."));
    // A window made for the offer flashes even when active; an existing one only when unnoticed.
    if (newWindow) {
        m_registry.SetFlash(Token(), true);
        StartFlashing();
    } else {
        FlashUnlessActive();
    }
}

bool TMsgForm::FileLinkClicked(const QString &link)
{
    // Save links are tried first. False lets the caller handle any other link.
    if (const std::optional<FileOfferLinks::SaveOffer> offer = FileOfferLinks::ParseSave(link)) {
        SaveFileLinkClicked(offer->sender, offer->fileName);
        return true;
    }
    if (const std::optional<QString> sender = FileOfferLinks::ParseCancel(link)) {
        CancelFileLinkClicked(*sender);
        return true;
    }
    return false;
}

void TMsgForm::SaveFileLinkClicked(const QString &sender, const QString &fileName)
{
    // The folder is created so the dialog can open in it. Cancelling sends nothing and leaves the
    // offer's links in place for another click.
    const QString proposed = m_files.receivedFolder + u'/' + ReceivedFiles::SafeBaseName(fileName);
    QDir().mkpath(m_files.receivedFolder);
    const QString target = m_dialogs.AskSaveFileName(QStringLiteral("Save as..."), QStringLiteral("All Files (*)"),
                                                     this, proposed);
    if (target.isEmpty())
        return;
    // Listen where the server link goes out: the interface the peer reaches us on.
    const QHostAddress local = m_dm.MainClient->Socket->localAddress();
    // If the main socket has no local address, it listens on any IPv4 interface. A failed listen
    // refuses the offer with NO, drops the save line and notes the abort.
    if (!FileServer->Listen(local.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : local)) {
        m_dm.SendRequest(u"RPrivFile", {QStringLiteral("NO"), sender});
        RemoveLinesContaining(FileOfferLinks::SaveLink(sender, fileName).toUpper());
        AddConversationLine(kNotification, kAborted);
        return;
    }
    // The target is stored before OK goes out, so FileServerGetFile finds it. The reply gives the
    // address and port the peer should connect to.
    m_files.target = target;
    m_dm.SendRequest(u"RPrivFile", {QStringLiteral("OK"), sender, local.toString(),
                                    QString::number(FileServer->Port())});
    RemoveLinesContaining(FileOfferLinks::SaveLink(sender, fileName).toUpper());
    FileGauge->setVisible(true);
}

void TMsgForm::CancelFileLinkClicked(const QString &sender)
{
    // Closing both sockets also stops a receive already under way.
    m_dm.SendRequest(u"RPrivFile", {QStringLiteral("NO"), sender});
    RemoveLinesContaining(FileOfferLinks::CancelLink(sender).toUpper());
    CloseFileSockets();
    ResetFileGauge(false);
}

void TMsgForm::StartFileUpload(const QString &address, const QString &port)
{
    SetPeerOnline(true);
    ShowRestingIcon();
    ShowStatusText(QStringLiteral("File transfer established. Connecting... "));
    FlashUnlessActive();
    FileClient->Address = address;
    // The port is clamped to 0..65535, so "70000" becomes 65535. SendFile uses the FileName set in
    // SendAFileClick.
    FileClient->Port = quint16(qBound(0, DigitsToInt(port), 65535));
    FileClient->SendFile();
}

void TMsgForm::FileOfferRefused(const QString &peer)
{
    SetPeerOnline(true);
    ShowRestingIcon();
    AddConversationLine(peer, kRefused);
    ShowStatusText(kRefused);
    FlashUnlessActive();
}

void TMsgForm::FileServerGetPacket(qint64 received, qint64 size)
{
    // The last packet, or a zero size, hides the gauge. For example, 512 of 1024 sets maximum 1024
    // and value 512.
    if (received >= size) {
        ResetFileGauge(false);
        return;
    }
    FileGauge->setVisible(true);
    FileGauge->setMaximum(GaugeUnits(size, size));
    FileGauge->setValue(GaugeUnits(received, size));
}

void TMsgForm::FileServerGetFile(const QString &path, const QString &fileName)
{
    // The target is taken and cleared first, so a later file never reuses it. Place returns an
    // empty string when the file could not be kept, and otherwise the path it used.
    const QString target = m_files.target;
    m_files.target.clear();
    const QString placed = ReceivedFiles::Place(path, target, m_files.receivedFolder, fileName);
    // Every offer's links are removed, whichever sender they belong to.
    RemoveLinesContaining(QStringLiteral("SAVEFILE#"));
    RemoveLinesContaining(QStringLiteral("CANCELFILE#"));
    if (placed.isEmpty()) {
        AddConversationLine(kNotification, kAborted);
    } else {
        AddConversationLine(kNotification, kDone);
        // Not where the user asked for it (the target exists or cannot be written):
        // say where it is, or the file is as good as lost.
        if (placed != target)
            AddConversationLine(kNotification, QStringLiteral("The file was kept as ") + placed.toHtmlEscaped());
    }
    StatusBar->clear();
    ResetFileGauge(false);
    CloseFileSockets();
}

void TMsgForm::FileClientSend()
{
    // The gauge is filled, then at once zeroed and hidden by ResetFileGauge.
    FileGauge->setValue(FileGauge->maximum());
    RemoveLinesContaining(QStringLiteral("SAVEFILE#"));
    RemoveLinesContaining(QStringLiteral("CANCELFILE#"));
    AddConversationLine(kNotification, kDone);
    StatusBar->setText(QStringLiteral(" "));
    ResetFileGauge(false);
    CloseFileSockets();
}

void TMsgForm::FileServerTCPError()
{
    // Only cancel lines are removed here; any save lines stay in the transcript.
    CloseFileSockets();
    ResetFileGauge(false);
    RemoveLinesContaining(QStringLiteral("CANCELFILE#"));
    AddConversationLine(kNotification, kAborted);
    StatusBar->clear();
}

void TMsgForm::FileClientTCPError()
{
    // The receiver could not be reached or went away: said as on the receiving side,
    // rather than leaving the user waiting for a transfer that will not come.
    FileClient->Close();
    ResetFileGauge(false);
    AddConversationLine(kNotification, kAborted);
    StatusBar->clear();
}
