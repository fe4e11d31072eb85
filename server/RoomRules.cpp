/*
 * Implements the shared room rules so server and client window decide alike; MayBeInRooms defers
 * to the client's UserRights limits.
 */
#include "RoomRules.h"

#include "UserRights.h"

namespace RoomRules {

bool MaySee(int viewerLevel, int memberLevel, bool memberInvisible)
{
    if (!memberInvisible)
        return true;
    // Example: a viewer of level 2 sees invisible members up to level 2 but not 3; a viewer of
    // level 4 sees them up to level 4.
    if (viewerLevel <= 2)
        return memberLevel <= 2;
    return memberLevel <= viewerLevel;
}

bool WindowTreatsAsAdmin(int level, bool adminFlag, const QString &category)
{
    const bool publicPrivate = category.toUpper() == u"PUBLIC PRIVATE ROOMS" && level < 4;
    return !publicPrivate && (adminFlag || level >= 2);
}

bool MayBeInRooms(qint64 accountId, int level, const QString &name, qint64 colour, int count)
{
    AUserDataPer rights;
    SetUserRights(rights, int(accountId), level, name, quint32(colour));
    return MayOpenRooms(rights, count);
}

} // namespace RoomRules
