// The soak's room-chat check: which lines a member's stay must hold, which it may hold,
// and which it must not, from the times the members saw. A wrong call here shows as
// lines lost in a sound run, or a server's stray fan-out passing unseen.
#include "SoakLedger.h"

#include <QTest>

namespace {

// Times in these cases are in ms; the ledger's clock is ns.
Ns Ms(qint64 ms)
{
    return Ns(ms) * 1'000'000;
}

} // namespace

class SoakLedgerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Chat_data();
    void Chat();
    void SenderCopy_data();
    void SenderCopy();
};

// Member 1 stays in room 0 from join sent 100, RJoinRoom 110, to leave sent 200 and its
// answer 210 (or its link falling at 200). Member 0 says the lines; arrivals are times at
// member 1, in arrival order, of line indices.
void SoakLedgerTest::Chat_data()
{
    QTest::addColumn<bool>("linkFell");
    QTest::addColumn<QList<qint64>>("sent");
    QTest::addColumn<QList<qint64>>("echo");
    QTest::addColumn<QList<int>>("arrived");
    QTest::addColumn<QList<qint64>>("arrivedAt");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("ambiguous");
    QTest::addColumn<int>("stray");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("duplicated");
    QTest::addColumn<int>("outOfOrder");

    using L = QList<qint64>;
    using I = QList<int>;
    // Figures in the order of the columns: expected, lost, ambiguous, stray, cut, duplicated, out of order.
    QTest::newRow("inside, arrived") << false << L{120} << L{130} << I{0} << L{131} << 1 << 0 << 0 << 0 << 0
                                     << 0 << 0;
    QTest::newRow("inside, missing") << false << L{120} << L{130} << I{} << L{} << 1 << 1 << 0 << 0 << 0 << 0
                                     << 0;
    // Handled before the leave, in flight while the member sent it.
    QTest::newRow("inside, arrived after the leave left")
        << false << L{190} << L{195} << I{0} << L{205} << 1 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("sent while the join was under way")
        << false << L{105} << L{115} << I{} << L{} << 0 << 0 << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("own copy back after the leave left")
        << false << L{190} << L{205} << I{} << L{} << 0 << 0 << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("handled before the join, arrived")
        << false << L{80} << L{90} << I{0} << L{131} << 0 << 0 << 0 << 1 << 0 << 0 << 0;
    QTest::newRow("sent after the leave's answer, arrived")
        << false << L{220} << L{225} << I{0} << L{226} << 0 << 0 << 0 << 1 << 0 << 0 << 0;
    QTest::newRow("twice") << false << L{120} << L{130} << I{0, 0} << L{131, 132} << 1 << 0 << 0 << 0 << 0
                           << 1 << 0;
    QTest::newRow("out of order") << false << L{120, 140} << L{130, 150} << I{1, 0} << L{151, 152} << 2 << 0
                                  << 0 << 0 << 0 << 0 << 1;
    // The server died with the line unwritten: nothing later came either.
    QTest::newRow("link fell, nothing later came")
        << true << L{150} << L{160} << I{} << L{} << 0 << 0 << 0 << 0 << 1 << 0 << 0;
    // A line the server handled later was written, so this one was too.
    QTest::newRow("link fell, a later line came")
        << true << L{150, 170} << L{160, 175} << I{1} << L{176} << 2 << 1 << 0 << 0 << 0 << 0 << 0;
}

void SoakLedgerTest::Chat()
{
    QFETCH(bool, linkFell);
    QFETCH(QList<qint64>, sent);
    QFETCH(QList<qint64>, echo);
    QFETCH(QList<int>, arrived);
    QFETCH(QList<qint64>, arrivedAt);

    SoakLedger ledger(2);
    for (qsizetype i = 0; i < sent.size(); ++i)
        ledger.AddChat(0, 0, int(i + 1), Ms(sent[i]));
    const int stay = ledger.BeginStay(1, 0, Ms(100), Ms(110));
    for (qsizetype i = 0; i < sent.size(); ++i)
        ledger.FindChat(0, int(i + 1))->EchoAt = Ms(echo[i]);
    Stay &s = ledger.StayAt(stay);
    s.End = Ms(200);
    s.EndedByCrash = linkFell;
    s.Closed = linkFell ? Ms(200) : Ms(210);
    for (qsizetype i = 0; i < arrived.size(); ++i)
        ledger.ChatArrived(stay, 0, arrived[i] + 1, Ms(arrivedAt[i]));

    const Figures f = ledger.CheckChat(0);
    QCOMPARE(int(f.Sent), int(sent.size()));
    QTEST(int(f.Expected), "expected");
    QTEST(int(f.Lost), "lost");
    QTEST(int(f.Ambiguous), "ambiguous");
    QTEST(int(f.Stray), "stray");
    QTEST(int(f.CutByCrash), "cut");
    QTEST(int(f.Duplicated), "duplicated");
    QTEST(int(f.OutOfOrder), "outOfOrder");
    QCOMPARE(int(f.Delivered), int(arrived.size()));
}

// A line whose own copy never came back to its sender: lost unless the sender's link fell.
void SoakLedgerTest::SenderCopy_data()
{
    QTest::addColumn<bool>("echoed");
    QTest::addColumn<bool>("senderLinkFell");
    QTest::addColumn<int>("lost");
    QTest::newRow("came back") << true << false << 0;
    QTest::newRow("never came back") << false << false << 1;
    QTest::newRow("never came back, the sender's link fell") << false << true << 0;
}

void SoakLedgerTest::SenderCopy()
{
    QFETCH(bool, echoed);
    QFETCH(bool, senderLinkFell);
    SoakLedger ledger(2);
    ledger.AddChat(0, 0, 1, Ms(120));
    ChatSent *line = ledger.FindChat(0, 1);
    line->EchoAt = echoed ? Ms(130) : 0;
    line->SenderStayEndedByCrash = senderLinkFell;
    line->SenderStayEnd = senderLinkFell ? Ms(125) : 0;
    QTEST(int(ledger.CheckChat(0).Lost), "lost");
}

QTEST_APPLESS_MAIN(SoakLedgerTest)
#include "SoakLedgerTest.moc"
