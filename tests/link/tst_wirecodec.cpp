/*
 * Tests the link codec from key drawing to message cutting. SealEnvelope ciphers text under an
 * EnvelopeKey (a shift and 16 digits) behind a 26-byte header: two shift bytes, then 24 disguised
 * digits, 16 for the key and 8 for the cipher length. OpenEnvelopes reads joined envelopes in
 * turn. It gives an empty array when it stops early, and std::nullopt when it abandons the whole
 * body. FrameText adds an 8-byte frame header, SealingKey renews its key by an injected clock, and
 * OpeningCache must open exactly as a fresh schedule would while counting the schedules it builds.
 * TextToWire, BuildWireMessage and NextWireMessage form and cut the messages carried inside.
 */
#include "EnvelopeKeys.h"
#include "Hex.h"
#include "WireCodec.h"
#include "WireMessage.h"
#include "WireText.h"

#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>

// Needed so std::optional<QByteArray> can be a QTest data column; the rows depend on telling
// std::nullopt (body abandoned) apart from an empty array (opening stopped).
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Builds a key from a shift and a digit string; the digits are copied up to the first NUL.
EnvelopeKey Key(int shift, const char *digits)
{
    return EnvelopeKey{shift, QByteArray(digits)};
}

// An envelope sealed under a fixed key, to be damaged byte by byte.
QByteArray Sample(const QByteArray &text = "hello, room")
{
    return SealEnvelope(text, Key(37, "0123456789012345"));
}

// Takes the array by value, so the caller's copy stays intact; `at` must be a valid index.
QByteArray WithByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

// Disguises a plain header character the way position p (1-based) of the 24 is written.
char Disguise(char plain, int shift, int p)
{
    // Worked example: '0' (48) at position 1 under shift 37 becomes 48 + 37 + 1 = 86. The tests
    // use this to plant a chosen digit or non-digit where the opener expects one.
    return char(uchar(plain) + shift + p);
}

} // namespace

// QtTest runs the slots in declaration order, and each xxx_data slot supplies the rows for the xxx
// slot with the same name.
class TestWireCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownAnswers_data();
    void knownAnswers();
    void sealShapes_data();
    void sealShapes();
    void drawnKeysRoundTrip();
    void openTwoEnvelopesJoined();
    void openDamaged_data();
    void openDamaged();
    void openTruncatedEnvelope();
    void openFrameBody_data();
    void openFrameBody();
    void sealingKeyRenewedAfterASecond();
    void sealingKeySharedByThreads();
    void cacheOpensAsAFreshSchedule();
    void cacheSchedulesMade();
    void textEscapes_data();
    void textEscapes();
    void cyrillicSurvivesSealOpenCut();
    void cut_data();
    void cut();
    void cutDropsFieldsBeyond51();
    void buildMessage();
    void frameText();
};

// These rows pin the exact sealed bytes for fixed keys, so any change to the header layout, the
// disguise or the cipher fails here. Each envelope is 26 header bytes plus the cipher: 8 plain
// bytes give 16 cipher bytes (42 in all), and 7 give 8 (34 in all).
void TestWireCodec::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<QByteArray>("envelope");

    QTest::newRow("eight digits, shift 75") << QByteArray("12345678") << 75 << QByteArray("9999999999999999")
                                            << Hex("57 55 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 8C "
                                                   "8D 8E 8F 90 91 93 99 8E 65 C2 F8 69 4F F7 "
                                                   "30 D4 2C 6D 65 4F 75 2C 5F");
    QTest::newRow("wire message, shift 37")
        << Hex("9A 70 9C 61 6E 6E 9C") << 37 << QByteArray("0123456789012345")
        << Hex("53 57 56 58 5A 5C 5E 60 62 64 66 68 60 62 64 66 68 6A 66 67 68 69 6A 6B 6C 75 C2 74 5B C7 CD "
               "F8 DB EE");
}

