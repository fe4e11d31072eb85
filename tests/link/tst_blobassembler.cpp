/*
 * Tests for BlobAssembler, which rebuilds blobs from a stream in which each blob is a 4-byte
 * little-endian signed length followed by that many bytes, cut into chunks at any point. FeedAll
 * passes each chunk to Feed with two callbacks: a progress callback that gets the total, the bytes
 * received so far and the partial data, and a blob callback that gets each finished blob. Both are
 * recorded so a test can compare the blobs and the progress sequence, then check IsIdle.
 * stopsWhenOwnerResets shows a blob callback that resets the assembler and returns false.
 */
#include "BlobAssembler.h"

#include <QTest>
#include <QtEndian>

namespace {

QByteArray Prefix(qint32 length)
{
    // For example, Prefix(3) gives the bytes 03 00 00 00.
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(length, bytes.data());
    return bytes;
}

QByteArray Blob(const QByteArray &bytes)
{
    return Prefix(qint32(bytes.size())) + bytes;
}

// Splits at the given lengths in order, and whatever remains becomes one last chunk, so
// Chunks(abc, {1}) yields a 1-byte chunk and a 6-byte chunk.
QList<QByteArray> Chunks(const QByteArray &bytes, const QList<int> &lengths)
{
    QList<QByteArray> chunks;
    qsizetype at = 0;
    for (int length : lengths) {
        chunks << bytes.mid(at, length);
        at += length;
    }
    if (at < bytes.size())
        chunks << bytes.mid(at);
    return chunks;
}

struct Record
{
    QList<QByteArray> blobs;
    QStringList progress; // "all/cur"
};

Record FeedAll(BlobAssembler &assembler, const QList<QByteArray> &chunks)
{
    Record record;
    for (const QByteArray &chunk : chunks)
        assembler.Feed(
            chunk,
            [&](quint32 all, quint32 cur, const QByteArray &stream) {
                // cur must equal the size of the partial data; a "mismatch" entry makes the
                // progress comparison fail.
                if (qsizetype(cur) != stream.size())
                    record.progress << QStringLiteral("mismatch");
                record.progress << QStringLiteral("%1/%2").arg(all).arg(cur);
                return true;
            },
            [&](const QByteArray &blob) {
                record.blobs << blob;
                return true;
            });
    return record;
}

} // namespace

class TestBlobAssembler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reassembles_data();
    void reassembles();
    void everySplit();
    void stopsWhenOwnerResets();
};

void TestBlobAssembler::reassembles_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("blobs");
    QTest::addColumn<QStringList>("progress");

    const QByteArray abc = Blob("abc");
    QTest::newRow("wire form of abc") << QList<QByteArray>{QByteArray("\x03\0\0\0abc", 7)}
                                      << QList<QByteArray>{"abc"} << QStringList{"3/0", "3/3"};
    QTest::newRow("two blobs, one chunk")
        << QList<QByteArray>{abc + Blob("de")} << QList<QByteArray>{"abc", "de"}
        << QStringList{"3/0", "3/3", "2/0", "2/2"};
    // Blob("0123456789") is 14 bytes cut as 6, 4, 4, which leaves 2, 6 and 10 body bytes after
    // each chunk, hence 10/2, 10/6 and 10/10 after 10/0.
    QTest::newRow("one blob over three chunks")
        << Chunks(Blob("0123456789"), {6, 4}) << QList<QByteArray>{"0123456789"}
        << QStringList{"10/0", "10/2", "10/6", "10/10"};
    // A zero length reports 0/0 but delivers no blob, and the next prefix is read right after it.
    QTest::newRow("zero length carries nothing")
        << QList<QByteArray>{Prefix(0) + abc} << QList<QByteArray>{"abc"} << QStringList{"0/0", "3/0", "3/3"};
    // A negative length is reported as 0/0 and skipped like a zero length.
    QTest::newRow("negative length is skipped")
        << QList<QByteArray>{Prefix(-5) + abc} << QList<QByteArray>{"abc"}
        << QStringList{"0/0", "3/0", "3/3"};
    QTest::newRow("prefix split 1+3")
        << Chunks(abc, {1}) << QList<QByteArray>{"abc"} << QStringList{"3/0", "3/3"};
    QTest::newRow("prefix split 2+2")
        << Chunks(abc, {2}) << QList<QByteArray>{"abc"} << QStringList{"3/0", "3/3"};
    QTest::newRow("prefix split 3+1")
        << Chunks(abc, {3}) << QList<QByteArray>{"abc"} << QStringList{"3/0", "3/3"};
    // The 9-byte first chunk holds all of abc's 7 bytes and 2 of the next prefix's 4 bytes.
    QTest::newRow("second prefix split across chunks")
        << Chunks(abc + Blob("xy"), {9}) << QList<QByteArray>{"abc", "xy"}
        << QStringList{"3/0", "3/3", "2/0", "2/2"};
}

void TestBlobAssembler::reassembles()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, blobs);
    QFETCH(QStringList, progress);

    BlobAssembler assembler;
    const Record record = FeedAll(assembler, chunks);
    QCOMPARE(record.blobs, blobs);
    QCOMPARE(record.progress, progress);
    // After whole blobs the assembler must hold no partial prefix or body.
    QVERIFY(assembler.IsIdle());
}

void TestBlobAssembler::everySplit()
{
    // The three blobs take 5, 1000 and 1 bytes plus 12 prefix bytes, 1018 in all.
    const QByteArray stream = Blob("first") + Blob(QByteArray(1000, '\0')) + Blob("z");
    const QList<QByteArray> expected{"first", QByteArray(1000, '\0'), "z"};
    for (int step : {1, 2, 3, 4, 5, 8, 13, 1000}) {
        // Varying the first chunk from 1 to 11 shifts where each step's cuts fall relative to the
        // prefixes and bodies.
        for (int first = 1; first < 12; ++first) {
            QList<int> lengths{first};
            // Lengths are added until they cover the stream; Chunks trims the last one to what
            // remains.
            for (qsizetype at = first; at < stream.size(); at += step)
                lengths << step;
            BlobAssembler assembler;
            QCOMPARE(FeedAll(assembler, Chunks(stream, lengths)).blobs, expected);
            QVERIFY(assembler.IsIdle());
        }
    }
}

void TestBlobAssembler::stopsWhenOwnerResets()
{
    BlobAssembler assembler;
    QList<QByteArray> blobs;
    assembler.Feed(
        Blob("one") + Blob("two"), [](quint32, quint32, const QByteArray &) { return true; },
        [&](const QByteArray &blob) {
            blobs << blob;
            // Resetting and returning false stops Feed, so "two" is never delivered and the
            // assembler is idle although bytes were left.
            assembler.Reset();
            return false;
        });
    QCOMPARE(blobs, QList<QByteArray>{"one"});
    QVERIFY(assembler.IsIdle());
}

QTEST_APPLESS_MAIN(TestBlobAssembler)
#include "tst_blobassembler.moc"
