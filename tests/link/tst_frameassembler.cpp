/*
 * Tests FrameAssembler, which splits a byte stream into frames and hands each frame body to the
 * callback given to Feed. A frame is one marker byte, seven decimal length digits and then the
 * body. The helpers build frames, cut them at chosen offsets and feed every piece to one assembler
 * in turn, so the pending state carries over between Feed calls. The cases cover reassembly across
 * splits, discarding and recovering after a bad header, and IsIdle afterwards. They also cover a
 * Reset made from inside the callback, and a body-size limit that stays exceeded until Reset.
 */
#include "FrameAssembler.h"

#include <QTest>

namespace {

// Builds the 8-byte header followed by the body. For example, "second" (6 bytes) becomes 0xB1
// "0000006" "second", 14 bytes in all.
QByteArray Frame(const QByteArray &body)
{
    return '\xB1' + QByteArray::number(body.size()).rightJustified(7, '0') + body;
}

// Cuts bytes into chunks at the given lengths; the last chunk takes the rest.
QList<QByteArray> Chunks(const QByteArray &bytes, const QList<int> &lengths)
{
    // A length that runs past the end makes mid return a shorter or empty chunk. A zero length
    // adds an empty chunk, so {8, 0} feeds an empty chunk between the header and the body.
    QList<QByteArray> chunks;
    qsizetype at = 0;
    for (int length : lengths) {
        chunks << bytes.mid(at, length);
        at += length;
    }
    // A remainder is added only when bytes are left, so lengths that already cover the input add
    // no empty trailing chunk.
    if (at < bytes.size())
        chunks << bytes.mid(at);
    return chunks;
}

// Every chunk goes to the same assembler, so a frame split over chunks has to be completed from
// its buffered state. The callback returns true so that Feed goes on to later frames in the same
// chunk.
QList<QByteArray> FeedAll(FrameAssembler &assembler, const QList<QByteArray> &chunks)
{
    QList<QByteArray> bodies;
    for (const QByteArray &chunk : chunks)
        assembler.Feed(chunk, [&](const QByteArray &body) {
            bodies << body;
            return true;
        });
    return bodies;
}

} // namespace

class TestFrameAssembler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reassembles_data();
    void reassembles();
    void everySplitOfTwoFrames();
    void stopsWhenOwnerResets();
    void bodyLimit_data();
    void bodyLimit();
};

void TestFrameAssembler::reassembles_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<bool>("idleAfter");

    const QByteArray a = Frame("first body");
    const QByteArray b = Frame("second");

    QTest::newRow("one frame, one chunk") << QList<QByteArray>{a} << QList<QByteArray>{"first body"} << true;
    // Frame a is 18 bytes. {3} gives the marker and two digits, then the other 15 bytes.
    QTest::newRow("split after 3 header bytes") << Chunks(a, {3}) << QList<QByteArray>{"first body"} << true;
    // The 8 header bytes, then an empty chunk, then the 10-byte body. The empty Feed must leave
    // the pending header intact.
    QTest::newRow("split after the header, no body yet")
        << Chunks(a, {8, 0}) << QList<QByteArray>{"first body"} << true;
    // Chunks of 10, 4 and 4 bytes: the header plus 2 body bytes, then the body in two more pieces.
    QTest::newRow("body over three chunks") << Chunks(a, {10, 4}) << QList<QByteArray>{"first body"} << true;
    QTest::newRow("two frames, one chunk")
        << QList<QByteArray>{a + b} << QList<QByteArray>{"first body", "second"} << true;
    // 18 + 5 = 23 bytes: all of a, then b's marker and four of its digits. The rest of b's header
    // arrives in the next chunk.
    QTest::newRow("second frame's header split")
        << Chunks(a + b, {int(a.size()) + 5}) << QList<QByteArray>{"first body", "second"} << true;
    // A non-digit in the length field rejects the header. The whole chunk is dropped, including
    // the valid frame b after it, and the assembler is idle again.
    QTest::newRow("letter among the digits discards the rest of the chunk")
        << QList<QByteArray>{QByteArray("\xB1"
                                        "00000A5") +
                             "xxxxx" + b}
        << QList<QByteArray>{} << true;
    // A length of zero is rejected the same way, so no frame can carry an empty body.
    QTest::newRow("seven zeros discard the rest of the chunk") << QList<QByteArray>{QByteArray("\xB1"
                                                                                               "0000000") +
                                                                                    b}
                                                               << QList<QByteArray>{} << true;
    // The bad first chunk is thrown away, but the second chunk starts with a real header, so its
    // copy of b is delivered.
    QTest::newRow("a later chunk that begins with a header recovers")
        << QList<QByteArray>{QByteArray("\xB1"
                                        "00000A5") +
                                 b,
                             b}
        << QList<QByteArray>{"second"} << true;
    // The first byte is taken as the marker whatever its value; only the digits are checked.
    QTest::newRow("marker byte is not checked")
        << QList<QByteArray>{QByteArray("X0000003abc")} << QList<QByteArray>{"abc"} << true;
    // 12 bytes are the header plus 4 of the 10 body bytes. Nothing is delivered, and IsIdle stays
    // false while the body is pending.
    QTest::newRow("incomplete body stays pending")
        << QList<QByteArray>{a.left(12)} << QList<QByteArray>{} << false;
    // The body holds a NUL and a marker byte. Framing goes by the length only, so both come
    // through unchanged.
    QTest::newRow("binary body with zero bytes") << QList<QByteArray>{Frame(QByteArray("a\0b\xB1", 4))}
                                                 << QList<QByteArray>{QByteArray("a\0b\xB1", 4)} << true;
}

