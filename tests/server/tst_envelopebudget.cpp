#include "WireCodec.h"

#include <QTest>

// What the server charges a frame before opening it: CountEnvelopes must count every
// envelope OpenFrameBody would decipher (each costs a key schedule), and no more, or a
// real client's single envelope would cost it twice.
class TestEnvelopeBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsWhatOpeningDeciphers_data();
    void countsWhatOpeningDeciphers();
};

void TestEnvelopeBudget::countsWhatOpeningDeciphers_data()
{
    const QByteArray one = SealEnvelope("hello, room");
    const QByteArray empty = SealEnvelope(QByteArray());
    const QByteArray longer = SealEnvelope(QByteArray(40, 'z'));
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("envelopes");
    QTest::newRow("wire text of three bytes") << QByteArray("abc") << 0;
    QTest::newRow("one envelope") << one << 1;
    QTest::newRow("one empty envelope") << empty << 1;
    QTest::newRow("three joined") << one + empty + longer << 3;
    QTest::newRow("a thousand empty ones") << empty.repeated(1000) << 1000;
    // A cut envelope is deciphered when what is left is whole blocks, else not.
    QTest::newRow("cut to whole blocks") << one + longer.left(26 + 16) << 2;
    QTest::newRow("cut inside a block") << one + longer.left(26 + 13) << 1;
    QTest::newRow("garbage after one") << one + QByteArray(40, '!') << 1;
    QTest::newRow("only garbage") << QByteArray(100, '\x01') << 0;
    // Opening stops at a key of zeros: nothing after it is deciphered.
    const QByteArray zeroKey = SealEnvelope("x", EnvelopeKey{4, QByteArray(16, '0')});
    QTest::newRow("stops at a key of zeros") << one + zeroKey + longer << 1;
}

void TestEnvelopeBudget::countsWhatOpeningDeciphers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, envelopes);
    QCOMPARE(CountEnvelopes(body), envelopes);
    // Whatever the count, the body still opens as before.
    QVERIFY(OpenFrameBody(body).has_value());
}

QTEST_MAIN(TestEnvelopeBudget)
#include "tst_envelopebudget.moc"
