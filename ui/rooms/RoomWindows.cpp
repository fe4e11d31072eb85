/*
 * Owns the program's room windows. OpenRoom makes one TChatForm per room, keeps it in a QPointer
 * list so that deleted windows drop out, and gives every window the same FloorSession and a viewer
 * count summed over all windows. Lookups go through the ChatFormTable rows that each window adds:
 * by room name, by form name, or by the table's current row, and a window that has already left is
 * never returned. The constructor registers the room commands and ties the main window's close and
 * the push-to-talk key to the open windows.
 */
#include "RoomWindows.h"

#include "ModerationWindows.h"
#include "RoomCommands.h"
#include "TChatForm.h"
#include "TDM.h"
#include "TMainForm.h"
#include "TResForm.h"

RoomWindows::RoomWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &mainWindow,
                         ConversationWindows &conversations,
                         std::function<bool(const QString &room)> listsAsFavourite, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_res(res)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_main(mainWindow)
    , m_conversations(conversations)
    , m_listsAsFavourite(std::move(listsAsFavourite))
    , m_moderation(std::make_unique<ModerationWindows>(dm, dialogs, *this))
    , m_commands(std::make_unique<RoomCommands>(*this))
{
    m_commands->Register(dm.Commands());
    // The program is ending (or the server logged it off): the rooms close with it.
    connect(&mainWindow, &TMainForm::Closed, this, [this] {
        for (TChatForm *window : Windows())
            window->CloseForced();
    });
    // The push-to-talk key acts on the room window the user is in.
    connect(&res, &TResForm::PushToTalkPressed, this, [this] {
        if (TChatForm *window = CurrentWindow())
            window->PushToTalk();
    });
}

RoomWindows::~RoomWindows()
{
    for (TChatForm *window : Windows()) {
        window->CloseForced();
        delete window; // closed windows are deleted later, and later is too late here
    }
}

TChatForm *RoomWindows::OpenRoom(const RoomJoin &join)
{
    // An already open room is only brought forward: no second window is made and no second join is
    // sent from here.
    if (TChatForm *open = WindowOfRoom(join.Room)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    // Without a favourites callback the room counts as no favourite, so its requests use the plain
    // forms without the "F".
    const bool favourite = m_listsAsFavourite && m_listsAsFavourite(join.Room);
    auto *window = new TChatForm(m_dm, m_res, m_dialogs, m_shell, m_conversations, m_floor, join, favourite);
    // The webcam limit counts the viewers of every room window.
    window->SetOpenViewerCount([this] {
        int open = 0;
        for (const TChatForm *each : Windows())
            open += each->OwnViewerCount();
        return open;
    });
    // The window is listed before WindowCreated and its OpenRoom, so lookups and the viewer count
    // made during the join already find it.
    m_windows << window;
    Q_EMIT WindowCreated(window);
    window->OpenRoom(join);
    return window;
}

QList<TChatForm *> RoomWindows::Windows() const
{
    QList<TChatForm *> windows;
    // A QPointer turns null when its window is deleted, so deleted windows drop out here although
    // m_windows keeps their null entries.
    for (const QPointer<TChatForm> &window : m_windows)
        if (window)
            windows << window.data();
    return windows;
}

QList<TChatForm *> RoomWindows::WindowsInTableOrder() const
{
    // The names first: an operation on one window may close it and change the table.
    const LocalTable &table = m_dm.ChatFormTable;
    QStringList names;
    for (int row = 0; row < table.RecordCount(); ++row)
        names << table.TextAt(row, u"FormName");
    QList<TChatForm *> windows;
    for (const QString &name : names)
        if (TChatForm *window = WindowNamed(name))
            windows << window;
    return windows;
}

TChatForm *RoomWindows::WindowNamed(const QString &formName) const
{
    if (formName.isEmpty())
        return nullptr;
    for (TChatForm *window : Windows())
        if (window->objectName() == formName && !window->HasLeft())
            return window;
    return nullptr;
}

TChatForm *RoomWindows::WindowNamedFor(const QString &room) const
{
    return WindowNamed(TChatForm::FormNameOf(room));
}

TChatForm *RoomWindows::WindowOfRoom(const QString &room) const
{
    const int row = m_dm.ChatFormTable.IndexOf(u"Name", room);
    if (row < 0)
        return nullptr;
    return WindowNamed(m_dm.ChatFormTable.TextAt(row, u"FormName"));
}

TChatForm *RoomWindows::CurrentWindow() const
{
    const LocalTable &rooms = m_dm.ChatFormTable;
    // A RecNo of zero gives no window; otherwise the current row's form name picks it, and a
    // window makes its row current whenever it is activated.
    if (rooms.RecNo() == 0)
        return nullptr;
    return WindowNamed(rooms.Text(u"FormName"));
}
