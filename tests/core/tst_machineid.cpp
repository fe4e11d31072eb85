/*
 * Tests how a machine identifier is built from network adapters. AdapterAddressText turns a
 * hardware address into upper-case hex digits, and MachineIdFromAdapters picks one adapter from a
 * list. DefaultGateways reads the default routes of each interface from route-table text.
 */
#include "MachineId.h"

#include <QTest>

namespace {

// Builds adapter facts holding only what a case needs; leaving ip or gateway false keeps those
// fields empty.
AdapterFacts Adapter(const QString &mac, bool ip = false, bool gateway = false)
{
    AdapterFacts facts;
    facts.hardwareAddress = mac;
    if (ip) {
        facts.ipAddress = "192.168.2.10";
        facts.mask = "255.255.255.0";
    }
    if (gateway)
        facts.gateway = "192.168.2.1";
    return facts;
}

} // namespace

Q_DECLARE_METATYPE(QList<AdapterFacts>)

class TestMachineId : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressText_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("text");
        // Colons are dropped and letters raised to upper case.
        QTest::newRow("upper-case digits") << "00:1a:2b:3c:4d:5e"
                                           << "001A2B3C4D5E";
        QTest::newRow("loopback") << "00:00:00:00:00:00"
                                  << "0";
        // An address ending in four zero digits is reported as "0", like the all-zero loopback
        // address, while zeros elsewhere are kept.
        QTest::newRow("last four digits zero") << "52:54:01:02:00:00"
                                               << "0";
        QTest::newRow("zero elsewhere") << "00:00:00:00:00:01"
                                        << "000000000001";
        QTest::newRow("none") << ""
                              << "";
    }
    void addressText()
    {
        QFETCH(QString, mac);
        QFETCH(QString, text);
        QCOMPARE(AdapterAddressText(mac), text);
    }

    void selection_data()
    {
        QTest::addColumn<QList<AdapterFacts>>("adapters");
        QTest::addColumn<QString>("id");
        const AdapterFacts lo = Adapter("00:00:00:00:00:00", true);
        const AdapterFacts wired = Adapter("00:11:22:33:44:55", true, true);
        const AdapterFacts wifi = Adapter("66:77:88:99:AA:BB", true, true);
        const AdapterFacts docker = Adapter("02:42:AC:11:00:02", true);
        const AdapterFacts down = Adapter("0A:0B:0C:0D:0E:0F");
        const AdapterFacts tunnel = Adapter("", true, true);
        // Adapters with a gateway win, and among several the last in the list is chosen, so wifi
        // beats wired.
        QTest::newRow("the adapter with a gateway")
            << QList<AdapterFacts>{lo, wired, docker} << "001122334455";
        QTest::newRow("last of several with a gateway")
            << QList<AdapterFacts>{wired, wifi, docker} << "66778899AABB";
        // With no gateway anywhere, the last adapter whose address text is neither empty nor "0"
        // is chosen. That is down, although it has no IP, while lo is passed over.
        QTest::newRow("without gateways the last real address")
            << QList<AdapterFacts>{docker, down, lo} << "0A0B0C0D0E0F";
        // The last gateway adapter is taken even when it has no hardware address. The result is
        // then empty rather than falling back to wired.
        QTest::newRow("a tunnel with the gateway has no address") << QList<AdapterFacts>{wired, tunnel} << "";
        QTest::newRow("a tunnel is passed over otherwise")
            << QList<AdapterFacts>{docker, Adapter("", true)} << "0242AC110002";
        QTest::newRow("only loopback") << QList<AdapterFacts>{lo} << "";
        QTest::newRow("nothing") << QList<AdapterFacts>{} << "";
    }
    void selection()
    {
        QFETCH(QList<AdapterFacts>, adapters);
        QFETCH(QString, id);
        QCOMPARE(MachineIdFromAdapters(adapters), id);
    }

    void defaultGateways()
    {
        const QString routes =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth0\t00000000\t0202A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
            "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n";
        // Only rows with an all-zero destination and a nonzero gateway count. The header, eth0's
        // subnet row and tun0's zero gateway add nothing, and eth0's second default route is
        // skipped.
        const QHash<QString, QString> gateways = DefaultGateways(routes);
        QCOMPARE(gateways.size(), 2);
        QCOMPARE(gateways.value("eth0"), QString("192.168.2.1")); // the first default route
        QCOMPARE(gateways.value("wlan0"), QString("192.168.1.1"));
        QVERIFY(!gateways.contains("tun0"));
        QVERIFY(DefaultGateways(QString()).isEmpty());
    }

    void thisMachine()
    {
        // Whatever this machine has, the identifier is hex digits of an address or empty.
        const QString id = MachineIdText();
        // Loopback's "0" must never become the identifier; any other result is upper-case hex or
        // empty.
        QVERIFY(id != "0");
        for (const QChar c : id)
            QVERIFY(c.isDigit() || (c >= 'A' && c <= 'F'));
    }
};

QTEST_GUILESS_MAIN(TestMachineId)
#include "tst_machineid.moc"
