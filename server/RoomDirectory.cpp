/*
 * Keeps rooms, categories and sub-categories in memory, along with who is in each room. m_rooms
 * holds LiveRooms by id, m_byName maps a name key to that id, and m_roomsOf maps each connection
 * to the ids of the rooms it is in. Enter and Leave keep m_roomsOf and each room's VisibleCount in
 * step with Members. Lookups by id, name or sub-category are linear scans over the lists or the
 * map, and the pointers they return refer into those containers.
 */
#include "RoomDirectory.h"

#include "AccountRules.h"

#include <algorithm>

RoomMember *LiveRoom::Member(quint64 connectionId)
{
    for (RoomMember &member : Members)
        if (member.ConnectionId == connectionId)
            return &member;
    return nullptr;
}

// Names are compared with AccountRules::SameName, and the first matching member in arrival order
// wins.
RoomMember *LiveRoom::MemberNamed(const QString &name)
{
    for (RoomMember &member : Members)
        if (AccountRules::SameName(member.Name, name))
            return &member;
    return nullptr;
}

QList<RoomDirectory::Change> RoomDirectory::Replace(DirectoryContents contents)
{
    QList<Change> changes;
    // Categories and sub-categories are swapped wholesale, but rooms are merged one by one; a room
    // missing from contents stays as it was.
    m_categories = std::move(contents.Categories);
    m_subCategories = std::move(contents.SubCategories);
    for (RoomRecord &record : contents.Rooms) {
        auto it = m_rooms.find(record.Id);
        if (it == m_rooms.end()) {
            AddRoom(record);
            continue;
        }
        const RoomRecord &old = it->second.Record;
        // Only codec and static-text differences are reported, while other field changes are
        // applied silently by the assignment below. Example: a room whose codec changed but whose
        // static text did not yields {id, true, false}.
        const Change change{record.Id, old.Codec != record.Codec, old.StaticText != record.StaticText};
        if (change.Codec || change.StaticText)
            changes << change;
        // Assigning Record in place keeps the live room's Members, Floor and Moderation.
        it->second.Record = std::move(record);
    }
    return changes;
}

QList<RoomSubCategory> RoomDirectory::SubCategoriesOf(qint64 categoryId) const
{
    QList<RoomSubCategory> found;
    for (const RoomSubCategory &sub : m_subCategories)
        if (sub.CategoryId == categoryId)
            found << sub;
    return found;
}

const RoomSubCategory *RoomDirectory::SubCategory(qint64 id) const
{
    for (const RoomSubCategory &sub : m_subCategories)
        if (sub.Id == id)
            return &sub;
    return nullptr;
}

const RoomSubCategory *RoomDirectory::SubCategoryNamed(const QString &name) const
{
    for (const RoomSubCategory &sub : m_subCategories)
        if (sub.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &sub;
    return nullptr;
}

const RoomCategory *RoomDirectory::Category(qint64 id) const
{
    for (const RoomCategory &category : m_categories)
        if (category.Id == id)
            return &category;
    return nullptr;
}

const RoomCategory *RoomDirectory::CategoryNamed(const QString &name) const
{
    for (const RoomCategory &category : m_categories)
        if (category.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &category;
    return nullptr;
}

QString RoomDirectory::CategoryNameOf(const RoomRecord &room) const
{
    const RoomSubCategory *sub = SubCategory(room.SubCategoryId);
    const RoomCategory *category = sub ? Category(sub->CategoryId) : nullptr;
    return category ? category->Name : QString();
}

QString RoomDirectory::SubCategoryNameOf(const RoomRecord &room) const
{
    const RoomSubCategory *sub = SubCategory(room.SubCategoryId);
    return sub ? sub->Name : QString();
}

int RoomDirectory::RoomCountIn(qint64 subCategoryId) const
{
    // Counts every known room in the sub-category, whether or not anyone is in it.
    return int(std::count_if(m_rooms.cbegin(), m_rooms.cend(),
                             [&](const auto &entry) { return entry.second.Record.SubCategoryId == subCategoryId; }));
}

LiveRoom *RoomDirectory::Room(qint64 id)
{
    const auto it = m_rooms.find(id);
    return it == m_rooms.end() ? nullptr : &it->second;
}

LiveRoom *RoomDirectory::RoomNamed(const QString &name)
{
    // The name goes through the same NameKey used in AddRoom, so a lookup finds a room under
    // whatever spelling NameKey maps to the same key.
    const auto it = m_byName.constFind(AccountRules::NameKey(name));
    return it == m_byName.constEnd() ? nullptr : Room(*it);
}

QList<LiveRoom *> RoomDirectory::RoomsIn(qint64 subCategoryId)
{
    QList<LiveRoom *> found;
    for (auto &[id, room] : m_rooms)
        if (room.Record.SubCategoryId == subCategoryId)
            found << &room;
    return found;
}

QList<LiveRoom *> RoomDirectory::FeaturedRooms()
{
    QList<LiveRoom *> found;
    for (auto &[id, room] : m_rooms)
        if (room.Record.Featured)
            found << &room;
    return found;
}

QList<LiveRoom *> RoomDirectory::RoomsOwnedBy(qint64 accountId)
{
    QList<LiveRoom *> found;
    for (auto &[id, room] : m_rooms)
        if (accountId > 0 && room.Record.OwnerId == accountId)
            found << &room;
    return found;
}

LiveRoom &RoomDirectory::AddRoom(const RoomRecord &record)
{
    // operator[] default-constructs the LiveRoom when the id is new; for a known id only its
    // Record is overwritten and its members stay.
    LiveRoom &room = m_rooms[record.Id];
    room.Record = record;
    m_byName.insert(AccountRules::NameKey(record.Name), record.Id);
    return room;
}

void RoomDirectory::Enter(LiveRoom &room, RoomMember member)
{
    // Invisible members are left out of VisibleCount, the number the other members see.
    if (!member.Invisible)
        ++room.VisibleCount;
    m_roomsOf[member.ConnectionId] << room.Record.Id;
    room.Members.push_back(std::move(member));
}

std::optional<RoomMember> RoomDirectory::Leave(LiveRoom &room, quint64 connectionId)
{
    // Finds the member by connection id; a connection that is not in the room returns nullopt and
    // changes nothing.
    const auto it = std::find_if(room.Members.begin(), room.Members.end(),
                                 [&](const RoomMember &member) { return member.ConnectionId == connectionId; });
    if (it == room.Members.end())
        return std::nullopt;
    RoomMember member = std::move(*it);
    room.Members.erase(it);
    if (!member.Invisible)
        --room.VisibleCount;
    // The connection's entry is erased once its list empties, so RoomsOf then returns an empty
    // list.
    auto rooms = m_roomsOf.find(connectionId);
    if (rooms != m_roomsOf.end()) {
        rooms->removeAll(room.Record.Id);
        if (rooms->isEmpty())
            m_roomsOf.erase(rooms);
    }
    return member;
}
