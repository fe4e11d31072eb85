/*
 * Builds the data module's table layouts from named text fields with sizes and integer fields. It
 * also looks up countries by number or name and saves the remembered accounts without their
 * passwords.
 */
#include "DataTables.h"

#include "TextHelpers.h"

namespace {

LocalField Text(const char16_t *name, int size)
{
    return LocalField::Text(QString::fromUtf16(name), size);
}

LocalField Integer(const char16_t *name)
{
    return LocalField::Integer(QString::fromUtf16(name));
}

} // namespace

LocalTable MakeAUserTable()
{
    // Status is the field RSET_STATUS writes; the offline table has none.
    return LocalTable({Text(u"Name", 200), Text(u"Country", 3), Text(u"Status", 10), Text(u"Sex", 1),
                       Text(u"Age", 2), Text(u"iconindex", 20), Integer(u"id")});
}

LocalTable MakePUserTable()
{
    return LocalTable(
        {Text(u"Name", 200), Text(u"Country", 3), Text(u"Sex", 1), Text(u"Age", 20), Integer(u"id")});
}

LocalTable MakeCountryTable()
{
    return LocalTable({Text(u"N", 4), Text(u"Name", 24)}, false, false);
}

LocalTable MakeAccountTable()
{
    return LocalTable({Text(u"Name", 32), Text(u"Pass", 16), Text(u"Country", 3), Text(u"Sex", 1),
                       Text(u"Age", 2), Text(u"BlockedUsers", 20)},
                      true, false);
}

LocalTable MakeMsgFormTable()
{
    return LocalTable({Text(u"FormName", 32), Text(u"Name", 32), Text(u"Flash", 1)});
}

LocalTable MakeChatFormTable()
{
    return LocalTable({Text(u"FormName", 70), Text(u"Name", 70), Text(u"Flash", 1)});
}

LocalTable MakeInfoTable()
{
    return LocalTable({Text(u"Info", 255)});
}

LocalTable MakeRoomTable()
{
    // Owner is stored too: the server's room report names it.
    return LocalTable({Text(u"Name", 70), Text(u"Comment", 20), Text(u"RoomURL", 20), Text(u"Codec", 20),
                       Text(u"Owner", 70), Text(u"AdminCode", 20), Text(u"Pass", 20), Text(u"Icons", 20),
                       Text(u"TechIcons", 20), Text(u"Banned", 20), Text(u"UseMic", 20)});
}

QString CountryNameOfCode(const LocalTable &countries, const QString &code)
{
    // Codes are compared as numbers, so row N "004" matches code "4". Anything DigitsToInt reads
    // as 0 or less returns empty.
    const int number = DigitsToInt(code);
    if (number <= 0)
        return {};
    // The rows are scanned by 0-based index, and the first match wins.
    for (int row = 0; row < countries.RecordCount(); ++row) {
        if (DigitsToInt(countries.TextAt(row, u"N")) == number)
            return countries.TextAt(row, u"Name");
    }
    return {};
}

QString CountryCodeOfName(const LocalTable &countries, const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral("0"))
        return {};
    // An unknown name leaves IndexOf below zero, and the header promises empty text then.
    return countries.TextAt(countries.IndexOf(u"Name", name), u"N");
}

bool SaveAccountTable(const LocalTable &accounts, const QString &path)
{
    // Working on a copy keeps the passwords in the caller's table.
    LocalTable withoutPasswords = accounts;
    // SetRecNo counts rows from 1, unlike the 0-based TextAt index used above.
    for (int row = 1; row <= withoutPasswords.RecordCount(); ++row) {
        withoutPasswords.SetRecNo(row);
        withoutPasswords.SetText(u"Pass", QString());
    }
    return SaveTableFile(withoutPasswords, path);
}
