/*
 * Writes and reads the message layer inside an envelope's text. BuildWireMessage joins command and
 * fields with marker bytes, and NextWireMessage cuts one message at a time off a buffer of
 * received text.
 */
#include "WireMessage.h"

#include "WireText.h"

namespace {
constexpr char kMessageStart = char(0x9A);
constexpr char kFieldStart = char(0x9C);
} // namespace

QByteArray BuildWireMessage(QStringView command, const QStringList &fields)
{
    QByteArray text;
    text.append(kMessageStart).append(TextToWire(command));
    for (const QString &field : fields)
        text.append(kFieldStart).append(TextToWire(field));
    // Built with command A and fields x and y, the text reads 9A A 9C x 9C y 9C; read back, it
    // gives FieldCount 3, with the last field empty.
    text.append(kFieldStart);
    return text;
}

bool NextWireMessage(QByteArray &buffer, WireMessage &out)
{
    out = WireMessage{};
    bool seenStart = false;
    // Start of the part being collected: the command word (fieldIndex -1) or a field.
    qsizetype partStart = -1;
    int fieldIndex = -1;

    auto closePart = [&](qsizetype end) {
        if (partStart < 0)
            return;
        const QByteArrayView part(buffer.constData() + partStart, end - partStart);
        if (fieldIndex < 0)
            out.Command = WireToText(part);
        else if (fieldIndex < WireMessage::kMaxFields)
            out.Fields[fieldIndex] = WireToText(part);
        partStart = -1;
    };

    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c == kMessageStart) {
            // A second 0x9A ends the message; the buffer is left starting at it for the next call.
            if (seenStart) {
                closePart(i);
                buffer.remove(0, i);
                return true;
            }
            seenStart = true;
            fieldIndex = -1;
            partStart = i + 1;
        } else if (c == kFieldStart && seenStart) {
            closePart(i);
            ++fieldIndex;
            // Past field 51, partStart stays -1, so closePart skips the later fields.
            if (fieldIndex < WireMessage::kMaxFields) {
                out.FieldCount = fieldIndex + 1;
                partStart = i + 1;
            }
        }
    }
    closePart(buffer.size());
    buffer.clear();
    return seenStart;
}
