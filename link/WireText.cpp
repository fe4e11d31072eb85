/*
 * Converts between program text and field bytes: text becomes UTF-8 with each marker byte swapped
 * for its four-byte escape, and the reverse pass swaps each escape back for its single byte before
 * decoding. Both directions hand back plain UTF-8 as it is when there is nothing to swap.
 */
#include "WireText.h"

namespace {
constexpr char kMessageStart = char(0x9A);
constexpr char kFieldStart = char(0x9C);
constexpr qsizetype kEscapeLength = 4;
} // namespace

QByteArray TextToWire(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(kMessageStart) && !utf8.contains(kFieldStart))
        return utf8;
    QByteArray out;
    // Sixteen spare bytes cover four escapes before the array must grow, because each escape adds
    // three bytes over the byte it replaces; "aК" (61 D0 9A) goes out as six bytes.
    out.reserve(utf8.size() + 16);
    for (const char c : utf8) {
        if (c == kMessageStart)
            out.append(kEscapedMessageStart, kEscapeLength);
        else if (c == kFieldStart)
            out.append(kEscapedFieldStart, kEscapeLength);
        else
            out.append(c);
    }
    return out;
}

QString WireToText(QByteArrayView bytes)
{
    const QByteArrayView messageEscape(kEscapedMessageStart, kEscapeLength);
    const QByteArrayView fieldEscape(kEscapedFieldStart, kEscapeLength);
    if (!bytes.contains(messageEscape) && !bytes.contains(fieldEscape))
        return QString::fromUtf8(bytes);
    QByteArray utf8;
    utf8.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const QByteArrayView rest = bytes.sliced(i);
        if (rest.startsWith(messageEscape)) {
            utf8.append(kMessageStart);
            i += kEscapeLength;
        } else if (rest.startsWith(fieldEscape)) {
            utf8.append(kFieldStart);
            i += kEscapeLength;
        } else {
            utf8.append(bytes[i]);
            ++i;
        }
    }
    return QString::fromUtf8(utf8);
}
