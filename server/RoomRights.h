#pragma once

#include "ModerationRights.h"

#include <QString>

class ClientConnection;
struct LiveRoom;
struct RoomMember;
struct ServerSettings;
struct Session;

// The member an action names; AccountId 0 for actions on no member.
struct RightsTarget
{
    qint64 AccountId = 0;
    QString Name;
    int Level = 0;
};

// The server's one answer to "may this member do that to that member in that room":
// the member's role in the room as the directory holds it in memory, the levels as
// stored, and the shared table (ModerationRights). A refusal is logged with its reason
// and, unless the table calls it silent, answered with the text the client shows.
class RoomRights
{
public:
    using Target = RightsTarget;

    explicit RoomRights(const ServerSettings &settings) : m_settings(settings) {}

    static ModerationRights::RoomRole RoleOf(const LiveRoom &room, qint64 accountId,
                                             const RoomMember *present);
    // The panel's role text: "Room Owner", "Room Super Admin", "Room Admin", "Staff" or empty.
    static QString RoleText(const LiveRoom &room, qint64 accountId, int level, const RoomMember *present);
    static Target TargetOf(const RoomMember &member);

    // Whether the connection's member may; a refusal is logged as "refused: COMMAND ..."
    // and answered. room may be null for the staff's actions.
    bool Allow(ClientConnection &connection, const QString &command, ModerationRights::Action action,
               const LiveRoom *room, const Target &target = Target()) const;

    // Seconds since the epoch.
    static qint64 Now();
    // Whether a bounce still keeps the account out of the room (the owner and staff of
    // level 3 and up pass).
    bool KeptOut(const LiveRoom &room, qint64 accountId, int level) const;
    // Whether a ban made at that time still holds.
    bool BanHolds(qint64 bannedAt) const;
    qint64 BanSeconds() const;
    // The room text a member starts with; the join sets it on the new member.
    static void Admit(const LiveRoom &room, const Session &session, RoomMember &member);

private:
    const ServerSettings &m_settings;
};
