/*
 * Derives a machine identifier from the hardware addresses of the network adapters. SystemAdapters
 * collects each interface's hardware address, its first IPv4 address and mask, and its default
 * gateway, read from /proc/net/route through DefaultGateways. MachineIdFromAdapters then picks one
 * adapter, and AdapterAddressText turns its address into upper-case hex without colons.
 */
#include "MachineId.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QtEndian>

#include <cstring>

QString AdapterAddressText(const QString &hardwareAddress)
{
    QString text = hardwareAddress;
    text.remove(u':');
    text = text.toUpper();
    // The text from index 8 on is the last two bytes of a six-byte address. "00:11:22:33:00:00"
    // becomes "001122330000", whose tail "0000" gives "0". An empty address gives an empty text.
    if (text.mid(8) == QStringLiteral("0000"))
        return QStringLiteral("0");
    return text;
}

QString MachineIdFromAdapters(const QList<AdapterFacts> &adapters)
{
    QString id;
    bool found = false;
    // The last adapter with address, mask and gateway all set wins, not the first.
    for (const AdapterFacts &adapter : adapters) {
        if (!adapter.ipAddress.isEmpty() && !adapter.mask.isEmpty() && !adapter.gateway.isEmpty()) {
            id = AdapterAddressText(adapter.hardwareAddress);
            found = true;
        }
    }
    if (!found) {
        // An interface without a hardware address (a tunnel) identifies nothing.
        for (const AdapterFacts &adapter : adapters) {
            const QString text = AdapterAddressText(adapter.hardwareAddress);
            if (!text.isEmpty() && text != QStringLiteral("0"))
                id = text;
        }
    }
    // A chosen address that reduced to "0" gives an empty identifier.
    return id == QStringLiteral("0") ? QString() : id;
}

QHash<QString, QString> DefaultGateways(const QString &routeTable)
{
    QHash<QString, QString> gateways;
    const QStringList lines = routeTable.split(u'\n');
    // Each data row is tab-separated: interface name, destination, gateway, and further columns.
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 is the column header
        const QStringList columns = lines[i].split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        // Destination 00000000 marks a default route, and only the first one per interface is
        // kept.
        if (columns.size() < 3 || columns[1].trimmed() != QStringLiteral("00000000"))
            continue;
        bool ok = false;
        const quint32 raw = columns[2].trimmed().toUInt(&ok, 16);
        if (!ok || raw == 0 || gateways.contains(columns[0]))
            continue;
        // The kernel prints the address's bytes (network order) as one host-order word.
        uchar bytes[4];
        // The parsed word's bytes in memory are read back as big-endian. On a little-endian
        // machine the text 0101A8C0 gives the bytes C0 A8 01 01, which is 192.168.1.1.
        std::memcpy(bytes, &raw, sizeof raw);
        gateways.insert(columns[0], QHostAddress(qFromBigEndian<quint32>(bytes)).toString());
    }
    return gateways;
}

QList<AdapterFacts> SystemAdapters()
{
    QHash<QString, QString> gateways;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (routes.open(QIODevice::ReadOnly))
        gateways = DefaultGateways(QString::fromLatin1(routes.readAll()));

    QList<AdapterFacts> adapters;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        AdapterFacts facts;
        facts.hardwareAddress = interface.hardwareAddress();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            // Only the first IPv4 entry is used. An interface without one keeps an empty address
            // and mask, so it can only be chosen in the fallback pass.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                facts.ipAddress = entry.ip().toString();
                facts.mask = entry.netmask().toString();
                break;
            }
        }
        // An interface without a default route gets an empty gateway.
        facts.gateway = gateways.value(interface.name());
        adapters.append(facts);
    }
    return adapters;
}

QString MachineIdText()
{
    return MachineIdFromAdapters(SystemAdapters());
}
