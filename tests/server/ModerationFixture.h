#pragma once

#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <initializer_list>
#include <memory>

// A real parlomexd with one category and sub-category, and members of any level,
// each logged in on its own connection, for the moderation, staff and hostile suites.
class ModerationFixture
{
public:
    static inline const QString kPassword = QStringLiteral("secret1");
    static inline const QString kSub = QStringLiteral("Chad");

    struct Member
    {
        std::unique_ptr<TestClient> Client;
        QString Name;
        TestClient *operator->() const { return Client.get(); }
        TestClient &operator*() const { return *Client; }
    };

    std::unique_ptr<ServerProcess> Server;

    bool Start(const QList<QPair<QString, QVariant>> &settings = {})
    {
        Server = std::make_unique<ServerProcess>();
        Server->SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
        // The suites send many requests in a row from one connection.
        Server->SetSetting(QStringLiteral("limits/requests_per_second"), 1000);
        Server->SetSetting(QStringLiteral("limits/request_burst"), 5000);
        for (const auto &[key, value] : settings)
            Server->SetSetting(key, value);
        return Server->Admin({"category", "add", "Africa"}).ExitCode == 0 &&
               Server->Admin({"subcategory", "add", "Africa", kSub}).ExitCode == 0 && Server->Start();
    }

    // A fresh account of that level (its name: base and a number), not yet logged in.
    QString NewAccount(const QString &base, int level = 0)
    {
        const QString name = Server->ImportAccounts({base}, QString::number(++m_round), kPassword).value(0);
        if (name.isEmpty() ||
            (level > 0 && Server->Admin({"account", "level", name, QString::number(level)}).ExitCode != 0))
            return {};
        return name;
    }

    // Logs the account in on a new connection; an empty Client when that failed.
    Member LogIn(const QString &name)
    {
        auto client = std::make_unique<TestClient>(Server->TextPort());
        if (!client->LogInWithList(name, kPassword))
            return {};
        client->Clear();
        return {std::move(client), name};
    }

    Member NewMember(const QString &base, int level = 0) { return LogIn(NewAccount(base, level)); }

    // A room of its own owned by owner; the server has read it once this returns.
    QString NewRoom(const QString &owner, const QString &name = QString())
    {
        const QString room = name.isEmpty() ? QStringLiteral("Den %1").arg(++m_round) : name;
        if (Server
                ->Admin({"room", "add", room, "--subcategory", kSub, "--owner", owner, "--welcome", "Hello"})
                .ExitCode != 0)
            return {};
        // The running server reads the directory again a moment later.
        auto probe = NewMember(QStringLiteral("probe"));
        if (!probe.Client || !QTest::qWaitFor([&] {
                probe->Send(u"GetRoomProperties", {kSub, room});
                return probe->Sync() && !probe->TakeAll(u"RGetRoomProperties").isEmpty();
            }))
            return {};
        return room;
    }

    // One join request; the RJoinRoom answer, or nothing (then the refusal was taken
    // into refusal when given).
    static std::optional<WireMessage> TryJoin(Member &member, const QString &room, QString *refusal = nullptr)
    {
        member->Clear();
        member->Send(u"JoinRoom", {member.Name, kSub, room, QString(), QStringLiteral("0"), QString()});
        if (!member->Sync())
            return std::nullopt;
        const QList<WireMessage> answers = member->TakeAll(u"RJoinRoom");
        const QList<WireMessage> messages = member->TakeAll(u"RSysShowMsg");
        if (refusal)
            *refusal = messages.isEmpty() ? QString() : messages.first().Field(1);
        member->Clear();
        return answers.isEmpty() ? std::nullopt : std::optional<WireMessage>(answers.first());
    }

    static bool Join(Member &member, const QString &room) { return TryJoin(member, room).has_value(); }

    // Everything sent before is handled and everything the server wrote has arrived.
    static bool Settle(std::initializer_list<TestClient *> clients)
    {
        for (int round = 0; round < 2; ++round)
            for (TestClient *client : clients)
                if (!client->Sync())
                    return false;
        return true;
    }

    // The names the room's user list shows to member.
    static QStringList Present(Member &member, const QString &room)
    {
        member->Clear();
        member->Send(u"GetChatUsers", {room});
        QStringList names;
        if (!member->Sync())
            return names;
        for (const WireMessage &row : member->TakeAll(u"ChatOnLine"))
            names << row.Field(1) + u':' + row.Field(5);
        member->Clear();
        return names;
    }

    // The single-field rows of one reply command after a request, in order.
    static QStringList Rows(Member &member, QStringView request, const QStringList &fields, QStringView reply)
    {
        member->Clear();
        member->Send(request, fields);
        QStringList rows;
        if (!member->Sync())
            return {QStringLiteral("no answer")};
        for (const WireMessage &row : member->TakeAll(reply))
            rows << row.Field(1);
        member->Clear();
        return rows;
    }

    // The texts of the RSysShowMsg boxes received and not taken, taken.
    static QStringList Boxes(Member &member)
    {
        QStringList texts;
        for (const WireMessage &box : member->TakeAll(u"RSysShowMsg"))
            texts << box.Field(1);
        return texts;
    }

private:
    int m_round = 0;
};
