#pragma once

#include "ConversationWindows.h"
#include "MainFormClient.h"
#include "RoomWindows.h"
#include "SyntheticAudio.h"
#include "TChatForm.h"

#include <QTest>

#include <memory>

// The whole client logged in as one member against parlomexd, with its conversation and
// room windows and synthetic sound devices: the room tests' login fixture.
struct RoomMember
{
    static inline const QString Password = QStringLiteral("secret-pw");

    Client client;
    SyntheticAudioDevices devices{false};
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;

    explicit RoomMember(quint16 port)
        : client(port)
    {
        client.dm->Audio = &devices;
    }

    bool LogIn(const QString &name, const QString &password = Password)
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        conversations = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs,
                                                              client.shell, *client.window,
                                                              [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                              *client.window, *conversations,
                                              [](const QString &) { return false; });
        return true;
    }

    TDM &Dm() { return *client.dm; }

    // Joins from the room list as the directory does; the window the answer opens.
    TChatForm *Join(const QString &room, const QString &invisible = QStringLiteral("0"))
    {
        TDM &dm = *client.dm;
        const QString high = dm.AccountLevel >= u"4" ? QStringLiteral("High Level User Join") : QString();
        dm.SendRequest(u"JoinCatRoom", {dm.OwnName, QStringLiteral("1"), room, QString(), invisible, high});
        TChatForm *window = nullptr;
        (void)QTest::qWaitFor([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }, 10000);
        return window;
    }
};
