/*
 * Connects the favourites, invitation, invite-list, whisper and bookmark windows to the main
 * window, to every room window and to three server commands. Each window is made on first request
 * and held by a QPointer, so one that has been destroyed reads as null and the next request makes
 * a new one. Present gives each the same first-show sizing, placement, raising and focus. The
 * server handlers feed only windows that exist, and for two of them only when visible, and all
 * return Flow::Next.
 */
#include "FavouritesAndInvitations.h"

#include "ContactTree.h"
#include "RoomTextChat.h"
#include "RoomWindows.h"
#include "TChatForm.h"
#include "TDM.h"
#include "TFavoritesForm.h"
#include "TInviteForm.h"
#include "TMainForm.h"
#include "TResForm.h"
#include "TfrmFavorites.h"
#include "TfrmInviteListBuddy.h"
#include "TfrmWhisper.h"
#include "WindowPlacement.h"

#include <QAction>

namespace {

template <typename Window> Window *Present(Window *window)
{
    // Widening and the on-screen check run only when the window was hidden, so a window already
    // open keeps its size and place and is only brought to the front.
    const bool shown = window->isVisible();
    if (!shown)
        WidenForTitle(*window);
    window->show();
    if (!shown)
        KeepOnScreenAfterShow(*window);
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

FavouritesAndInvitations::FavouritesAndInvitations(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell,
                                                   TMainForm &mainWindow, RoomWindows &rooms, QObject *parent)
    : QObject(parent), m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell), m_main(mainWindow),
      m_rooms(rooms)
{
    // The handlers capture this, so they are tied to this object's lifetime.
    Register(dm.Commands());
    connect(&mainWindow, &TMainForm::ManageFavoritesRequested, this, [this] { ShowFavorites(); });
    connect(&mainWindow, &TMainForm::CaptureHotKeyPressed, this, [this] { ShowBookmarksCapture(); });
    connect(mainWindow.VTS, &ContactTree::InviteBuddyRequested, this,
            [this](const QString &contact) { ShowInviteBuddy(contact); });
    mainWindow.SetFeatureAvailable(FeatureSwitches::Feature::FavoriteRooms, true);
    connect(&rooms, &RoomWindows::WindowCreated, this, &FavouritesAndInvitations::Attach);
    connect(&rooms, &RoomWindows::WhisperSent, this, [this] {
        if (m_whisper)
            m_whisper->WhisperSent();
    });
    // Room windows that existed before this object get the same actions as those announced later
    // through WindowCreated.
    for (TChatForm *window : rooms.Windows())
        Attach(window);
}

FavouritesAndInvitations::~FavouritesAndInvitations()
{
    // A QPointer whose window was already destroyed yields null, and deleting null does nothing,
    // so only surviving windows are freed.
    for (QWidget *window :
         std::initializer_list<QWidget *>{m_favorites, m_invitation, m_inviteList, m_whisper, m_bookmarks})
        delete window;
}

void FavouritesAndInvitations::Register(Dispatcher &dispatcher)
{
    // Wraps each member-function pointer in a lambda bound to this, so the dispatcher sees a plain
    // callable per command word.
    const auto row = [&](const char16_t *command,
                         Flow (FavouritesAndInvitations::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"Invite", &FavouritesAndInvitations::Invite);
    row(u"RViewCOnlineList", &FavouritesAndInvitations::RViewCOnlineList);
    row(u"RgetRoomFavorites", &FavouritesAndInvitations::RgetRoomFavorites);
}

void FavouritesAndInvitations::Attach(TChatForm *window)
{
    window->ManageFavoritesAction->setEnabled(true);
    connect(window->ManageFavoritesAction, &QAction::triggered, this, [this] { ShowFavorites(); });
    window->WhisperItem->setEnabled(true);
    connect(window->WhisperItem, &QAction::triggered, this, [this, window] { ShowWhisper(*window); });
    window->InviteFriendItem->setEnabled(true);
    connect(window->InviteFriendItem, &QAction::triggered, this, [this, window] { ShowInviteList(*window); });
    // The room name is copied when the window is attached, and that copy is what the close handler
    // matches against.
    const QString room = window->Room();
    connect(window, &TChatForm::Closed, this, [this, room] { RoomWindowClosed(room); });
}

void FavouritesAndInvitations::RoomWindowClosed(const QString &room)
{
    // Only windows bound to the closing room are closed; ones for other rooms stay.
    if (m_whisper && m_whisper->Room() == room)
        m_whisper->close();
    if (m_inviteList && m_inviteList->Room() == room)
        m_inviteList->close();
}

TfrmFavorites *FavouritesAndInvitations::ShowFavorites()
{
    // A new window is made on the first call; an open one is reloaded, while an existing hidden
    // one is shown as it is, without Reload.
    if (!m_favorites)
        m_favorites = new TfrmFavorites(m_dm, m_dialogs);
    else if (m_favorites->isVisible())
        m_favorites->Reload();
    return Present(m_favorites.data());
}

TInviteForm *FavouritesAndInvitations::MakeInvitation()
{
    if (!m_invitation) {
        // The lambda asks for the current room window each time it is called, so the form sees
        // whichever room is active then, or an empty OpenRoom when none is.
        m_invitation = new TInviteForm(m_dm, m_res, m_dialogs, [this] {
            const TChatForm *window = m_rooms.CurrentWindow();
            return window ? TInviteForm::OpenRoom{window->State().Category, window->State().Room}
                          : TInviteForm::OpenRoom{};
        });
    }
    return m_invitation;
}

TInviteForm *FavouritesAndInvitations::ShowInviteBuddy(const QString &contact)
{
    // No window for an empty name or for the user's own name; callers get null.
    if (contact.isEmpty() || contact == m_dm.OwnName)
        return nullptr;
    TInviteForm *form = MakeInvitation();
    form->ShowOutgoing(contact);
    return Present(form);
}

TfrmInviteListBuddy *FavouritesAndInvitations::ShowInviteList(const TChatForm &window)
{
    if (!m_inviteList)
        m_inviteList = new TfrmInviteListBuddy(m_dm);
    m_inviteList->SetRoom(window.State().Category, window.State().Room);
    // A fresh list each time it comes up.
    m_inviteList->hide();
    return Present(m_inviteList.data());
}

TfrmWhisper *FavouritesAndInvitations::ShowWhisper(const TChatForm &window)
{
    const QString recipient = window.State().SelectedUser.Name;
    if (recipient.isEmpty() || recipient == m_dm.OwnName)
        return nullptr;
    // One whisper at a time: an open one is closed before a new one is made for the new recipient
    // and room.
    if (m_whisper)
        m_whisper->close();
    m_whisper = new TfrmWhisper(m_dm, m_dialogs, recipient, window.Room());
    return Present(m_whisper.data());
}

TFavoritesForm *FavouritesAndInvitations::ShowBookmarksCapture()
{
    if (!m_bookmarks)
        m_bookmarks = new TFavoritesForm(m_dm, m_dialogs, m_shell);
    // Capture runs before the window is shown, for a new and a reused window alike.
    m_bookmarks->Capture();
    return Present(m_bookmarks.data());
}

FavouritesAndInvitations::Flow FavouritesAndInvitations::Invite(const WireMessage &m)
{
    // MakeInvitation creates the form if needed, so an invitation arriving before any was opened
    // still has a form; fields 2 to 5 go to it in order.
    MakeInvitation()->ShowIncoming(m.Field(2), m.Field(3), m.Field(4), m.Field(5));
    return Flow::Next;
}

FavouritesAndInvitations::Flow FavouritesAndInvitations::RViewCOnlineList(const WireMessage &m)
{
    // Lines that arrive while the list is hidden or not yet made are dropped.
    if (m_inviteList && m_inviteList->isVisible())
        m_inviteList->AddOnlineContact(m.Field(1));
    return Flow::Next;
}

FavouritesAndInvitations::Flow FavouritesAndInvitations::RgetRoomFavorites(const WireMessage &m)
{
    // Same rule as the online list: without a visible favourites window the line is dropped.
    if (m_favorites && m_favorites->isVisible())
        m_favorites->AddRoomLine(m.Field(1));
    return Flow::Next;
}
