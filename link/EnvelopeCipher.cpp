/*
 * Seals text into envelopes and opens bodies made of envelopes placed back to back. An envelope is
 * a two-character shift, then 24 disguised header bytes (16 key digits and 8 length digits, each
 * raised by the shift plus its position), then the text padded to whole 8-byte blocks and
 * enciphered with Blowfish in ECB. Opening walks the body header by header through ReadHeader and
 * takes each key's schedule from the caller. Both sealing and opening go through CipherBlocks.
 * CountEnvelopes walks the same headers without deciphering anything.
 */
#include "EnvelopeCipher.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr qsizetype kShiftLength = 2;
constexpr qsizetype kKeyLength = 16;
constexpr qsizetype kLengthDigits = 8;
constexpr qsizetype kDisguisedLength = kKeyLength + kLengthDigits;
constexpr qsizetype kHeaderLength = kShiftLength + kDisguisedLength; // 26
constexpr qsizetype kBlock = 8;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal text of at most 19 digits as a number; nullopt when a character is not a digit.
std::optional<quint64> DigitsValue(const char *digits, qsizetype count)
{
    // Digits are read most significant first, so "0042" gives 0, 0, 4, then 42.
    quint64 value = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!IsDigit(digits[i]))
            return std::nullopt;
        value = value * 10 + quint64(digits[i] - '0');
    }
    return value;
}

// ECB over whole blocks in place, each block's halves read and written little-endian.
void CipherBlocks(const BF_KEY &schedule, char *data, qsizetype length, bool encipher)
{
    // A trailing part shorter than a block is left as it is; the callers here pass lengths that
    // are multiples of 8.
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

} // namespace

