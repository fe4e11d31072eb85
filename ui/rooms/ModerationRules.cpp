/*
 * Widget-free moderation helpers. Restriction texts are four "0"/"1" characters: places 0 to 2 are
 * text, video and voice (Kind), and the fourth decides whether a double-click sets or lifts a full
 * red dot. The helpers normalise, set, toggle and test these texts, build two notice texts and map
 * names and role texts to a RoomRole.
 */
#include "ModerationRules.h"

namespace ModerationRules {

QString Normalised(const QString &restrictions)
{
    QString text;
    // Example: "1x1" gives "1010", and "111110" is cut to "1111".
    for (int i = 0; i < 4; ++i)
        text += i < restrictions.size() && restrictions.at(i) == u'1' ? u'1' : u'0';
    return text;
}

QString WithKind(const QString &restrictions, Kind kind, bool restricted)
{
    QString text = Normalised(restrictions);
    // Normalising first guarantees that places 0 to 2 exist; example: ("01", Voice, true) gives
    // "0110".
    text[int(kind)] = restricted ? u'1' : u'0';
    return text;
}

QString Toggled(const QString &restrictions)
{
    // Only the fourth character counts: "1110" gives "1111", "0001" gives "0000", and a short
    // "111" gives "1111".
    const bool full = restrictions.size() >= 4 && restrictions.at(3) == u'1';
    return full ? QStringLiteral("0000") : QStringLiteral("1111");
}

bool BarsTheFloor(const QString &restrictions)
{
    // The fourth character is ignored, and a short text is checked only as far as it goes, so ""
    // bars nothing.
    for (int i = 0; i < 3 && i < restrictions.size(); ++i)
        if (restrictions.at(i) == u'1')
            return true;
    return false;
}

QString BouncedNotice(const QString &room)
{
    return QStringLiteral("you have been bounced from the Room ") + room +
           QStringLiteral("\rby the room moderator, Not by a Parlomex Admin."
                          "\rThis is a privetly moderated group admined by users."
                          "\r"
                          "\rParlomex allows users to run their own rooms/groups in any way "
                          "\rthey see fit, you only restriction is that you may not reenter this room"
                          "\rfor 1 day,however anyone who is bounced"
                          "\rfrom multiple groups consistently, will be bounced"
                          "\rfrom all groups indefinitely.");
}

QString ComplaintResultLine(const QString &text)
{
    return QStringLiteral("<font size=\"2\" color=\"Red\">") + text +
           QStringLiteral("</font><br>=========================================");
}

ModerationRights::RoomRole OwnRole(const QString &ownName, const QString &owner, const QString &roleText,
                                   bool adminFlag)
{
    using ModerationRights::RoomRole;
    // An empty owner never matches, so an empty own name is not taken for the owner.
    if (!owner.isEmpty() && owner == ownName)
        return RoomRole::Owner;
    if (roleText == u"Room Super Admin")
        return RoomRole::SuperAdmin;
    // The admin flag is reached only after the super-admin text fails, so "Room Super Admin"
    // outranks the flag.
    if (roleText == u"Room Admin" || adminFlag)
        return RoomRole::Admin;
    return RoomRole::None;
}

ModerationRights::RoomRole RowRole(const QString &name, const QString &owner, bool roomAdmin)
{
    using ModerationRights::RoomRole;
    if (!owner.isEmpty() && owner == name)
        return RoomRole::Owner;
    return roomAdmin ? RoomRole::Admin : RoomRole::None;
}

int LevelOf(const QString &level)
{
    // Example: "3" gives 3, while "", "12" and "a" give 0.
    if (level.size() != 1 || !level.at(0).isDigit())
        return 0;
    return level.at(0).digitValue();
}

} // namespace ModerationRules
