#pragma once

#include "Dispatcher.h"

#include <QObject>
#include <QPointer>

class Dialogs;
class Shell;
class TDM;
class TListForm;
class TMainForm;
class TResForm;
class TfrmJoinTOwner;
class TfrmOpenMyRoom;

// The ways into a room: the directory window and the two join dialogs, each created
// when the main window's entry asks for it and forgotten when closed, and the joins
// the server orders (a contact's room link, a move to another room). Registers the
// server commands that fill these windows; a command for a window that is not open
// does nothing.
class RoomDirectoryWindows : public QObject
{
    Q_OBJECT

public:
    RoomDirectoryWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &window);
    ~RoomDirectoryWindows() override;

    // The room windows ask this: the directory is open and listed the room under
    // "Favorites".
    bool ListsAsFavourite(const QString &room) const;

    // Each opens its window (created when missing) and brings it to the front.
    TListForm *ShowListForm();
    TfrmJoinTOwner *ShowJoinTOwner();
    TfrmOpenMyRoom *ShowOpenMyRoom();

    // The open windows, or null.
    TListForm *ListForm() const;
    TfrmJoinTOwner *JoinTOwner() const;
    TfrmOpenMyRoom *OpenMyRoom() const;

    // The joins the server asks for. JoinByLink is false when the user was asked for
    // the room's password (whatever the answer).
    bool JoinByLink(const QString &category, const QString &room, const QString &lockWord);
    void MoveToRoom(const QString &first, const QString &second);

    using Flow = Dispatcher::Flow;
    Flow RGetCategories(const WireMessage &m);
    Flow RGetSubCategories(const WireMessage &m);
    Flow RGetSubCategoriesRooms(const WireMessage &m);
    Flow RGetRoomUsersOnlineCount(const WireMessage &m);
    Flow ListCategoryBanner(const WireMessage &m);
    Flow RGetRoomOwnerDetail(const WireMessage &m);
    Flow RNotGetRoomOwnerDetail(const WireMessage &m);
    Flow RViewCList(const WireMessage &m);
    Flow RVerifyAdminCode(const WireMessage &m);
    Flow ShowServerText(const WireMessage &m);
    Flow RjoinRoomLink(const WireMessage &m);
    Flow MoveRoom(const WireMessage &m);
    Flow RJoinRNO(const WireMessage &m);
    Flow RRoomUpdate(const WireMessage &m);
    Flow SetRoomInfo(const WireMessage &m);

private:
    void Register(Dispatcher &dispatcher);

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    QPointer<TListForm> m_listForm;
    QPointer<TfrmJoinTOwner> m_joinTOwner;
    QPointer<TfrmOpenMyRoom> m_openMyRoom;
};
