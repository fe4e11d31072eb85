/*
 * Builds and runs the SQL of the room directory through PreparedStatements, binding every value.
 * Load reads categories, sub-categories and rooms into one DirectoryContents. The Add methods give
 * each new row an id, a position or a room number of the largest stored value plus one. Revision
 * and RaiseRevision read and raise a one-row counter. Every failure leaves its text in m_error and
 * returns 0, false or nothing, so a caller can read Error() right after the failing call.
 */
#include "RoomStore.h"

#include "AccountRules.h"

#include <QVariant>

namespace {

// Room numbers start here, so that a number never looks like a small id.
constexpr qint64 kFirstRoomNumber = 1001;

// An owner id of 0 or below binds as a typed null, so owner_id is stored as NULL; Load reads it
// back as 0 through COALESCE. For example, OwnerValue(0) gives NULL and OwnerValue(42) gives 42.
QVariant OwnerValue(qint64 ownerId)
{
    return ownerId > 0 ? QVariant(ownerId) : QVariant(QMetaType::fromType<qint64>());
}

// QtSql binds a null QString as NULL; the text columns hold empty texts instead.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// For writes: copies the statement error into m_error so that Error() reports this failure and not
// an older one.
bool RoomStore::Run(const QString &statement, const QVariantList &values)
{
    if (m_statements.Run(statement, values))
        return true;
    m_error = m_statements.Error();
    return false;
}

// COALESCE yields first when the table is empty, because MAX is then NULL. For example, the first
// room gets number 1001; once the largest stored number is 1005, the next is 1006. Column and
// table are spliced into the text rather than bound, so they must be fixed names. 0 is the failure
// value, and every caller checks for it.
qint64 RoomStore::NextValue(const QString &column, const QString &table, qint64 first) const
{
    const PreparedStatements::Result query = m_statements.Run(
        QStringLiteral("SELECT COALESCE(MAX(%1) + 1, ?) FROM %2").arg(column, table), {first});
    // A failed query takes the statement's error; a query that returns no row gets its own
    // message.
    if (!query || !query->next()) {
        m_error = query ? QStringLiteral("no next %1 for %2").arg(column, table) : m_statements.Error();
        return 0;
    }
    return query->value(0).toLongLong();
}

// The three queries run in turn. Any failure returns nothing, and the rows already read are
// dropped, so a caller never sees a partial directory.
std::optional<DirectoryContents> RoomStore::Load() const
{
    DirectoryContents contents;
    {
        const PreparedStatements::Result query =
            m_statements.Run(QStringLiteral("SELECT id, name, position FROM room_categories ORDER BY position, id"));
        if (!query) {
            m_error = m_statements.Error();
            return std::nullopt;
        }
        // Rows arrive by position, and ties are ordered by id, so the order stays stable between
        // reads.
        while (query->next())
            contents.Categories << RoomCategory{query->value(0).toLongLong(), query->value(1).toString(),
                                                query->value(2).toInt()};
    }
    {
        const PreparedStatements::Result query = m_statements.Run(QStringLiteral(
            "SELECT id, category_id, name, position FROM room_subcategories ORDER BY position, id"));
        if (!query) {
            m_error = m_statements.Error();
            return std::nullopt;
        }
        while (query->next())
            contents.SubCategories << RoomSubCategory{query->value(0).toLongLong(), query->value(1).toLongLong(),
                                                      query->value(2).toString(), query->value(3).toInt()};
    }
    // The LEFT JOIN keeps rooms that have no owner. Those rooms come back with owner id 0 and an
    // empty owner name.
    const PreparedStatements::Result query = m_statements.Run(QStringLiteral(
        "SELECT r.id, r.number, r.name, r.subcategory_id, COALESCE(r.owner_id, 0), COALESCE(a.name, ''),"
        " r.lock_word, r.admin_code, r.codec, r.welcome, r.static_text, r.rating, r.colour, r.min_users,"
        " r.max_users, r.url, r.featured, r.live, r.comment, r.banned_text, r.status,"
        " r.voice_mode FROM rooms r LEFT JOIN accounts a ON a.id = r.owner_id ORDER BY r.id"));
    if (!query) {
        m_error = m_statements.Error();
        return std::nullopt;
    }
    while (query->next()) {
        RoomRecord room;
        // Each next() takes the following column, so these assignments must stay in the same order
        // as the SELECT list. A new column must go into both at the same place.
        int column = 0;
        auto next = [&] { return query->value(column++); };
        room.Id = next().toLongLong();
        room.Number = next().toLongLong();
        room.Name = next().toString();
        room.SubCategoryId = next().toLongLong();
        room.OwnerId = next().toLongLong();
        room.Owner = next().toString();
        room.LockWord = next().toString();
        room.AdminCode = next().toString();
        room.Codec = next().toString();
        room.Welcome = next().toString();
        room.StaticText = next().toString();
        room.Rating = next().toString();
        room.Colour = next().toLongLong();
        room.MinUsers = next().toInt();
        room.MaxUsers = next().toInt();
        room.Url = next().toString();
        // Featured and live are stored as integers; any value other than zero reads as true.
        room.Featured = next().toInt() != 0;
        room.Live = next().toInt() != 0;
        room.Comment = next().toString();
        room.BannedText = next().toString();
        room.Status = next().toString();
        room.VoiceMode = next().toString();
        contents.Rooms << room;
    }
    return contents;
}

std::optional<qint64> RoomStore::Revision() const
{
    const PreparedStatements::Result query =
        m_statements.Run(QStringLiteral("SELECT revision FROM directory_revision WHERE id = 1"));
    // The revision lives in the single row with id 1; if that row is missing, the result is an
    // error, not 0.
    if (!query || !query->next()) {
        m_error = query ? QStringLiteral("no directory revision") : m_statements.Error();
        return std::nullopt;
    }
    return query->value(0).toLongLong();
}

bool RoomStore::RaiseRevision()
{
    // Readers compare the stored revision with the one they last saw, so any change to this number
    // makes them read the directory again.
    return Run(QStringLiteral("UPDATE directory_revision SET revision = revision + 1 WHERE id = 1"), {});
}

qint64 RoomStore::AddCategory(const QString &name)
{
    // The id and the position are both the largest stored value plus one, starting at 1. If either
    // lookup fails, or the insert fails, the result is 0.
    const qint64 id = NextValue(QStringLiteral("id"), QStringLiteral("room_categories"), 1);
    const qint64 position = NextValue(QStringLiteral("position"), QStringLiteral("room_categories"), 1);
    if (id == 0 || position == 0 ||
        !Run(QStringLiteral("INSERT INTO room_categories (id, name, position) VALUES (?, ?, ?)"), {id, name, position}))
        return 0;
    return id;
}

qint64 RoomStore::AddSubCategory(qint64 categoryId, const QString &name)
{
    const qint64 id = NextValue(QStringLiteral("id"), QStringLiteral("room_subcategories"), 1);
    const qint64 position = NextValue(QStringLiteral("position"), QStringLiteral("room_subcategories"), 1);
    if (id == 0 || position == 0 ||
        !Run(QStringLiteral("INSERT INTO room_subcategories (id, category_id, name, position) VALUES (?, ?, ?, ?)"),
             {id, categoryId, name, position}))
        return 0;
    return id;
}

// The room is changed only after the insert succeeds, so on failure it keeps its old id and
// number. voice_mode is not inserted and takes the column's default.
bool RoomStore::AddRoom(RoomRecord &room)
{
    const qint64 id = NextValue(QStringLiteral("id"), QStringLiteral("rooms"), 1);
    const qint64 number = NextValue(QStringLiteral("number"), QStringLiteral("rooms"), kFirstRoomNumber);
    if (id == 0 || number == 0)
        return false;
    if (!Run(QStringLiteral(
                 "INSERT INTO rooms (id, number, name, name_key, subcategory_id, owner_id, lock_word, admin_code,"
                 " codec, welcome, static_text, rating, colour, min_users, max_users, url, featured, live, comment,"
                 " banned_text, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, number, room.Name, AccountRules::NameKey(room.Name), room.SubCategoryId, OwnerValue(room.OwnerId),
              Text(room.LockWord), Text(room.AdminCode), Text(room.Codec), Text(room.Welcome), Text(room.StaticText), Text(room.Rating), room.Colour,
              room.MinUsers, room.MaxUsers, Text(room.Url), room.Featured ? 1 : 0, room.Live ? 1 : 0, Text(room.Comment),
              Text(room.BannedText), Text(room.Status)}))
        return false;
    room.Id = id;
    room.Number = number;
    return true;
}

// The name, name key, number and voice mode are not written here; SetVoiceMode is the only method
// that changes the voice mode.
bool RoomStore::UpdateRoom(const RoomRecord &room)
{
    return Run(QStringLiteral("UPDATE rooms SET subcategory_id = ?, owner_id = ?, lock_word = ?, admin_code = ?,"
                              " codec = ?, welcome = ?, static_text = ?, rating = ?, colour = ?, min_users = ?,"
                              " max_users = ?, url = ?, featured = ?, live = ?, comment = ?, banned_text = ?,"
                              " status = ? WHERE id = ?"),
               {room.SubCategoryId, OwnerValue(room.OwnerId), Text(room.LockWord), Text(room.AdminCode), Text(room.Codec), Text(room.Welcome),
                Text(room.StaticText), Text(room.Rating), room.Colour, room.MinUsers, room.MaxUsers, Text(room.Url),
                room.Featured ? 1 : 0, room.Live ? 1 : 0, Text(room.Comment), Text(room.BannedText), Text(room.Status), room.Id});
}

bool RoomStore::SetVoiceMode(qint64 roomId, const QString &mode)
{
    return Run(QStringLiteral("UPDATE rooms SET voice_mode = ? WHERE id = ?"), {Text(mode), roomId});
}

bool RoomStore::SetStatus(qint64 roomId, const QString &status)
{
    return Run(QStringLiteral("UPDATE rooms SET status = ? WHERE id = ?"), {Text(status), roomId});
}

qint64 RoomStore::EnsureSubCategory(const QString &category, const QString &subCategory)
{
    // Gives nothing when the query fails, 0 when no row matches, and otherwise the first matching
    // id. This lets a query failure be told apart from a missing row.
    const auto idOf = [this](const QString &sql, const QVariantList &values) -> std::optional<qint64> {
        const PreparedStatements::Result query = m_statements.Run(sql, values);
        if (!query) {
            m_error = m_statements.Error();
            return std::nullopt;
        }
        return query->next() ? query->value(0).toLongLong() : 0;
    };
    const std::optional<qint64> existing =
        idOf(QStringLiteral("SELECT id FROM room_subcategories WHERE name = ?"), {subCategory});
    // A failed lookup returns 0, and a sub-category found by name returns its id without looking
    // at the category.
    if (!existing || *existing > 0)
        return existing.value_or(0);
    std::optional<qint64> categoryId = idOf(QStringLiteral("SELECT id FROM room_categories WHERE name = ?"), {category});
    if (!categoryId)
        return 0;
    // A missing category is created first. If that creation fails, 0 is returned before any
    // sub-category is added.
    if (*categoryId == 0 && (categoryId = AddCategory(category)) == 0)
        return 0;
    return AddSubCategory(*categoryId, subCategory);
}
