#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The machine identifier sent with the login: the hardware address of the network
// adapter that reaches the outside, as Linux shows it.

// What the identifier needs to know of one network interface; empty texts where the
// interface has none.
struct AdapterFacts
{
    QString hardwareAddress; // "00:1A:2B:3C:4D:5E"
    QString ipAddress;       // first IPv4 address
    QString mask;            // its netmask
    QString gateway;         // the gateway of a default route through this interface
};

// The hardware address as upper-case hex digits without separators; "0" when the
// digits from the ninth on are "0000" (loopback and other made-up addresses).
QString AdapterAddressText(const QString &hardwareAddress);

// The address text of the last adapter with an IP address, a mask and a gateway; if
// none has all three, of the last adapter with an address text other than "0". Empty
// when that fails too or gives "0".
QString MachineIdFromAdapters(const QList<AdapterFacts> &adapters);

// Interface name -> gateway of its first default route, from the text of
// /proc/net/route. Routes without a gateway are left out.
QHash<QString, QString> DefaultGateways(const QString &routeTable);

// The facts of every network interface of this machine, in the system's order.
QList<AdapterFacts> SystemAdapters();

// MachineIdFromAdapters(SystemAdapters()).
QString MachineIdText();
