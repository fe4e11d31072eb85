#pragma once

#include "RoomModerationState.h"
#include "RoomRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class ClientConnection;

// A member present in a room, with what the room's other members are told of it.
struct RoomMember
{
    ClientConnection *Connection = nullptr;
    quint64 ConnectionId = 0;
    qint64 AccountId = 0;
    QString Name;
    int Level = 0;
    qint64 Colour = 0;
    QString FlagIndex;
    bool Admin = false;     // the room's owner, an appointed admin, or came in with its admin code: the flag its clients get
    bool CodeAdmin = false; // came in with the room's admin code: an admin while present
    bool Moderates = false; // has the room admin's controls, as the client's room window decides
    bool Invisible = false; // only members who may see it are told it is here
    QString Restrictions = QStringLiteral("0000");     // text, video, voice, all media in this room
    QString SiteRestrictions = QStringLiteral("0000"); // the member's own in every room, set by staff
    bool Hand = false; // raised: waiting in the room's queue for the microphone
    bool Mic = false;  // holds the room's microphone

    bool TextRestricted() const { return Restrictions.startsWith(u'1') || SiteRestrictions.startsWith(u'1'); }
    bool VoiceRestricted() const
    {
        return Restrictions.mid(2, 2).contains(u'1') || SiteRestrictions.mid(2, 2).contains(u'1');
    }
};

// Who may speak in a room: the one holder of the microphone and the raised hands in
// the order they were raised. The members' own Hand and Mic flags say the same.
struct RoomFloorState
{
    quint64 Holder = 0;         // connection id; 0: the microphone is free
    quint64 Grant = 0;          // counts the grants, so that a talk-time limit ends only its own
    std::vector<quint64> Hands; // connection ids, oldest first
};

// A room and who is in it, in the order they came.
struct LiveRoom
{
    RoomRecord Record;
    std::vector<RoomMember> Members;
    int VisibleCount = 0; // the members not present invisibly: the count everyone sees
    RoomFloorState Floor;
    RoomModerationState Moderation;

    RoomMember *Member(quint64 connectionId);
    RoomMember *MemberNamed(const QString &name);
};

// The room directory held in memory: read from the database at start (and again when
// an administration command has changed it), so that listing, joining, leaving and
// chatting run no SQL; the live state (who is in which room) exists only here.
class RoomDirectory
{
public:
    // What a new reading of the database changed in a room that was already known.
    struct Change
    {
        qint64 RoomId = 0;
        bool Codec = false;
        bool StaticText = false;
    };
    // Takes the directory as read; rooms already known keep their members.
    QList<Change> Replace(DirectoryContents contents);

    const QList<RoomCategory> &Categories() const { return m_categories; }
    QList<RoomSubCategory> SubCategoriesOf(qint64 categoryId) const;
    const RoomSubCategory *SubCategory(qint64 id) const;
    const RoomSubCategory *SubCategoryNamed(const QString &name) const;
    const RoomCategory *Category(qint64 id) const;
    const RoomCategory *CategoryNamed(const QString &name) const;
    // The top-level category a room is listed under.
    QString CategoryNameOf(const RoomRecord &room) const;
    QString SubCategoryNameOf(const RoomRecord &room) const;
    int RoomCountIn(qint64 subCategoryId) const;

    LiveRoom *Room(qint64 id);
    LiveRoom *RoomNamed(const QString &name);
    QList<LiveRoom *> RoomsIn(qint64 subCategoryId);
    QList<LiveRoom *> FeaturedRooms();
    QList<LiveRoom *> RoomsOwnedBy(qint64 accountId);
    // A room the server itself created (the database has it already).
    LiveRoom &AddRoom(const RoomRecord &room);

    void Enter(LiveRoom &room, RoomMember member);
    // The member as it was, when it was there.
    std::optional<RoomMember> Leave(LiveRoom &room, quint64 connectionId);
    // The rooms a connection is in, in the order it entered them.
    QList<qint64> RoomsOf(quint64 connectionId) const { return m_roomsOf.value(connectionId); }

private:
    QList<RoomCategory> m_categories;
    QList<RoomSubCategory> m_subCategories;
    std::map<qint64, LiveRoom> m_rooms; // by id; a LiveRoom stays where it is while it exists
    QHash<QString, qint64> m_byName;    // name key → id
    QHash<quint64, QList<qint64>> m_roomsOf;
};