void TestWireCodec::knownAnswers()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, shift);
    QFETCH(QByteArray, digits);
    QFETCH(QByteArray, envelope);

    // Sealing with a given key is deterministic, which is the only reason a byte-exact comparison
    // can work.
    const QByteArray sealed = SealEnvelope(plain, Key(shift, digits.constData()));
    QCOMPARE(Spaced(sealed), Spaced(envelope));
    QCOMPARE(OpenEnvelopes(sealed), std::optional<QByteArray>(plain));
    // The server's kept schedule seals the same bytes, and its cache opens them, twice.
    QCOMPARE(Spaced(KeySchedule(Key(shift, digits.constData())).Seal(plain)), Spaced(envelope));
    // The first open meets the key for the first time and the second meets it again, so both of
    // the cache's early paths are exercised.
    OpeningCache cache;
    QCOMPARE(cache.OpenEnvelopes(sealed), std::optional<QByteArray>(plain));
    QCOMPARE(cache.OpenEnvelopes(sealed), std::optional<QByteArray>(plain));

    const QByteArray frame = FrameText(sealed);
    // A frame is the byte 0xB1 followed by the body length as 7 zero-padded decimal digits. For
    // the 34-byte envelope that gives "0000034".
    QCOMPARE(frame.left(8), QByteArray("\xB1") + QByteArray::number(sealed.size()).rightJustified(7, '0'));
    QCOMPARE(frame.mid(8), sealed);
}

void TestWireCodec::sealShapes_data()
{
    QTest::addColumn<int>("plainLength");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QByteArray>("shiftBytes");
    QTest::addColumn<int>("cipherLength");

    // The cipher is the plain length rounded up to a multiple of 8, always with at least one
    // padding byte: 0→8, 7→8, 8→16, 9→16, 200→208. The shift is only ever written into the first
    // two bytes.
    QTest::newRow("empty text gains a block") << 0 << 40 << QByteArray("TP") << 8;
    QTest::newRow("7 bytes fill one block") << 7 << 4 << QByteArray("PT") << 8;
    QTest::newRow("8 bytes gain a whole block") << 8 << 75 << QByteArray("WU") << 16;
    QTest::newRow("9 bytes") << 9 << 10 << QByteArray("QP") << 16;
    QTest::newRow("200 bytes") << 200 << 55 << QByteArray("UU") << 208;
}

void TestWireCodec::sealShapes()
{
    QFETCH(int, plainLength);
    QFETCH(int, shift);
    QFETCH(QByteArray, shiftBytes);
    QFETCH(int, cipherLength);

    const QByteArray plain(plainLength, 'x');
    const QByteArray sealed = SealEnvelope(plain, Key(shift, "1000000000000001"));
    QCOMPARE(sealed.left(2), shiftBytes);
    // The 26 header bytes are the 2 shift bytes plus the 24 disguised digits.
    QCOMPARE(sealed.size(), 26 + cipherLength);
    // The disguised length digits are the last 8 of the 24.
    QByteArray lengthDigits;
    // Position p is stored at index 1 + p, so p = 17 is index 18. Subtracting the shift and p
    // undoes Disguise; for example, an 8-byte cipher reads back as "00000008".
    for (int p = 17; p <= 24; ++p)
        lengthDigits.append(char(uchar(sealed[1 + p]) - shift - p));
    QCOMPARE(lengthDigits, QByteArray::number(cipherLength).rightJustified(8, '0'));
    QCOMPARE(OpenEnvelopes(sealed), std::optional<QByteArray>(plain));
}

