#include "ConversationWindows.h"

#include "ConversationCommands.h"
#include "DesktopNotifier.h"
#include "FileTransferCommands.h"
#include "Dialogs.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TMsgForm.h"
#include "WindowPlacement.h"

#include <QLabel>

ConversationWindows::ConversationWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell,
                                         TMainForm &mainWindow,
                                         std::function<bool(const QString &)> blockedListHolds,
                                         QObject *parent)
    : QObject(parent), m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell), m_main(mainWindow),
      m_blockedListHolds(std::move(blockedListHolds)), m_registry(dm),
      m_commands(std::make_unique<ConversationCommands>(dm, *this)),
      m_fileCommands(std::make_unique<FileTransferCommands>(*this))
{
    m_commands->Register(dm.Commands());
    ConnectFileTransfer();
    connect(&m_main, &TMainForm::OpenConversationRequested, this,
            [this](const QString &name, bool online, int id) { OpenConversationWith(name, id, online); });
}

ConversationWindows::~ConversationWindows()
{
    ConversationCommands::Unregister(m_dm.Commands());
    FileTransferCommands::Unregister(m_dm.Commands());
    // The windows are top-level and free themselves when closed; those still open go
    // with the program.
    for (TMsgForm *window : m_registry.Windows())
        delete window;
}

TMsgForm *ConversationWindows::CreateWindow(const QString &peer, bool online)
{
    const QPixmap ownPhoto = m_main.imProfileImage->pixmap();
    auto *window = new TMsgForm(m_dm, m_res, m_dialogs, m_shell, m_registry, ownPhoto);
    window->setObjectName(m_registry.NewToken());
    window->SetPeerOnline(online);
    window->ShowRestingIcon();
    window->SetPeerName(peer);
    if (!m_receivedFolder.isEmpty())
        window->SetReceivedFilesFolder(m_receivedFolder);
    m_registry.AddWindow(window);
    Q_EMIT WindowCreated(window);
    return window;
}

TMsgForm *ConversationWindows::OpenConversationWith(const QString &name, int id, bool online)
{
    if (name.isEmpty())
        return nullptr;
    if (TMsgForm *window = m_registry.WindowOfPeer(name)) {
        if (window->isMinimized())
            window->showNormal();
        else
            window->show();
        window->SetPeerOnline(online);
        window->ShowRestingIcon();
        window->raise();
        window->activateWindow();
        window->SetPeerName(name);
        window->SetPeerId(QString::number(id));
        return window;
    }
    TMsgForm *window = CreateWindow(name, online);
    window->SetPeerId(QString::number(id));
    // Where this conversation was last, else with its right edge at the main window's
    // left edge, at its top: placed again once shown, when the frame's size is known,
    // and then kept inside the screen (beside a main window near the screen's left
    // edge there is no room).
    const bool remembered = WindowPositions(m_dm.ProgramFolder()).Restore(*window, TMsgForm::PositionKind, name);
    const auto place = [this, window] {
        const QRect main = m_main.frameGeometry();
        window->move(main.left() - window->frameGeometry().width(), main.top());
    };
    if (!remembered)
        place();
    m_registry.AppendRow(window->Token(), name, false);
    window->show();
    if (!remembered)
        place();
    KeepOnScreenAfterShow(*window);
    return window;
}

bool ConversationWindows::ReceivePrivateMessage(const QString &sender, const QString &html,
                                                const QString &token)
{
    m_dm.SendRequest(u"GetBlockUserList", {m_dm.OwnName});
    if (m_blockedListHolds && m_blockedListHolds(sender)) {
        m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("ERROR"));
        return false;
    }
    m_dm.SendRequest(u"RRPrivMsg", {sender, token});

    TMsgForm *window = m_registry.HasRowOf(sender) ? m_registry.WindowOfPeer(sender) : nullptr;
    if (window) {
        window->ReceivePrivateMessage(sender, html);
    } else {
        // A row whose window has gone finds nothing; the message opens a new window
        // rather than being dropped unseen.
        m_registry.RemoveRows(QString(), sender);
        window = CreateWindow(sender, true);
        WindowPositions(m_dm.ProgramFolder()).Restore(*window, TMsgForm::PositionKind, sender);
        window->ResetConversationWindow();
        window->setWindowState(Qt::WindowMinimized);
        window->show();
        KeepOnScreenAfterShow(*window);
        window->ShowStatusText(m_dm.Text(30));
        m_registry.AppendRow(window->Token(), sender, true);
        // No pause for the new window to settle: events handled during one could put a
        // later message of the same sender in front of this one.
        window->AddConversationLine(sender, html);
        window->PlaySound(QStringLiteral("accept.wav"));
        window->StartFlashing();
    }
    // Told unless the window is in front of the user, as its flashing is: a minimized
    // window is seen by nobody on a desktop without a task bar.
    if ((window->isMinimized() || !window->isActiveWindow()) && m_dm.Notifier())
        m_dm.Notifier()->NotifyArrival(sender, html, window);
    return true;
}