void WriteDecimalDigits(char *out, quint64 value, qsizetype count)
{
    // Fills from the last place backwards, so digits beyond count are dropped: 123 with count 2
    // gives "23", and 16 with count 8 gives "00000016".
    for (qsizetype i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

void BlowfishSchedule::Set(quint64 keyValue)
{
    unsigned char bytes[8];
    // The key is the value's 8 bytes in little-endian order, so equal key values always give equal
    // schedules.
    qToLittleEndian(keyValue, bytes);
    BF_set_key(&Key, sizeof bytes, bytes);
}

quint64 EnvelopeKeyValue(const EnvelopeKey &key)
{
    Q_ASSERT(key.KeyDigits.size() == kKeyLength);
    // Digits that are not all decimal give 0.
    return DigitsValue(key.KeyDigits.constData(), kKeyLength).value_or(0);
}

QByteArray SealWithSchedule(const QByteArray &text, const EnvelopeKey &key, const BlowfishSchedule &schedule)
{
    Q_ASSERT(key.Shift >= 4 && key.Shift <= 75);
    Q_ASSERT(key.KeyDigits.size() == kKeyLength);

    // Padding is always 1 to 8 bytes, and a whole block when the text already fills whole blocks:
    // 13 bytes of text get 3 pad bytes (16 enciphered), while 16 bytes get 8 (24 enciphered).
    const qsizetype padding = kBlock - text.size() % kBlock;
    const qsizetype cipherLength = text.size() + padding;

    // For 13 bytes of text the envelope is 26 + 16 = 42 bytes.
    QByteArray envelope(kHeaderLength + cipherLength, Qt::Uninitialized);
    char *out = envelope.data();

    // Each shift digit is stored as its character raised by 32; ReadHeader takes the 32 off again.
    out[0] = char('0' + key.Shift / 10 + 32);
    out[1] = char('0' + key.Shift % 10 + 32);

    char plainHeader[kDisguisedLength];
    std::memcpy(plainHeader, key.KeyDigits.constData(), kKeyLength);
    WriteDecimalDigits(plainHeader + kKeyLength, quint64(cipherLength), kLengthDigits);
    // Byte p (counted from 1) is raised by the shift plus p. With shift 5, the first key digit
    // goes up by 6 and the last length digit by 29. The sum wraps within the 8-bit char.
    for (qsizetype p = 1; p <= kDisguisedLength; ++p)
        out[kShiftLength + p - 1] = char(uchar(plainHeader[p - 1]) + key.Shift + p);

    char *cipher = out + kHeaderLength;
    std::memcpy(cipher, text.constData(), size_t(text.size()));
    // Every pad byte holds the pad count, and the opener reads that count from the last byte.
    std::memset(cipher + text.size(), int(padding), size_t(padding));
    CipherBlocks(schedule.Key, cipher, cipherLength, true);
    return envelope;
}

namespace {

enum class HeaderRead
{
    Envelope, // a header read: its key and the cipher bytes the body holds for it
    Stop,     // not an envelope: what came before stands
    Abandon   // key digits that are not digits: the whole body is abandoned
};

struct EnvelopeHeader
{
    quint64 Key = 0;
    qsizetype Available = 0;
};

// Reads the header of the envelope at envelope, with remaining bytes left in the body.
HeaderRead ReadHeader(const char *envelope, qsizetype remaining, EnvelopeHeader &header)
{
    // At least one body byte must follow the 26 header bytes.
    if (remaining < kHeaderLength + 1)
        return HeaderRead::Stop;
    const char shiftHigh = char(uchar(envelope[0]) - 32);
    const char shiftLow = char(uchar(envelope[1]) - 32);
    if (!IsDigit(shiftHigh) || !IsDigit(shiftLow))
        return HeaderRead::Stop;
    const int shift = (shiftHigh - '0') * 10 + (shiftLow - '0');
    if (shift == 0)
        return HeaderRead::Stop;

    char plainHeader[kDisguisedLength];
    for (qsizetype p = 1; p <= kDisguisedLength; ++p)
        plainHeader[p - 1] = char(uchar(envelope[kShiftLength + p - 1]) - shift - p);

    // Only key digits that do not undisguise to digits abandon the body; any other malformed
    // header just ends the walk with what has been opened so far.
    const std::optional<quint64> key = DigitsValue(plainHeader, kKeyLength);
    if (!key)
        return HeaderRead::Abandon;
    if (*key == 0)
        return HeaderRead::Stop;
    const std::optional<quint64> length = DigitsValue(plainHeader + kKeyLength, kLengthDigits);
    if (!length || *length == 0)
        return HeaderRead::Stop;
    header.Key = *key;
    // A length running past the body is cut to what the body holds, so a short last envelope still
    // ends the walk at the body's end.
    header.Available = qMin(qsizetype(*length), remaining - kHeaderLength);
    return HeaderRead::Envelope;
}

bool IsNotAnEnvelope(const QByteArray &body)
{
    static const QByteArray notAnEnvelope("\xAA\xB4\xBE", 3);
    // Bodies of 4 to 19 bytes that begin with these three bytes open to empty text instead of
    // being read as envelopes.
    return body.size() >= 4 && body.size() <= 19 && body.startsWith(notAnEnvelope);
}

} // namespace

std::optional<QByteArray> OpenEnvelopesWith(const QByteArray &body, const ScheduleLookup &scheduleFor)
{
    if (IsNotAnEnvelope(body))
        return QByteArray();

    QByteArray result;
    const char *const data = body.constData();
    qsizetype at = 0;
    EnvelopeHeader header;
    for (;;) {
        const char *envelope = data + at;
        // Each pass reads one envelope at offset at; a Stop ends the loop and keeps the texts
        // collected so far.
        const HeaderRead read = ReadHeader(envelope, body.size() - at, header);
        if (read == HeaderRead::Abandon)
            return std::nullopt;
        if (read == HeaderRead::Stop)
            break;
        const qsizetype available = header.Available;
        // A cut envelope whose bytes are not whole blocks yields no text, but its bytes are still
        // stepped over at the end of the pass.
        if (available % kBlock == 0) {
            // Deciphered where it lands in the result, which saves a copy per envelope.
            const qsizetype start = result.size();
            result.append(envelope + kHeaderLength, available);
            char *plain = result.data() + start;
            // The reference from scheduleFor is used at once, before the next envelope's lookup,
            // because a lookup may reset the same schedule object for another key.
            CipherBlocks(scheduleFor(header.Key).Key, plain, available, false);
            // available is a positive multiple of 8 here, so the last byte exists.
            const int padding = uchar(plain[available - 1]);
            // Damaged padding: the envelope yields no text.
            result.truncate(padding >= 1 && padding <= kBlock ? result.size() - padding : start);
        }
        at += kHeaderLength + available;
    }
    return result;
}

int CountEnvelopes(const QByteArray &body)
{
    // Bodies of 3 bytes or fewer hold no envelope.
    if (body.size() <= 3 || IsNotAnEnvelope(body))
        return 0;
    int count = 0;
    qsizetype at = 0;
    EnvelopeHeader header;
    // Envelopes before an abandoning one are deciphered too: they count.
    while (ReadHeader(body.constData() + at, body.size() - at, header) == HeaderRead::Envelope) {
        // Envelopes are chosen as OpenEnvelopesWith chooses them, but padding is not checked, so
        // an envelope with damaged padding still counts.
        if (header.Available % kBlock == 0)
            ++count;
        at += kHeaderLength + header.Available;
    }
    return count;
}