// 3000 draws are needed to see every value; only the first 300 are also sealed, to keep the loop
// cheap.
void TestWireCodec::drawnKeysRoundTrip()
{
    // Fresh keys: every envelope opens, and over many draws every shift from 4 to 75 and
    // every digit at every key position turns up (a miss is less likely than 1 in 10^17).
    QSet<int> shifts;
    QSet<QByteArray> digitsAtPosition;
    for (int i = 0; i < 3000; ++i) {
        const EnvelopeKey key = EnvelopeKey::Draw();
        QVERIFY(key.Shift >= 4 && key.Shift <= 75);
        QCOMPARE(key.KeyDigits.size(), 16);
        shifts.insert(key.Shift);
        for (int p = 0; p < 16; ++p)
            digitsAtPosition.insert(QByteArray::number(p) + key.KeyDigits[p]);
        if (i < 300) {
            // Lengths vary with i % 17, so every 17th text is empty and still has to round-trip.
            const QByteArray plain = QByteArray::number(i).repeated(i % 17);
            QCOMPARE(OpenEnvelopes(SealEnvelope(plain)), std::optional<QByteArray>(plain));
        }
    }
    // 72 is the count of shifts from 4 to 75 inclusive; 160 is 16 positions times 10 digits.
    QCOMPARE(shifts.size(), 72);
    QCOMPARE(digitsAtPosition.size(), 160);
}

// Two envelopes sealed under separately drawn keys and joined must open to their two texts joined,
// in order.
void TestWireCodec::openTwoEnvelopesJoined()
{
    const QByteArray first = BuildWireMessage(u"p", {});
    const QByteArray second = BuildWireMessage(u"RLogin", {QStringLiteral("OK"), QStringLiteral("ann")});
    QCOMPARE(OpenEnvelopes(SealEnvelope(first) + SealEnvelope(second)),
             std::optional<QByteArray>(first + second));
}

void TestWireCodec::openDamaged_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    const QByteArray good = Sample();
    const QByteArray second = Sample("second");
    // "nothing" means opening stopped with no text, while "abandoned" means the whole body was
    // rejected. The rows below show which kinds of damage lead to which.
    const std::optional<QByteArray> nothing = QByteArray();
    const std::optional<QByteArray> abandoned = std::nullopt;
    const int shift = 37;

    QTest::newRow("empty body") << QByteArray() << nothing;
    // Exactly one header with no cipher bytes after it still yields no text.
    QTest::newRow("shorter than a header") << good.left(26) << nothing;
    QTest::newRow("not-an-envelope marker, short body")
        << QByteArray("\xAA\xB4\xBE") + good.mid(3, 10) << nothing;
    // Index 0 is the first shift byte; a letter there stops opening before any key is read.
    QTest::newRow("shift not digits") << WithByte(good, 0, 'A') << nothing;
    QTest::newRow("shift zero") << WithByte(WithByte(good, 0, 'P'), 1, 'P') << nothing;
    // Index 5 is key position 4, given a properly disguised 'x' so that only the digit check
    // fails. Unlike a stop, this also discards the "second" text that already opened before it.
    QTest::newRow("key digit not a digit abandons the body")
        << second + WithByte(good, 5, Disguise('x', shift, 4)) << abandoned;
    // Every key position gets a disguised '0', which gives an all-zero key.
    QTest::newRow("key zero stops") << [&] {
        QByteArray b = good;
        for (int p = 1; p <= 16; ++p)
            b[1 + p] = Disguise('0', shift, p);
        return b;
    }() << nothing;
    QTest::newRow("length digit not a digit stops")
        << WithByte(good, 2 + 20, Disguise('/', shift, 21)) << nothing;
    QTest::newRow("length zero stops") << [&] {
        QByteArray b = good;
        for (int p = 17; p <= 24; ++p)
            b[1 + p] = Disguise('0', shift, p);
        return b;
    }() << nothing;
    // The stop happens in the second envelope, so the text of the first is still returned.
    QTest::newRow("earlier envelopes survive a stop")
        << second + WithByte(good, 0, 'A') << std::optional<QByteArray>("second");
    // A wrong key deciphers to noise whose last byte is almost surely not 1 to 8; this
    // key was checked to give such a byte.
    QTest::newRow("damaged padding yields no text, the next envelope opens")
        << WithByte(good, 2, Disguise('9', shift, 1)) + second << std::optional<QByteArray>("second");
    QTest::newRow("cipher length not a multiple of 8 yields no text") << [&] {
        QByteArray b = Sample("12345678");    // 16 cipher bytes
        // Index 25 is position 24, the last length digit: "00000016" becomes "00000015". The body
        // is cut after those 15 bytes so that the next envelope starts exactly where the header
        // says.
        b[2 + 23] = Disguise('5', shift, 24); // claims 15
        return b.left(26 + 15) + second;
    }() << std::optional<QByteArray>("second");
}

