// The conversation windows' side of file transfer: the window an offer opens, the
// contact menu's "Send a file", and where arriving files go.
#include "ConversationWindows.h"

#include "ContactTree.h"
#include "FeatureSwitches.h"
#include "FileTransferCommands.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TMsgForm.h"
#include "WindowPlacement.h"

void ConversationWindows::ConnectFileTransfer()
{
    m_fileCommands->Register(m_dm.Commands());
    connect(m_main.VTS, &ContactTree::SendFileRequested, this, &ConversationWindows::SendFileTo);
    m_main.SetFeatureAvailable(FeatureSwitches::Feature::FileTransfer, true);
}

void ConversationWindows::SetReceivedFilesFolder(const QString &folder)
{
    m_receivedFolder = folder;
    for (TMsgForm *window : m_registry.Windows())
        window->SetReceivedFilesFolder(folder);
}

void ConversationWindows::SendFileTo(const QString &name)
{
    // The menu is the online group's: the contact's id is in its row.
    const int row = m_dm.AUserTable.IndexOf(u"Name", name);
    const int id = row >= 0 ? m_dm.AUserTable.TextAt(row, u"id").toInt() : 0;
    if (TMsgForm *window = OpenConversationWith(name, id, true))
        window->SendAFileClick();
}

void ConversationWindows::ReceiveFileOffer(const QString &sender, const QString &fileName, const QString &sizeText)
{
    if (TMsgForm *window = m_registry.HasRowOf(sender) ? m_registry.WindowOfPeer(sender) : nullptr) {
        window->ReceiveFileOffer(sender, fileName, sizeText, false);
        return;
    }
    // A row whose window has gone finds nothing: the offer opens a new window.
    m_registry.RemoveRows(QString(), sender);
    TMsgForm *window = CreateWindow(sender, true);
    WindowPositions(m_dm.ProgramFolder()).Restore(*window, TMsgForm::PositionKind, sender);
    window->ResetConversationWindow();
    window->show();
    KeepOnScreenAfterShow(*window);
    m_registry.AppendRow(window->Token(), sender, true);
    window->ReceiveFileOffer(sender, fileName, sizeText, true);
}
