#include "WireCodec.h"

#include "EnvelopeCipher.h"

#include <QRandomGenerator>

namespace {

constexpr qsizetype kKeyLength = 16;
constexpr char kFrameMarker = char(0xB1);
constexpr qsizetype kFrameHeaderLength = 8;

} // namespace

EnvelopeKey EnvelopeKey::Draw()
{
    // One read of the system generator for the whole key: a read per digit would cost
    // more than the cipher.
    QRandomGenerator *random = QRandomGenerator::system();
    quint32 values[1 + kKeyLength];
    random->fillRange(values);
    // Uniform below n: values in the incomplete last stretch of 2^32 are drawn again.
    auto below = [random](quint32 value, quint32 n) {
        const quint64 limit = (quint64(1) << 32) - (quint64(1) << 32) % n;
        while (value >= limit)
            value = random->generate();
        return value % n;
    };

    EnvelopeKey key;
    key.Shift = int(below(values[0], 72)) + 4;
    key.KeyDigits.resize(kKeyLength);
    for (qsizetype i = 0; i < kKeyLength; ++i)
        key.KeyDigits[i] = char('0' + below(values[1 + i], 10));
    // A key of all zeros is refused by every opener; draw again (chance 1 in 10^16).
    if (key.KeyDigits == QByteArray(kKeyLength, '0'))
        return Draw();
    return key;
}

QByteArray SealEnvelope(const QByteArray &text)
{
    return SealEnvelope(text, EnvelopeKey::Draw());
}

QByteArray SealEnvelope(const QByteArray &text, const EnvelopeKey &key)
{
    return SealWithSchedule(text, key, BlowfishSchedule(EnvelopeKeyValue(key)));
}

QByteArray FrameText(const QByteArray &text)
{
    if (text.size() > kMaxFrameBody)
        return {};
    QByteArray frame(kFrameHeaderLength, Qt::Uninitialized);
    frame[0] = kFrameMarker;
    WriteDecimalDigits(frame.data() + 1, quint64(text.size()), kFrameHeaderLength - 1);
    frame.append(text);
    return frame;
}

QByteArray SealRequest(const QByteArray &text)
{
    return FrameText(SealEnvelope(text));
}

std::optional<QByteArray> OpenEnvelopes(const QByteArray &body)
{
    // A schedule made afresh for each envelope: the client meets each key once.
    std::optional<BlowfishSchedule> schedule;
    return OpenEnvelopesWith(body, [&schedule](quint64 keyValue) -> const BlowfishSchedule & {
        return schedule.emplace(keyValue);
    });
}

std::optional<QByteArray> OpenFrameBody(const QByteArray &body)
{
    if (body.size() <= 3)
        return body;
    return OpenEnvelopes(body);
}