void TestWireCodec::openDamaged()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QByteArray>, expected);
    QCOMPARE(OpenEnvelopes(body), expected);

    // Through a cache that already keeps the good envelope's key, and through one
    // that meets it first here: damage fails the same way.
    OpeningCache warm;
    // Opening the sample twice makes the cache keep the good key before the damaged body arrives.
    QCOMPARE(warm.OpenEnvelopes(Sample()), std::optional<QByteArray>("hello, room"));
    QCOMPARE(warm.OpenEnvelopes(Sample()), std::optional<QByteArray>("hello, room"));
    QCOMPARE(warm.OpenEnvelopes(body), expected);
    OpeningCache cold;
    QCOMPARE(cold.OpenEnvelopes(body), expected);
    QCOMPARE(cold.OpenEnvelopes(body), expected);
}

void TestWireCodec::openTruncatedEnvelope()
{
    // The first envelope claims more than the body holds: what is there is deciphered
    // (a multiple of 8 here, so its padding decides) and opening ends.
    const QByteArray longText(40, 'z');
    const QByteArray sealed = SealEnvelope(longText, Key(20, "5555555555555555"));
    // The header claims 48 cipher bytes (40 plain bytes rounded up), but only 16 are present.
    const std::optional<QByteArray> cut = OpenEnvelopes(sealed.left(26 + 16));
    QVERIFY(cut.has_value());
    QVERIFY(cut->isEmpty() || longText.startsWith(*cut));
    // Not a multiple of 8: nothing, and nothing after it either.
    QCOMPARE(OpenEnvelopes(sealed.left(26 + 13)), std::optional<QByteArray>(QByteArray()));
}

void TestWireCodec::openFrameBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    // In these rows a 3-byte body is returned unchanged, while longer bodies are opened as
    // envelopes. A 4-byte message is therefore treated as an envelope and opens to nothing.
    const QByteArray ping = BuildWireMessage(u"p", {}); // 3 bytes
    QTest::newRow("three bytes are wire text") << ping << std::optional<QByteArray>(ping);
    QTest::newRow("empty body") << QByteArray() << std::optional<QByteArray>(QByteArray());
    QTest::newRow("longer bodies are opened") << SealEnvelope(ping) << std::optional<QByteArray>(ping);
    QTest::newRow("four bytes of wire text open to nothing")
        << BuildWireMessage(u"pp", {}) << std::optional<QByteArray>(QByteArray());
    QTest::newRow("a key that is not digits abandons")
        << WithByte(Sample(), 5, Disguise('x', 37, 4)) << std::optional<QByteArray>();
}

void TestWireCodec::openFrameBody()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QByteArray>, expected);
    QCOMPARE(OpenFrameBody(body), expected);
}

void TestWireCodec::sealingKeyRenewedAfterASecond()
{
    using namespace std::chrono_literals;
    SealingKey::Clock::time_point now{10s};
    // The clock reads the local `now`, so the test moves time forward without waiting.
    SealingKey sealing([&now] { return now; });

    const EnvelopeKey first = sealing.CurrentKey();
    const QByteArray text = BuildWireMessage(u"PrivMsg", {QStringLiteral("ann"), QStringLiteral("hi")});
    QCOMPARE(sealing.Seal(text), SealEnvelope(text, first));
    QCOMPARE(sealing.SealRequest(text), FrameText(SealEnvelope(text, first)));
    // 999 ms after the draw the key is unchanged; one more millisecond reaches a full second and
    // forces a new draw.
    now += 999ms;
    QCOMPARE(sealing.CurrentKey().KeyDigits, first.KeyDigits);

    now += 1ms;
    const EnvelopeKey second = sealing.CurrentKey();
    // A repeat of all 16 digits and the shift has a chance of 1 in 7.2 * 10^17.
    QVERIFY(second.KeyDigits != first.KeyDigits || second.Shift != first.Shift);
    QCOMPARE(sealing.Seal(text), SealEnvelope(text, second));
    QCOMPARE(OpenEnvelopes(sealing.Seal(text)), std::optional<QByteArray>(text));

    // A second counts from the draw, not from the last use.
    now += 600ms;
    QCOMPARE(sealing.CurrentKey().KeyDigits, second.KeyDigits);
    now += 600ms;
    QVERIFY(sealing.CurrentKey().KeyDigits != second.KeyDigits);
}

