/*
 * Answers the directory window's listing requests from the in-memory RoomDirectory and pushes
 * visible-count updates to watchers. Asking for categories or a room list makes a connection a
 * watcher. CountChanged seals one frame for all watchers and drops any id the lookup function no
 * longer resolves.
 */
#include "RoomListing.h"

#include "ClientConnection.h"
#include "EnvelopeKeys.h"
#include "RoomDirectory.h"
#include "WireMessage.h"

namespace {

// One row of the directory's room list; the client reads every field but 4, 12 and 14.
QByteArray RoomRow(const LiveRoom &live, const QString &id)
{
    // The row has sixteen fields. VisibleCount leaves invisible members out of the count shown.
    const RoomRecord &room = live.Record;
    return BuildWireMessage(u"RGetSubCategoriesRooms",
                            {id, QString::number(room.Number), room.Name, QString::number(room.SubCategoryId),
                             QString::number(room.MinUsers), QString::number(room.MaxUsers), room.Status,
                             room.Locked() ? QStringLiteral("1") : QStringLiteral("0"), room.Url, room.BannedText,
                             room.Comment, room.Owner, QString::number(room.Colour), room.Codec,
                             QString::number(live.VisibleCount), room.Rating});
}

} // namespace

void RoomListing::GetCategories(ClientConnection &connection, const WireMessage &)
{
    // Registering before answering makes the connection a watcher even when there are no
    // categories.
    m_watchers.insert(connection.Id());
    QByteArray answer;
    // All rows are concatenated and sent in one Send; with no categories nothing is sent.
    for (const RoomCategory &category : m_directory.Categories())
        answer += BuildWireMessage(u"RGetCategories", {QString::number(category.Id), category.Name});
    if (!answer.isEmpty())
        connection.Send(answer);
}

void RoomListing::GetSubCategories(ClientConnection &connection, const WireMessage &message)
{
    bool ok = false;
    const qint64 categoryId = message.Field(2).toLongLong(&ok);
    QByteArray answer;
    // A non-numeric id gives no rows. A category without sub-categories is logged the same way and
    // gets no answer, and the logged input is cut to 20 characters.
    if (ok) {
        for (const RoomSubCategory &sub : m_directory.SubCategoriesOf(categoryId))
            answer += BuildWireMessage(u"RGetSubCategories",
                                       {QString::number(categoryId), QString::number(sub.Id), sub.Name,
                                        QString::number(m_directory.RoomCountIn(sub.Id))});
    }
    if (answer.isEmpty()) {
        connection.Log(QStringLiteral("GetSubCategories: no category %1").arg(message.Field(2).left(20)));
        return;
    }
    connection.Send(answer);
}

void RoomListing::GetSubCategoriesRooms(ClientConnection &connection, const WireMessage &message)
{
    m_watchers.insert(connection.Id());
    const QString which = message.Field(2);
    QByteArray answer;
    if (which == u"0") {
        for (const LiveRoom *room : m_directory.FeaturedRooms())
            answer += RoomRow(*room, QStringLiteral("0"));
    } else {
        bool ok = false;
        const qint64 subId = which.toLongLong(&ok);
        // Only positive ids list a sub-category; "0" is handled above, and anything else gets no
        // answer.
        if (ok && subId > 0) {
            for (const LiveRoom *room : m_directory.RoomsIn(subId))
                answer += RoomRow(*room, QString::number(room->Record.Id));
        }
    }
    if (!answer.isEmpty())
        connection.Send(answer);
}

void RoomListing::CountChanged(const LiveRoom &room)
{
    // With no watchers the frame is not even sealed.
    if (m_watchers.isEmpty())
        return;
    const QByteArray frame = SealingKey::Shared().SealRequest(BuildWireMessage(
        u"RGetRoomUsersOnlineCount", {room.Record.Name, QString::number(room.VisibleCount)}));
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        ClientConnection *watcher = m_find(*it);
        // A watcher whose connection can no longer be found is dropped during the loop, which
        // advances only past the watchers that were sent the frame.
        if (!watcher) {
            it = m_watchers.erase(it);
            continue;
        }
        watcher->SendFrame(frame);
        ++it;
    }
}
