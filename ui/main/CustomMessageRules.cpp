/*
 * Checks a typed status message against reserved phrases without regard to case: a prefix test for
 * one phrase and a substring test for each of the rest.
 */
#include "CustomMessageRules.h"

namespace CustomMessageRules {

bool IsReserved(const QString &typed)
{
    const QString upper = typed.toUpper();
    if (upper.startsWith(u"I AM IN THE ROOM"))
        return true;
    for (const QStringView word : {u"DONOT DISTRUB ME", u"-", u"[", u"]", u"AWAY NOW"}) {
        if (upper.contains(word))
            return true;
    }
    return false;
}

} // namespace CustomMessageRules