void TestWireCodec::sealingKeySharedByThreads()
{
    // Threads sealing while the key is renewed under them: every envelope opens.
    std::atomic<qint64> millis{0};
    // Thread 0 moves the shared clock 10 ms per round, so the key is renewed about every 100
    // rounds while the other threads are still sealing.
    SealingKey sealing([&millis] { return SealingKey::Clock::time_point(std::chrono::milliseconds(millis.load())); });
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t == 0)
                    millis += 10;
                // The text is unique to each thread and round, so an envelope sealed under one key
                // but opened as another text would count as a failure.
                const QByteArray text = QByteArray::number(t * 100000 + i);
                if (OpeningCache::ThisThread().OpenEnvelopes(sealing.Seal(text)) != std::optional<QByteArray>(text))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
}

void TestWireCodec::cacheOpensAsAFreshSchedule()
{
    // Keys fresh, repeated soon and repeated late, one and two envelopes per body: the
    // cache gives what a fresh schedule gives, envelope for envelope.
    QList<EnvelopeKey> keys;
    for (int i = 0; i < 40; ++i)
        keys << EnvelopeKey::Draw();
    OpeningCache cache;
    for (int i = 0; i < 600; ++i) {
        const QByteArray text = QByteArray::number(i).repeated(i % 23);
        // (i*7 + i/13) % 40 revisits keys both soon and much later; for example i = 0, 1 and 13
        // give keys 0, 7 and 12.
        const EnvelopeKey &key = keys.at((i * 7 + i / 13) % keys.size());
        QByteArray body = SealEnvelope(text, key);
        // Every fifth body also carries a second envelope under one of the first three keys.
        if (i % 5 == 0)
            body += SealEnvelope("second", keys.at(i % 3));
        QCOMPARE(cache.OpenEnvelopes(body), OpenEnvelopes(body));
        QCOMPARE(cache.OpenFrameBody(body), OpenFrameBody(body));
    }
}

void TestWireCodec::cacheSchedulesMade()
{
    OpeningCache cache;
    const QByteArray text("x");
    // A peer reusing its key: a schedule when the key is met and when it is met again
    // (kept from then on), then none.
    const EnvelopeKey reused = EnvelopeKey::Draw();
    for (int i = 0; i < 10; ++i)
        QVERIFY(cache.OpenEnvelopes(SealEnvelope(text, reused)));
    // Ten envelopes under one key cost 2 schedules: one when the key is first met and one when it
    // is met again.
    QCOMPARE(cache.SchedulesMade(), 2);

    // Peers drawing a key per envelope: one schedule per envelope and no more, and the
    // reused key stays kept however many of them pass.
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(cache.OpenEnvelopes(SealEnvelope(text)), std::optional<QByteArray>(text));
        QCOMPARE(cache.OpenEnvelopes(SealEnvelope(text, reused)), std::optional<QByteArray>(text));
    }
    // 100 freshly drawn keys cost one schedule each, on top of the earlier 2; the reused key adds
    // none.
    QCOMPARE(cache.SchedulesMade(), 102);

    // Bodies that stop before any cipher work cost nothing.
    QCOMPARE(cache.OpenEnvelopes(WithByte(Sample(), 0, 'A')), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(cache.OpenFrameBody("abc"), std::optional<QByteArray>("abc"));
    QCOMPARE(cache.SchedulesMade(), 102);

    // A peer reusing its key among peers that do not, from the start: its key is kept
    // from its second envelope on.
    OpeningCache mixed;
    const EnvelopeKey late = EnvelopeKey::Draw();
    for (int i = 0; i < 50; ++i) {
        QVERIFY(mixed.OpenEnvelopes(SealEnvelope(text)));
        QVERIFY(mixed.OpenEnvelopes(SealEnvelope(text, late)));
    }
    // 50 fresh keys at one schedule each, plus 2 for the key used in every round.
    QCOMPARE(mixed.SchedulesMade(), 50 + 2);

    // Sixteen keys taking turns: each costs a schedule when met and when met again,
    // then none.
    OpeningCache turns;
    QList<EnvelopeKey> keys;
    for (int i = 0; i < 16; ++i)
        keys << EnvelopeKey::Draw();
    for (int round = 0; round < 4; ++round)
        for (const EnvelopeKey &key : keys)
            QVERIFY(turns.OpenEnvelopes(SealEnvelope(text, key)));
    // Rounds one and two cost 16 schedules each, and rounds three and four cost none.
    QCOMPARE(turns.SchedulesMade(), 2 * 16);
}

