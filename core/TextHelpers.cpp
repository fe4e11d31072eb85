/*
 * Holds standalone text conversions. The only shared pieces are RemoveFirst, which both stripping
 * functions use, and Decimals, which SizeText uses for every unit above bytes.
 */
#include "TextHelpers.h"

#include <array>
#include <utility>

namespace {

bool IsAsciiAlphaNumeric(char32_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString RemoveFirst(QString text, QChar sign, int limit)
{
    // Each pass searches from the start and removes the first remaining sign, up to limit times;
    // signs beyond the limit stay.
    for (int removed = 0; removed < limit; ++removed) {
        const qsizetype at = text.indexOf(sign);
        if (at < 0)
            break;
        text.remove(at, 1);
    }
    return text;
}

QString Decimals(double value, const QLocale &locale)
{
    // The 'f' format with 2 decimals always writes ".", which is then swapped for the locale's
    // separator; no group separators appear.
    QString text = QString::number(value, 'f', 2);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

} // namespace

int DigitsToInt(QStringView text)
{
    // Nine digits at most (999,999,999) always fit an int; "0" and invalid text both give 0.
    if (text.isEmpty() || text.size() > 9)
        return 0;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString CutToCharacters(const QString &text, int count)
{
    // size() counts UTF-16 units, which are never fewer than characters, so a text this short
    // needs no cut.
    if (text.size() <= count)
        return text;
    qsizetype units = 0;
    // A high surrogate with a unit after it counts as one character of two units. For "a", an
    // emoji, "b" cut to 2, units become 1 + 2 = 3, which keeps "a" and the emoji.
    for (int chars = 0; chars < count && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

QString TimestampText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString ReplaceAll(const QString &pattern, const QString &replacement, const QString &text)
{
    if (pattern.isEmpty())
        return text;
    QString result = text;
    return result.replace(pattern, replacement);
}

QString FileNameOfPath(const QString &path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    // With no separator, lastIndexOf gives -1, so mid(0) returns the whole path.
    return result.mid(result.lastIndexOf(u'/') + 1);
}

std::optional<QColor> HtmlColorToColor(const QString &text)
{
    if (text.size() != 7 || text.at(0) != u'#')
        return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // The pairs start at 1, 3 and 5: "#FF8000" gives 255, 128 and 0.
        const QStringView pair = QStringView(text).mid(1 + 2 * i, 2);
        rgb[i] = pair.toInt(&ok, 16);
        // toInt accepts a sign; a colour pair may hold hexadecimal digits only.
        if (!ok || !pair.at(0).isLetterOrNumber() || !pair.at(1).isLetterOrNumber())
            return std::nullopt;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QString VirtualKeyName(int code)
{
    static const std::array<std::pair<int, const char16_t *>, 33> named = {{
        {3, u"CANCEL"},     {8, u"BACK"},      {9, u"TAB"},         {12, u"CLEAR"},     {16, u"SHIFT"},
        {17, u"CONTROL"},   {18, u"MENU"},     {19, u"PAUSE"},      {20, u"CAPITAL"},   {27, u"ESCAPE"},
        {32, u"SPACE"},     {33, u"PRIOR"},    {34, u"NEXT"},       {35, u"END"},       {36, u"HOME"},
        {37, u"LEFT"},      {38, u"UP"},       {39, u"RIGHT"},      {40, u"DOWN"},      {41, u"SELECT"},
        {43, u"EXECUTE"},   {44, u"SNAPSHOT"}, {45, u"INSERT"},     {46, u"DELETE"},    {47, u"HELP"},
        {106, u"MULTIPLY"}, {107, u"ADD"},     {108, u"SEPARATOR"}, {109, u"SUBTRACT"}, {110, u"DECIMAL"},
        {111, u"DIVIDE"},   {144, u"NUMLOCK"}, {145, u"SCROLL"},
    }};
    // Named keys come first, found by a linear search over the table.
    for (const auto &[key, name] : named) {
        if (key == code)
            return QString::fromUtf16(name);
    }
    // Digit and letter codes map to their own character. Codes 96 to 105 give NUMPAD0 to NUMPAD9,
    // and 112 to 123 give F1 to F12 (123 − 111 = 12).
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
        return QString(QChar(code));
    if (code >= 96 && code <= 105)
        return QStringLiteral("NUMPAD") + QString::number(code - 96);
    if (code >= 112 && code <= 123)
        return QStringLiteral("F") + QString::number(code - 111);
    return {};
}

QString StripMarkerSigns(const QString &text)
{
    return RemoveFirst(RemoveFirst(text, QChar(0x00AE), 1000), QChar(0x00A9), 1000);
}

QString StripAngleBrackets(const QString &text)
{
    QString result = RemoveFirst(RemoveFirst(text, u'<', 100), u'>', 100);
    // The three-unit ending is cut before the two-unit one, so "hi" followed by CR LF, CR LF and a
    // blank ends as "hi".
    if (result.endsWith(QStringLiteral("\r\n ")))
        result.chop(3);
    if (result.endsWith(QStringLiteral("\r\n")))
        result.chop(2);
    return result;
}

QString SafeName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // toUcs4 turns a surrogate pair into one code point, so a character outside the basic plane
    // becomes a single "_"; "Café 1" gives "Caf__1".
    for (const char32_t c : text.toUcs4())
        result += IsAsciiAlphaNumeric(c) ? QChar(char16_t(c)) : u'_';
    return result;
}

QString SizeText(quint64 bytes, const QLocale &locale)
{
    constexpr quint64 kilo = 1024;
    constexpr quint64 mega = kilo * 1024;
    constexpr quint64 giga = mega * 1024;
    // The limits are inclusive: 1024 stays "1024B", 1025 becomes "1.00kB", 1,048,576 is
    // "1024.00kB", and 2,621,440 gives "2.50MB".
    if (bytes <= kilo)
        return QString::number(bytes) + u'B';
    if (bytes <= mega)
        return Decimals(double(bytes) / kilo, locale) + QStringLiteral("kB");
    if (bytes <= giga)
        return Decimals(double(bytes) / mega, locale) + QStringLiteral("MB");
    return Decimals(double(bytes) / giga, locale) + QStringLiteral("GB");
}
