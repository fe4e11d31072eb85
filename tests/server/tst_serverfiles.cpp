#include "ServerProcess.h"
#include "TestClient.h"

#include <QTest>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret1");
constexpr int kBurst = 6;

} // namespace

// File offers between two members through the server: the offer, both answers, the
// address the sender is sent to, privacy and blocks, and what the server refuses.
class TestServerFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // A refill this slow never adds a token while a test runs: only the burst counts.
        m_server->SetSetting(QStringLiteral("private/messages_per_second"), 0.0001);
        m_server->SetSetting(QStringLiteral("private/message_burst"), kBurst);
        QVERIFY(m_server->Start());
    }

    // The offer reaches the peer as the client's dispatcher reads it; "OK" goes back with
    // the address the server sees for the receiver (here 127.0.0.7), not the one the
    // receiver wrote, and "NO" (in any letter case) goes back as "NO".
    void offerAndAnswersReachTheOtherMember()
    {
        const QStringList names = NewMembers({"alice", "bob"});
        QVERIFY(!names.isEmpty());
        const QString alice = names[0], bob = names[1];
        TestClient a(m_server->TextPort()), b(m_server->TextPort());
        b.LocalAddress = QStringLiteral("127.0.0.7");
        QVERIFY(a.LogInWithList(alice, kPassword));
        QVERIFY(b.LogInWithList(bob, kPassword));

        a.Send(u"PrivFile", {bob.toUpper(), alice, QStringLiteral("report ® Ю.pdf"), QStringLiteral("68.36kB")});
        const std::optional<WireMessage> offer = b.Next(u"PrivFile");
        QVERIFY(offer);
        QCOMPARE(offer->Field(1), alice);
        QCOMPARE(offer->Field(2), QStringLiteral("report ® Ю.pdf"));
        QCOMPARE(offer->Field(3), QStringLiteral("68.36kB"));

        b.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QStringLiteral("10.9.8.7"), QStringLiteral("45678")});
        const std::optional<WireMessage> accepted = a.Next(u"RPrivFile");
        QVERIFY(accepted);
        QCOMPARE(accepted->Field(1), bob);
        QCOMPARE(accepted->Field(2), QStringLiteral("OK"));
        QCOMPARE(accepted->Field(3), QStringLiteral("127.0.0.7"));
        QCOMPARE(accepted->Field(4), QStringLiteral("45678"));

        a.Send(u"PrivFile", {bob, alice, QStringLiteral("b.txt"), QStringLiteral("3B")});
        QVERIFY(b.Next(u"PrivFile"));
        b.Send(u"RPrivFile", {QStringLiteral("no"), alice});
        const std::optional<WireMessage> refused = a.Next(u"RPrivFile");
        QVERIFY(refused);
        QCOMPARE(refused->Field(1), bob);
        QCOMPARE(refused->Field(2), QStringLiteral("NO"));
        QCOMPARE(refused->Field(3), QString());
    }

    // Who may offer files: privacy level 1 takes messages from everyone but files only
    // from the contact list; level 2 takes both only from the list; a block refuses all.
    void receiverChoosesWhoMayOffer_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("listsSender");
        QTest::addColumn<bool>("blocksSender");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("level 0") << "0" << false << false << true;
        QTest::newRow("level 1, not listed") << "1" << false << false << false;
        QTest::newRow("level 1, listed") << "1" << true << false << true;
        QTest::newRow("level 2, not listed") << "2" << false << false << false;
        QTest::newRow("level 2, listed") << "2" << true << false << true;
        QTest::newRow("level 0, blocked") << "0" << true << true << false;
    }

    void receiverChoosesWhoMayOffer()
    {
        QFETCH(QString, level);
        QFETCH(bool, listsSender);
        QFETCH(bool, blocksSender);
        QFETCH(bool, accepted);
        const QStringList names = NewMembers({"alice", "bob"});
        QVERIFY(!names.isEmpty());
        const QString alice = names[0], bob = names[1];
        if (listsSender)
            QVERIFY(m_server->AddContact(bob, alice));
        TestClient a(m_server->TextPort()), b(m_server->TextPort());
        QVERIFY(b.LogInWithList(bob, kPassword));
        b.Send(u"privarcyOption", {bob, level});
        if (blocksSender)
            b.Send(u"RAddBlockUsers", {bob, alice});
        QVERIFY(b.Sync());
        b.Clear();
        QVERIFY(a.LogInWithList(alice, kPassword));

        a.Send(u"PrivFile", {bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        QVERIFY(a.Sync());
        QVERIFY(b.Sync());
        QCOMPARE(!b.TakeAll(u"PrivFile").isEmpty(), accepted);
        const QList<WireMessage> told = a.TakeAll(u"RSysShowMsg");
        if (accepted) {
            QVERIFY(told.isEmpty());
        } else {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told[0].Field(1), bob + QStringLiteral(" accepts files from their contact list only."));
            // Nothing was offered, so no answer can pass either.
            b.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QString(), QStringLiteral("4000")});
            QVERIFY(b.Sync());
            QVERIFY(a.Sync());
            QVERIFY(a.TakeAll(u"RPrivFile").isEmpty());
        }
    }

    // What the server refuses: an offer in another member's name, to an absent member,
    // to oneself, with an over-long name, beyond the budget; an answer to a member who
    // offered nothing, one given twice, one with a port that is none, and one to an
    // offer its maker forgot by leaving.
    void refusals()
    {
        const QStringList names = NewMembers({"alice", "bob", "carol"});
        QVERIFY(!names.isEmpty());
        const QString alice = names[0], bob = names[1], carol = names[2];
        TestClient a(m_server->TextPort()), b(m_server->TextPort()), c(m_server->TextPort());
        QVERIFY(a.LogInWithList(alice, kPassword));
        QVERIFY(b.LogInWithList(bob, kPassword));
        QVERIFY(c.LogInWithList(carol, kPassword));
        // How many offers reached bob once everything sent by the offerer has been handled.
        const auto bobGot = [&](TestClient &offerer) {
            return offerer.Sync() && b.Sync() ? b.TakeAll(u"PrivFile").size() : -1;
        };

        a.Send(u"PrivFile", {bob, carol, QStringLiteral("a.txt"), QStringLiteral("3B")});
        a.Send(u"PrivFile", {alice, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        a.Send(u"PrivFile", {bob, alice, QString(256, u'x'), QStringLiteral("3B")});
        a.Send(u"PrivFile", {bob, alice, QString(), QStringLiteral("3B")});
        QCOMPARE(bobGot(a), 0);
        QVERIFY(a.TakeAll(u"PrivFile").isEmpty());
        a.Send(u"PrivFile", {QStringLiteral("nobody") + bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        const std::optional<WireMessage> away = a.Next(u"RSysShowMsg");
        QVERIFY(away);
        QCOMPARE(away->Field(1), QStringLiteral("nobody") + bob + QStringLiteral(" is not online: the file was not offered."));

        // Carol was offered nothing: her answer does not reach alice.
        c.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QString(), QStringLiteral("4000")});
        QVERIFY(c.Sync());
        a.Send(u"PrivFile", {bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        QCOMPARE(bobGot(a), 1);
        for (const QString &port : {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("80a"), QString()})
            b.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QString(), port});
        QVERIFY(b.Sync());
        QVERIFY(a.Sync());
        QVERIFY(a.TakeAll(u"RPrivFile").isEmpty());
        // The offer still waits for a proper answer, which passes once.
        b.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QString(), QStringLiteral("4000")});
        b.Send(u"RPrivFile", {QStringLiteral("OK"), alice, QString(), QStringLiteral("4001")});
        QVERIFY(b.Sync());
        QVERIFY(a.Sync());
        const QList<WireMessage> answers = a.TakeAll(u"RPrivFile");
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].Field(4), QStringLiteral("4000"));

        // An offer is forgotten when its maker's connection closes.
        a.Send(u"PrivFile", {bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        QCOMPARE(bobGot(a), 1);
        a.Link.SetActive(false);
        TestClient again(m_server->TextPort());
        QVERIFY(again.LogInWithList(alice, kPassword));
        b.Send(u"RPrivFile", {QStringLiteral("NO"), alice});
        QVERIFY(b.Sync());
        QVERIFY(again.Sync());
        QVERIFY(again.TakeAll(u"RPrivFile").isEmpty());

        // The budget: the offer to nobody and the two to bob took 3 of its tokens.
        for (int i = 0; i < kBurst - 3; ++i)
            again.Send(u"PrivFile", {bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        QCOMPARE(bobGot(again), kBurst - 3);
        QVERIFY(again.TakeAll(u"RSysShowMsg").isEmpty());
        again.Send(u"PrivFile", {bob, alice, QStringLiteral("a.txt"), QStringLiteral("3B")});
        const std::optional<WireMessage> tooFast = again.Next(u"RSysShowMsg");
        QVERIFY(tooFast);
        QCOMPARE(tooFast->Field(1), QStringLiteral("You are offering files too fast. Wait a moment."));
        QVERIFY(b.Sync());
        QVERIFY(b.TakeAll(u"PrivFile").isEmpty());
    }

private:
    QStringList NewMembers(const QStringList &bases)
    {
        return m_server->ImportAccounts(bases, QString::number(++m_round), kPassword);
    }

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;
};

QTEST_GUILESS_MAIN(TestServerFiles)
#include "tst_serverfiles.moc"