void TestWireCodec::textEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("ascii is unchanged")
        << QStringLiteral("Hello <b>room</b> 123") << QByteArray("Hello <b>room</b> 123");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("capital K carries 0x9A") << QStringLiteral("\u041A") << Hex("D0 A9 AE B1 B5");
    QTest::newRow("capital M carries 0x9C") << QStringLiteral("\u041C") << Hex("D0 A7 A4 B0 AC");
    QTest::newRow("latin letters pass as UTF-8") << QStringLiteral("caf\u00E9") << Hex("63 61 66 C3 A9");
    QTest::newRow("marker signs stay characters") << QStringLiteral("\u00AE\u00A9") << Hex("C2 AE C2 A9");
    QTest::newRow("mixed") << QStringLiteral("a\u041Ab\u041Cc")
                           << Hex("61 D0 A9 AE B1 B5 62 D0 A7 A4 B0 AC 63");
}

void TestWireCodec::textEscapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    // The check runs both ways and also requires that escaped text never contains 0x9A or 0x9C.
    // BuildWireMessage uses those bytes to start a message and to separate its fields.
    QCOMPARE(Spaced(TextToWire(text)), Spaced(wire));
    QCOMPARE(WireToText(wire), text);
    QVERIFY(!TextToWire(text).contains(char(0x9A)));
    QVERIFY(!TextToWire(text).contains(char(0x9C)));
}

void TestWireCodec::cyrillicSurvivesSealOpenCut()
{
    const QString name = QStringLiteral("\u041C\u0430\u041A\u0441\u0438\u043C");              // МаКсим
    const QString line = QStringLiteral("\u041A\u041C \u043F\u0440\u0438\u0432\u0435\u0442"); // КМ привет
    const QByteArray text =
        BuildWireMessage(u"ChatMsg", {QStringLiteral("room"), name, line}) + BuildWireMessage(u"p", {});

    // The opened text holds two messages, which NextWireMessage takes off the front one at a time.
    std::optional<QByteArray> opened = OpenEnvelopes(SealEnvelope(text));
    QVERIFY(opened.has_value());
    WireMessage message;
    QVERIFY(NextWireMessage(*opened, message));
    QCOMPARE(message.Command, QStringLiteral("ChatMsg"));
    QCOMPARE(message.Field(1), QStringLiteral("room"));
    QCOMPARE(message.Field(2), name);
    QCOMPARE(message.Field(3), line);
    QVERIFY(NextWireMessage(*opened, message));
    QCOMPARE(message.Command, QStringLiteral("p"));
    QVERIFY(!NextWireMessage(*opened, message));
}

