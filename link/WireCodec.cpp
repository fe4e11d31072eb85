#include "WireCodec.h"

// Blowfish comes from libcrypto's low-level interface: the envelope needs ECB with
// little-endian halves, which the EVP interface cannot express.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

namespace {

constexpr qsizetype kShiftLength = 2;
constexpr qsizetype kKeyLength = 16;
constexpr qsizetype kLengthDigits = 8;
constexpr qsizetype kDisguisedLength = kKeyLength + kLengthDigits;
constexpr qsizetype kHeaderLength = kShiftLength + kDisguisedLength; // 26
constexpr qsizetype kBlock = 8;
constexpr char kFrameMarker = char(0xB1);
constexpr qsizetype kFrameHeaderLength = 8;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal text of at most 19 digits as a number; nullopt when a character is not a digit.
std::optional<quint64> DigitsValue(const char *digits, qsizetype count)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!IsDigit(digits[i]))
            return std::nullopt;
        value = value * 10 + quint64(digits[i] - '0');
    }
    return value;
}

void SetKey(BF_KEY &schedule, quint64 key)
{
    unsigned char bytes[8];
    qToLittleEndian(key, bytes);
    BF_set_key(&schedule, sizeof bytes, bytes);
}

// ECB over whole blocks in place, each block's halves read and written little-endian.
void CipherBlocks(const BF_KEY &schedule, char *data, qsizetype length, bool encipher)
{
    for (qsizetype at = 0; at + kBlock <= length; at += kBlock) {
        BF_LONG halves[2] = {qFromLittleEndian<quint32>(data + at),
                             qFromLittleEndian<quint32>(data + at + 4)};
        if (encipher)
            BF_encrypt(halves, &schedule);
        else
            BF_decrypt(halves, &schedule);
        qToLittleEndian(quint32(halves[0]), data + at);
        qToLittleEndian(quint32(halves[1]), data + at + 4);
    }
}

void WriteDigits(char *out, quint64 value, qsizetype count)
{
    for (qsizetype i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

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
    Q_ASSERT(key.Shift >= 4 && key.Shift <= 75);
    Q_ASSERT(key.KeyDigits.size() == kKeyLength);

    const qsizetype padding = kBlock - text.size() % kBlock;
    const qsizetype cipherLength = text.size() + padding;

    QByteArray envelope(kHeaderLength + cipherLength, Qt::Uninitialized);
    char *out = envelope.data();

    out[0] = char('0' + key.Shift / 10 + 32);
    out[1] = char('0' + key.Shift % 10 + 32);

    char plainHeader[kDisguisedLength];
    std::memcpy(plainHeader, key.KeyDigits.constData(), kKeyLength);
    WriteDigits(plainHeader + kKeyLength, quint64(cipherLength), kLengthDigits);
    for (qsizetype p = 1; p <= kDisguisedLength; ++p)
        out[kShiftLength + p - 1] = char(uchar(plainHeader[p - 1]) + key.Shift + p);

    char *cipher = out + kHeaderLength;
    std::memcpy(cipher, text.constData(), size_t(text.size()));
    std::memset(cipher + text.size(), int(padding), size_t(padding));

    BF_KEY schedule;
    SetKey(schedule, *DigitsValue(key.KeyDigits.constData(), kKeyLength));
    CipherBlocks(schedule, cipher, cipherLength, true);
    return envelope;
}

QByteArray FrameText(const QByteArray &text)
{
    if (text.size() > kMaxFrameBody)
        return {};
    QByteArray frame(kFrameHeaderLength, Qt::Uninitialized);
    frame[0] = kFrameMarker;
    WriteDigits(frame.data() + 1, quint64(text.size()), kFrameHeaderLength - 1);
    frame.append(text);
    return frame;
}

QByteArray SealRequest(const QByteArray &text)
{
    return FrameText(SealEnvelope(text));
}

std::optional<QByteArray> OpenEnvelopes(const QByteArray &body)
{
    static const QByteArray notAnEnvelope("\xAA\xB4\xBE", 3);
    if (body.size() >= 4 && body.size() <= 19 && body.startsWith(notAnEnvelope))
        return QByteArray();

    QByteArray result;
    const char *const data = body.constData();
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype remaining = body.size() - at;
        if (remaining < kHeaderLength + 1)
            break;
        const char *envelope = data + at;

        const char shiftHigh = char(uchar(envelope[0]) - 32);
        const char shiftLow = char(uchar(envelope[1]) - 32);
        if (!IsDigit(shiftHigh) || !IsDigit(shiftLow))
            break;
        const int shift = (shiftHigh - '0') * 10 + (shiftLow - '0');
        if (shift == 0)
            break;

        char plainHeader[kDisguisedLength];
        for (qsizetype p = 1; p <= kDisguisedLength; ++p)
            plainHeader[p - 1] = char(uchar(envelope[kShiftLength + p - 1]) - shift - p);

        const std::optional<quint64> key = DigitsValue(plainHeader, kKeyLength);
        if (!key)
            return std::nullopt;
        if (*key == 0)
            break;
        const std::optional<quint64> length = DigitsValue(plainHeader + kKeyLength, kLengthDigits);
        if (!length || *length == 0)
            break;

        const qsizetype available = qMin(qsizetype(*length), remaining - kHeaderLength);
        if (available % kBlock == 0) {
            QByteArray plain(envelope + kHeaderLength, available);
            BF_KEY schedule;
            SetKey(schedule, *key);
            CipherBlocks(schedule, plain.data(), plain.size(), false);
            const int padding = uchar(plain.back());
            // Damaged padding: the envelope yields no text.
            if (padding >= 1 && padding <= kBlock)
                result.append(plain.constData(), plain.size() - padding);
        }
        at += kHeaderLength + available;
    }
    return result;
}

std::optional<QByteArray> OpenFrameBody(const QByteArray &body)
{
    if (body.size() <= 3)
        return body;
    return OpenEnvelopes(body);
}

int CountEnvelopes(const QByteArray &body)
{
    if (body.size() <= 3)
        return 0;
    const char *const data = body.constData();
    int count = 0;
    qsizetype at = 0;
    while (body.size() - at >= kHeaderLength + 1) {
        const char *envelope = data + at;
        const int shift = (uchar(envelope[0]) - 32 - '0') * 10 + (uchar(envelope[1]) - 32 - '0');
        if (!IsDigit(char(uchar(envelope[0]) - 32)) || !IsDigit(char(uchar(envelope[1]) - 32)) || shift == 0)
            break;
        char lengthDigits[kLengthDigits];
        for (qsizetype p = kKeyLength + 1; p <= kDisguisedLength; ++p)
            lengthDigits[p - kKeyLength - 1] = char(uchar(envelope[kShiftLength + p - 1]) - shift - p);
        const std::optional<quint64> length = DigitsValue(lengthDigits, kLengthDigits);
        if (!length || *length == 0)
            break;
        const qsizetype available = qMin(qsizetype(*length), body.size() - at - kHeaderLength);
        if (available % kBlock == 0)
            ++count;
        at += kHeaderLength + available;
    }
    return count;
}
