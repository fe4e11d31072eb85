#pragma once

#include "Dispatcher.h"
#include "TFavoritesForm.h"
#include "TInviteForm.h"
#include "TfrmFavorites.h"
#include "TfrmInviteListBuddy.h"
#include "TfrmWhisper.h"

#include <QObject>
#include <QPointer>

class Dialogs;
class TChatForm;
class TDM;
class TMainForm;
class TResForm;
class RoomWindows;
class Shell;

// Favourite rooms, invitations, whispers and web bookmarks: opens their windows from
// the main window ("Manage My Favorite Rooms", "Invite Buddy", Ctrl+F12) and from each
// room window ("Room manage Favorites", "&Whisper", "Invite Friend...."), and handles
// their server messages (Invite, RViewCOnlineList, RgetRoomFavorites, the whisper's
// success). A room window that closes takes its whisper and invite-list windows along.
class FavouritesAndInvitations : public QObject
{
    Q_OBJECT

public:
    FavouritesAndInvitations(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &mainWindow,
                             RoomWindows &rooms, QObject *parent = nullptr);
    ~FavouritesAndInvitations() override;

    TfrmFavorites *ShowFavorites();
    TInviteForm *ShowInviteBuddy(const QString &contact);
    TfrmInviteListBuddy *ShowInviteList(const TChatForm &window);
    // Null (nothing opens) without a chosen user or for the own name.
    TfrmWhisper *ShowWhisper(const TChatForm &window);
    TFavoritesForm *ShowBookmarksCapture();

    TfrmFavorites *Favorites() const { return m_favorites; }
    TInviteForm *Invitation() const { return m_invitation; }
    TfrmInviteListBuddy *InviteList() const { return m_inviteList; }
    TfrmWhisper *Whisper() const { return m_whisper; }
    TFavoritesForm *Bookmarks() const { return m_bookmarks; }

private:
    using Flow = Dispatcher::Flow;
    void Register(Dispatcher &dispatcher);
    void Attach(TChatForm *window);
    void RoomWindowClosed(const QString &room);
    TInviteForm *MakeInvitation();

    Flow Invite(const WireMessage &m);
    Flow RViewCOnlineList(const WireMessage &m);
    Flow RgetRoomFavorites(const WireMessage &m);

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    TMainForm &m_main;
    RoomWindows &m_rooms;
    QPointer<TfrmFavorites> m_favorites;
    QPointer<TInviteForm> m_invitation;
    QPointer<TfrmInviteListBuddy> m_inviteList; // made once, hidden when closed
    QPointer<TfrmWhisper> m_whisper;
    QPointer<TFavoritesForm> m_bookmarks;
};