void TestWireCodec::cut_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QStringList>("expected"); // per message: "command|field1|field2..."

    // Each 0x9C begins another field, so a separator at the end yields an empty last field: 9A 42
    // 9C cuts to "B|".
    QTest::newRow("two messages, trailing markers")
        << Hex("9A 41 9C 78 9C 9A 42 9C") << QStringList{QStringLiteral("A|x|"), QStringLiteral("B|")};
    // The literal is split so that '9' is not absorbed into the \x9C escape, which C++ would
    // otherwise read as a longer hex number.
    QTest::newRow("bytes before the first start are ignored") << QByteArray("junk\x9C"
                                                                            "9") +
                                                                     Hex("9A 41 9C 79")
                                                              << QStringList{QStringLiteral("A|y")};
    QTest::newRow("no message start") << QByteArray("plain text\x9C") << QStringList{};
    QTest::newRow("empty buffer") << QByteArray() << QStringList{};
    // With no separator at all, the message has a command and zero fields.
    QTest::newRow("command without fields") << Hex("9A 70") << QStringList{QStringLiteral("p")};
    QTest::newRow("empty fields kept in place")
        << Hex("9A 43 9C 9C 62 9C") << QStringList{QStringLiteral("C||b|")};
}

void TestWireCodec::cut()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QStringList, expected);

    QStringList seen;
    WireMessage message;
    while (NextWireMessage(buffer, message)) {
        QStringList parts{message.Command};
        for (int n = 1; n <= message.FieldCount; ++n)
            parts << message.Field(n);
        seen << parts.join(QLatin1Char('|'));
    }
    QCOMPARE(seen, expected);
    // Cutting consumes the whole buffer, including junk bytes and bytes that hold no message
    // start.
    QVERIFY(buffer.isEmpty());
}

void TestWireCodec::cutDropsFieldsBeyond51()
{
    QStringList fields;
    for (int n = 1; n <= 60; ++n)
        fields << QString::number(n);
    QByteArray buffer = BuildWireMessage(u"Many", fields) + BuildWireMessage(u"Next", {QStringLiteral("z")});

    WireMessage message;
    QVERIFY(NextWireMessage(buffer, message));
    QCOMPARE(message.Command, QStringLiteral("Many"));
    // Of 60 fields only 51 are kept; the rest are skipped, and the next message is still cut
    // correctly.
    QCOMPARE(message.FieldCount, 51);
    QCOMPARE(message.Field(51), QStringLiteral("51"));
    QCOMPARE(message.Field(52), QString());
    QVERIFY(NextWireMessage(buffer, message));
    QCOMPARE(message.Command, QStringLiteral("Next"));
    QCOMPARE(message.Field(1), QStringLiteral("z"));
}

void TestWireCodec::buildMessage()
{
    // The empty middle field shows up as two separators in a row.
    QCOMPARE(Spaced(BuildWireMessage(u"Login", {QStringLiteral("ann"), QString(), QStringLiteral("\u041A")})),
             Spaced(Hex("9A") + "Login" + Hex("9C") + "ann" + Hex("9C 9C D0 A9 AE B1 B5 9C")));
    QCOMPARE(Spaced(BuildWireMessage(u"p", {})), Spaced(Hex("9A 70 9C")));
}

void TestWireCodec::frameText()
{
    // The literal is split after \xB1 so that the digits are not read as part of the hex escape.
    QCOMPARE(FrameText(QByteArray(26, 'a')), QByteArray("\xB1"
                                                        "0000026") +
                                                 QByteArray(26, 'a'));
    QCOMPARE(FrameText(QByteArray()), QByteArray("\xB1"
                                                 "0000000"));
    QCOMPARE(FrameText(QByteArray(kMaxFrameBody, 'b')).size(), kMaxFrameBody + 8);
    // One byte over kMaxFrameBody and framing yields an empty array instead of a frame.
    QVERIFY(FrameText(QByteArray(kMaxFrameBody + 1, 'b')).isEmpty());
    // A body of exactly kMaxFrameBody grows once the header and padding are added, so the sealed
    // request no longer fits and comes back empty.
    QVERIFY(SealRequest(QByteArray(kMaxFrameBody, 'c')).isEmpty());
}

QTEST_APPLESS_MAIN(TestWireCodec)
#include "tst_wirecodec.moc"
