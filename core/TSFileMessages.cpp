/*
 * Turns control messages into bytes and back. Build writes the start marker, then the command,
 * then each field escaped by EscapeField behind a field marker. Reader::Next cuts whole messages
 * off the incoming buffer and hands them to Parse, which splits the fields and unescapes each one
 * with UnescapeField. Next counts the fields each known command carries, so a message ends at its
 * last field marker and any bytes after it, such as file data, stay in the buffer for TakeRest.
 */
#include "TSFileMessages.h"

#include <QHash>

namespace FileControl {

namespace {

constexpr qsizetype kEscapeLength = 4;
// Four continuation bytes each, holding neither marker, and neither a prefix of the
// other nor overlapping itself, so a reader cannot find one where there is none.
constexpr char kEscapedMessageStart[kEscapeLength] = {char(0xB2), char(0xB3), char(0xB4), char(0xB6)};
constexpr char kEscapedFieldStart[kEscapeLength] = {char(0xB7), char(0xB8), char(0xBA), char(0xBB)};
// Parse keeps no more than this many fields of one message, whatever a peer sends.
constexpr int kMaxFields = 101;

// How many 0xA9 bytes the messages of the exchange carry.
int FieldCount(QByteArrayView command)
{
    // The counts include the trailing empty field: File carries a name, a size and the empty last
    // field, so it counts 3. Any other command gives 0, and such a message then ends only where
    // the next start marker begins.
    static const QHash<QByteArray, int> counts = {
        {"Begin", 1}, {"From", 2}, {"File", 3}, {"SRReady", 1}, {"POK", 1}, {"EndOK", 1},
    };
    return counts.value(command.toByteArray(), 0);
}

Message Parse(QByteArrayView bytes)
{
    Message message;
    qsizetype at = bytes.indexOf(kFieldStart);
    message.Command = QString::fromLatin1(at < 0 ? bytes : bytes.first(at));
    // Each field runs from one marker to the next or to the end of the bytes. Because of the
    // trailing marker the last field is empty, so "POK" plus a marker parses as command "POK" with
    // one empty field.
    while (at >= 0 && message.Fields.size() < kMaxFields) {
        const qsizetype next = bytes.indexOf(kFieldStart, at + 1);
        const QByteArrayView field = next < 0 ? bytes.sliced(at + 1) : bytes.sliced(at + 1, next - at - 1);
        message.Fields << UnescapeField(field);
        at = next;
    }
    return message;
}

} // namespace

QByteArray EscapeField(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    // A field holding neither marker goes out as its plain UTF-8 bytes.
    if (!utf8.contains(kMessageStart) && !utf8.contains(kFieldStart))
        return utf8;
    QByteArray out;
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

QString UnescapeField(QByteArrayView bytes)
{
    const QByteArrayView messageEscape(kEscapedMessageStart, kEscapeLength);
    const QByteArrayView fieldEscape(kEscapedFieldStart, kEscapeLength);
    QByteArray utf8;
    utf8.reserve(bytes.size());
    // At each position a whole escape run becomes one marker byte and any other byte is copied as
    // it is, so unescaping what EscapeField wrote gives back its input.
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

QByteArray Build(QStringView command, const QStringList &fields)
{
    QByteArray out;
    out.append(kMessageStart);
    out.append(command.toLatin1());
    for (const QString &field : fields) {
        out.append(kFieldStart);
        out.append(EscapeField(field));
    }
    // This closing marker gives every message its empty last field, and Reader::Next looks for it
    // to see a known message end.
    out.append(kFieldStart);
    return out;
}

std::optional<Message> Reader::Next()
{
    // Bytes before the first start marker can belong to no message and are dropped; with no marker
    // at all, the whole buffer goes.
    const qsizetype start = m_buffer.indexOf(kMessageStart);
    if (start < 0) {
        m_buffer.clear();
        return std::nullopt;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    // The search starts at 1 to skip this message's own marker.
    const qsizetype nextStart = m_buffer.indexOf(kMessageStart, 1);
    qsizetype end = nextStart; // one past the message
    const qsizetype commandEnd = m_buffer.indexOf(kFieldStart);
    // The first field marker counts only when it lies before the next message's start; otherwise
    // it belongs to that next message.
    if (commandEnd > 0 && (nextStart < 0 || commandEnd < nextStart)) {
        if (const int wanted = FieldCount(QByteArrayView(m_buffer).sliced(1, commandEnd - 1))) {
            qsizetype at = commandEnd;
            // For File (3 fields), at starts on the marker after the command and then moves to the
            // second and third marker, so the message ends one past the third and file bytes after
            // it are not taken. If a marker has not arrived yet, at becomes -1 and end stays at
            // the next start, or -1.
            for (int seen = 1; seen < wanted && at >= 0; ++seen)
                at = m_buffer.indexOf(kFieldStart, at + 1);
            if (at >= 0 && (nextStart < 0 || at < nextStart))
                end = at + 1;
        }
    }
    // The message is not whole yet; the buffer is kept until Feed adds more.
    if (end < 0)
        return std::nullopt;
    // The slice skips the start marker and keeps the closing field marker, which yields the
    // trailing empty field.
    Message message = Parse(QByteArrayView(m_buffer).sliced(1, end - 1));
    m_buffer.remove(0, end);
    return message;
}

QByteArray Reader::TakeRest()
{
    QByteArray rest;
    // The swap leaves the buffer empty, so those bytes are never parsed as messages.
    rest.swap(m_buffer);
    return rest;
}

} // namespace FileControl
