#pragma once

#include "ConversationWindows.h"
#include "FavouritesAndInvitations.h"
#include "MainFormClient.h"
#include "RoomUserView.h"
#include "RoomWindows.h"
#include "TChatForm.h"

#include <QTest>

#include <memory>

// The whole client logged in as one member, offscreen, with its room windows and the
// favourites, invitations and whispers controller, as the program entry makes them.
struct FavouritesMember
{
    Client client;
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;
    std::unique_ptr<FavouritesAndInvitations> extras;

    explicit FavouritesMember(quint16 port, const std::function<void(const QString &)> &prepare = {})
        : client(port, {}, prepare)
    {
    }

    ~FavouritesMember()
    {
        extras.reset();
        rooms.reset();
    }

    bool LogIn(const QString &name, const QString &password)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        conversations =
            std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                  *client.window, [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                              *client.window, *conversations,
                                              [](const QString &) { return false; });
        extras = std::make_unique<FavouritesAndInvitations>(*client.dm, *client.res, client.dialogs,
                                                            client.shell, *client.window, *rooms);
        return true;
    }

    TDM &Dm() { return *client.dm; }

    // The room's window once it is open (null after the wait).
    TChatForm *WaitForRoom(const QString &room)
    {
        TChatForm *window = nullptr;
        (void)QTest::qWaitFor([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }, 10000);
        return window;
    }

    // Joins with the lock word as a room link does.
    TChatForm *Join(const QString &category, const QString &room, const QString &lockWord = QString())
    {
        Dm().SendRequest(u"JoinRoom", {Dm().OwnName, category, room, lockWord, QStringLiteral("0")});
        return WaitForRoom(room);
    }

    // Clicks a member's row in the room's list, as the user chooses whom a menu item is for.
    static bool SelectUser(TChatForm &window, const QString &user)
    {
        if (!QTest::qWaitFor([&] { return window.Users().RowOf(user) >= 0; }, 10000))
            return false;
        RoomUserView *view = window.UserList;
        const QModelIndex row = window.Users().index(window.Users().RowOf(user), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        return window.State().SelectedUser.Name == user;
    }
};
