#include "AccountRules.h"

namespace AccountRules {

QString NameKey(const QString &name)
{
    return name.toCaseFolded();
}

bool SameName(const QString &a, const QString &b)
{
    return NameKey(a) == NameKey(b);
}

std::optional<QString> NameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("the name is longer than %1 characters").arg(kMaxNameLength);
    if (name.trimmed() != name)
        return QStringLiteral("the name begins or ends with a blank");
    // The client reads a contact row's name as the text before "[", takes ":" in it
    // for a room link, strips the two marker signs, and hides remembered accounts named
    // "OK"; a name using them would be shown as someone else or not at all.
    for (const QChar c : name) {
        if (!c.isPrint())
            return QStringLiteral("the name holds a control character");
        if (c == u'[' || c == u']' || c == u':' || c == QChar(0x00AE) || c == QChar(0x00A9))
            return QStringLiteral("the name holds one of [ ] : \u00AE \u00A9");
    }
    if (name == u"OK")
        return QStringLiteral("the name OK is reserved");
    return std::nullopt;
}

std::optional<QString> PasswordProblem(const QString &password)
{
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("the password is shorter than %1 characters").arg(kMinPasswordLength);
    if (password.size() > kMaxPasswordLength)
        return QStringLiteral("the password is longer than %1 characters").arg(kMaxPasswordLength);
    return std::nullopt;
}

qint64 LevelColour(int level)
{
    switch (level) {
    case 1:
        return 0xFF0000; // Plus
    case 2:
        return 0x0000A9; // Help
    case 3:
        return 0x0000AB; // Co-Admin
    case 4:
        return 0x0000AC; // Full Admin
    case 5:
        return 0x0000AD; // Top Admin
    default:
        return 0x000000; // Basic
    }
}

} // namespace AccountRules