void TestFrameAssembler::reassembles()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(bool, idleAfter);

    FrameAssembler assembler;
    QCOMPARE(FeedAll(assembler, chunks), bodies);
    QCOMPARE(assembler.IsIdle(), idleAfter);
}

void TestFrameAssembler::everySplitOfTwoFrames()
{
    // Whatever the chunk boundaries, the same bodies come out, once each and in order.
    const QByteArray stream = Frame("alpha") + Frame(QByteArray(300, 'b')) + Frame("g");
    const QList<QByteArray> expected{"alpha", QByteArray(300, 'b'), "g"};
    for (int first = 1; first < stream.size(); first += 3) {
        // Steps of 7, 8 and 9 land near the 8-byte header size, so headers and bodies are cut at
        // many different offsets.
        for (int second : {1, 2, 7, 8, 9, 100}) {
            FrameAssembler assembler;
            QList<int> lengths{first};
            // Lengths are added until they cover the stream. The last one may reach past the end,
            // and mid then cuts it short.
            for (qsizetype at = first; at < stream.size(); at += second)
                lengths << second;
            QCOMPARE(FeedAll(assembler, Chunks(stream, lengths)), expected);
            QVERIFY(assembler.IsIdle());
        }
    }
}

void TestFrameAssembler::stopsWhenOwnerResets()
{
    FrameAssembler assembler;
    QList<QByteArray> bodies;
    // Both frames come in one chunk. The callback resets the assembler and returns false, and the
    // test expects Feed to stop there: "two" is never delivered and the assembler is left idle.
    assembler.Feed(Frame("one") + Frame("two"), [&](const QByteArray &body) {
        bodies << body;
        assembler.Reset();
        return false;
    });
    QCOMPARE(bodies, QList<QByteArray>{"one"});
    QVERIFY(assembler.IsIdle());
}

void TestFrameAssembler::bodyLimit_data()
{
    // A limit of 0 means no limit, as the first row shows.
    QTest::addColumn<qsizetype>("maxBody");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<bool>("exceeded");

    const QByteArray small = Frame("abcd");
    const QByteArray big = Frame(QByteArray(5, 'x'));

    // 70000 bytes is more than 16 bits can hold, and it still passes with the default limit.
    QTest::newRow("no limit by default") << qsizetype(0) << QList<QByteArray>{Frame(QByteArray(70000, 'y'))}
                                         << QList<QByteArray>{QByteArray(70000, 'y')} << false;
    QTest::newRow("a body of exactly the limit passes")
        << qsizetype(4) << QList<QByteArray>{small} << QList<QByteArray>{"abcd"} << false;
    // A 5-byte body against a limit of 4 is refused as soon as its header is read. The valid frame
    // after it is not delivered either.
    QTest::newRow("one byte over stops at the header")
        << qsizetype(4) << QList<QByteArray>{big + small} << QList<QByteArray>{} << true;
    // Frames before the oversized one are delivered as they are reached; processing stops at the
    // big header.
    QTest::newRow("frames before the oversized one are delivered")
        << qsizetype(4) << QList<QByteArray>{small + big + small} << QList<QByteArray>{"abcd"} << true;
    // With the header cut after 3 bytes, the limit is checked once the rest of the digits arrive
    // in the second chunk.
    QTest::newRow("oversized header split across chunks")
        << qsizetype(4) << Chunks(big, {3}) << QList<QByteArray>{} << true;
    // After Exceeded, later chunks are not read at all, even though each holds a valid frame. The
    // flag stays set until Reset.
    QTest::newRow("nothing more is consumed once exceeded")
        << qsizetype(4) << QList<QByteArray>{big, small, small} << QList<QByteArray>{} << true;
}

void TestFrameAssembler::bodyLimit()
{
    QFETCH(qsizetype, maxBody);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(bool, exceeded);

    FrameAssembler assembler;
    // The limit is set before any Feed, so it applies from the first header.
    assembler.SetMaxBody(maxBody);
    QCOMPARE(FeedAll(assembler, chunks), bodies);
    QCOMPARE(assembler.Exceeded(), exceeded);

    // Reset makes the assembler usable again, with the same limit.
    assembler.Reset();
    // "ok" is 2 bytes, within a limit of 4 and with no limit, so every row can reuse the same
    // check after Reset.
    QCOMPARE(FeedAll(assembler, {Frame("ok")}), QList<QByteArray>{"ok"});
    QVERIFY(!assembler.Exceeded());
}

// The assembler is driven synchronously, so the test runs without an application object or event
// loop.
QTEST_APPLESS_MAIN(TestFrameAssembler)
#include "tst_frameassembler.moc"
