/*
 * Holds the room user-list rules that need no widget. These cover reading a four-character
 * restriction text, deciding which invisible users are listed, and building a list row from an
 * arrival. They also recognise the own private room and build the HTML chat lines for a user who
 * is bounced, leaves or joins.
 */
#include "RoomUserRules.h"

#include "TextHelpers.h"

RoomRestrictions RoomRestrictions::FromText(const QString &text)
{
    RoomRestrictions r;
    // A text shorter than four characters gives the default-constructed restrictions.
    if (text.size() < 4)
        return r;
    r.Text = text.at(0) == u'1';
    r.Video = text.at(1) == u'1';
    r.Voice = text.at(2) == u'1';
    r.All = text.at(3) == u'1';
    return r;
}

namespace RoomUserRules {

LocalTable MakeUserTable()
{
    // Five text fields: the name takes up to 32 characters and each other field one.
    return LocalTable({LocalField::Text(QStringLiteral("Name"), 32), LocalField::Text(QStringLiteral("Owner"), 1),
                       LocalField::Text(QStringLiteral("VCap"), 1), LocalField::Text(QStringLiteral("SCap"), 1),
                       LocalField::Text(QStringLiteral("RDot"), 1)});
}

bool Lists(const QString &ownLevel, const QString &level, bool invisible)
{
    if (!invisible)
        return true;
    // Levels are one-digit texts and compare as texts.
    if (ownLevel <= u"2")
        return level == u"0" || level == u"1" || level == u"2";
    // Example: an invisible user of level "3" is listed for own levels "3" and "4" but not for
    // "2". Own levels up to "2" see only levels "0" to "2".
    return level <= ownLevel;
}

RoomUser RowOf(const RoomArrival &arrival, const RoomRestrictions &own)
{
    RoomUser row;
    row.Name = arrival.Name;
    row.Level = arrival.Level;
    row.Restrictions = arrival.Restrictions;
    // As many flags as the text has characters.
    QString *flags[] = {&row.TextFlag, &row.VideoFlag, &row.VoiceFlag, &row.AllFlag};
    for (int i = 0; i < 4 && i < arrival.Restrictions.size(); ++i)
        *flags[i] = arrival.Restrictions.at(i);
    row.RoomAdmin = arrival.RoomAdmin;
    row.Hand = arrival.Hand == u"1";
    row.Mic = arrival.Mic == u"1";
    row.Speaking = false;
    row.Colour = DigitsToInt(arrival.Colour);
    row.FlagIndex = arrival.FlagIndex;
    // The window's own restrictions force "1" on each flag they set, except on a room admin's row,
    // whose received flags stand.
    if (!row.IsRoomAdmin()) {
        const QString barred = QStringLiteral("1");
        if (own.Text)
            row.TextFlag = barred;
        if (own.Video)
            row.VideoFlag = barred;
        if (own.Voice)
            row.VoiceFlag = barred;
        if (own.All)
            row.AllFlag = barred;
    }
    return row;
}

bool IsOwnPrivateRoomName(const QString &name, const QString &room, const QString &ownName)
{
    // The own name is joined to the suffix with no space, so own name "x" matches only "xMy
    // Private Room", and only when that is also this room.
    return name == room && name == ownName + QStringLiteral("My Private Room");
}

QString BouncedLine(const QString &user, const QString &byWhom)
{
    // The bounced user goes in green and the one who bounced them in red, both inserted as given.
    return QStringLiteral("<font size=\"3\" color=\"Green\">") + user +
           QStringLiteral("</font> has been bounced from room by : <font size=\"4\" color=\"Red\">") + byWhom +
           QStringLiteral("</font> |00<br>");
}

QString LeftLine(const QString &user)
{
    // The name goes in as given, followed by two spaces, between star markers.
    return QStringLiteral("<b><font size=\"3\" color=\"#c33\">Parlomex: ***** ") + user +
           QStringLiteral("  has Left the room *****</font></b>");
}

QString JoinedLine(const QString &user)
{
    return QStringLiteral("<b><font size=\"3\" color=\"#090\">Parlomex: ***") + user +
           QStringLiteral("  has joined the room ***</font></b>");
}

} // namespace RoomUserRules
