#pragma once

#include "ConversationWindows.h"
#include "LoopbackPeer.h"
#include "MainFormClient.h"
#include "RoomWindows.h"
#include "TChatForm.h"
#include "TComClient.h"
#include "UserRights.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <algorithm>
#include <memory>

// The client with its room windows, linked to a loopback peer that plays the server:
// the peer sends the server's messages and reads the requests as they leave the client.
struct RoomWindowPeer
{
    LoopbackPeer peer;
    std::unique_ptr<Client> client;
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;
    QStringList favourites; // rooms the directory would list among its favourites
    QByteArray received;

    // `level`: the own account level; `rankColour` (a member's rank) decides how many
    // rooms may be open.
    bool Start(const QString &ownName, const QString &level, quint32 rankColour = RankColor::Gold)
    {
        client = std::make_unique<Client>(peer.Port());
        conversations = std::make_unique<ConversationWindows>(*client->dm, *client->res, client->dialogs,
                                                              client->shell, *client->window,
                                                              [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(*client->dm, *client->res, client->dialogs, client->shell,
                                              *client->window, *conversations,
                                              [this](const QString &room) { return favourites.contains(room); });
        if (!peer.Accept() ||
            !QTest::qWaitFor([&] { return client->dm->MainClient->Active(); }, 5000))
            return false;
        TDM &dm = *client->dm;
        dm.OwnName = ownName;
        dm.AccountLevel = level;
        SetUserRights(dm.UserRights, 1, rankColour == RankColor::Basic ? 0 : 1, ownName, rankColour);
        Sent(); // the handshake and whatever the client says on its own
        return true;
    }

    TDM &Dm() { return *client->dm; }

    // The server's messages, in one frame body.
    void Send(const QList<QPair<QString, QStringList>> &messages)
    {
        QByteArray text;
        for (const auto &[command, fields] : messages)
            text += BuildWireMessage(command, fields);
        peer.Send(SealRequest(text));
    }
    void Send(const QString &command, const QStringList &fields) { Send({{command, fields}}); }

    // Waits until the client has handled everything sent so far: it answers a keep-alive
    // after the rest of the body.
    bool Handled()
    {
        const auto answers = [&] {
            const QStringList lines = Pending();
            return std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(u"p["); });
        };
        const auto before = answers();
        Send(QStringLiteral("p"), {});
        return QTest::qWaitFor([&] { return answers() > before; }, 5000);
    }

    // The requests since the last call, as "Command[field|field|...]" (trailing empty
    // fields left out); keep-alive answers are not listed.
    QStringList Sent()
    {
        // A request of our own marks the end of what the client has sent.
        Dm().SendRequest(u"EndOfRequests", {});
        QStringList all;
        (void)QTest::qWaitFor(
            [&] {
                all = Pending();
                return all.contains(QStringLiteral("EndOfRequests[]"));
            },
            5000);
        received.clear();
        m_pending.clear();
        QStringList requests;
        for (const QString &line : all) {
            if (line == u"EndOfRequests[]")
                break;
            if (!line.startsWith(u"p[") && !line.startsWith(u"CLIENT_"))
                requests << line;
        }
        return requests;
    }

    // Joins a room as the server's answer does.
    TChatForm *Join(const QString &room, const QString &category = QStringLiteral("General"),
                    const QString &adminFlag = QStringLiteral("0"), const QString &restrictions = QStringLiteral("0000"))
    {
        Send(QStringLiteral("RJoinRoom"), {room, adminFlag, category, {}, restrictions, {}, QStringLiteral("Speex8"),
                                           {}, {}, QStringLiteral("Be nice")});
        TChatForm *window = nullptr;
        (void)QTest::qWaitFor([&] { return (window = rooms->WindowOfRoom(room)) != nullptr; }, 5000);
        return window;
    }

    // ChatOnLine for a member: [user, room, room admin, level, restrictions, hand, mic,
    // -, -, colour, "Inv", flag].
    void Arrive(const QString &user, const QString &room, const QString &level, const QString &invisible = {},
                const QString &hand = QStringLiteral("0"), const QString &mic = QStringLiteral("0"))
    {
        Send(QStringLiteral("ChatOnLine"), {user, room, QStringLiteral("0"), level, QStringLiteral("0000"), hand, mic,
                                            {}, {}, QStringLiteral("0"), invisible, QStringLiteral("276")});
    }

private:
    QStringList Pending()
    {
        received += peer.Socket()->readAll();
        while (received.size() >= 8 && quint8(received.at(0)) == 0xB1) {
            const int length = received.mid(1, 7).toInt();
            if (received.size() < 8 + length)
                break;
            std::optional<QByteArray> text = OpenFrameBody(received.mid(8, length));
            received.remove(0, 8 + length);
            WireMessage message;
            while (text && NextWireMessage(*text, message)) {
                QStringList fields;
                for (int n = 1; n <= message.FieldCount; ++n)
                    fields << message.Field(n);
                while (!fields.isEmpty() && fields.last().isEmpty())
                    fields.removeLast();
                m_pending << message.Command + u'[' + fields.join(u'|') + u']';
            }
        }
        return m_pending;
    }

    QStringList m_pending;
};
