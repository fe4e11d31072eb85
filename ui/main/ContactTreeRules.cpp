/*
 * Text and value rules for contact rows, used without any widget state. A display text splits at
 * its first "[": the name lies before it, and the bracketed message follows.
 */
#include "ContactTreeRules.h"

namespace ContactTreeRules {

QString NamePart(const QString &displayText)
{
    const qsizetype open = displayText.indexOf(u'[');
    // "bob[hi]" gives "bob"; a text without "[" is returned whole.
    return open < 0 ? displayText : displayText.left(open);
}

QString BracketPart(const QString &displayText)
{
    const qsizetype open = displayText.indexOf(u'[');
    if (open < 0)
        return {};
    const QString tail = displayText.mid(open);
    const qsizetype close = tail.indexOf(u']');
    if (close < 0)
        return {};
    // close counts from the "[", so left(close + 1) keeps the "]": "bob [hi] x" gives a tail "[hi]
    // x", close 3, and the result "[hi]".
    return tail.left(close + 1).trimmed();
}

bool IsRoomLink(const TIMData &row)
{
    return row.IsOnlineContact() && row.DisplayText.contains(u'[')
        && NamePart(row.DisplayText).trimmed().contains(u':');
}

QColor ColourOfValue(int value)
{
    // The lowest byte is red: 0x0000FF gives red 255, green 0, blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool InviteBuddyVisible(bool roomWindowOpen, const QString &selectedContact, const QString &ownName)
{
    return roomWindowOpen && !selectedContact.isEmpty() && selectedContact != ownName;
}

} // namespace ContactTreeRules
