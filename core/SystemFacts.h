#pragma once

#include <QString>

// What the fresh login tells the server about the computer. Each fact is empty where
// the system does not tell it.
struct SystemFacts
{
    QString productId;   // the distribution and its version ("debian-12")
    QString productName; // "Debian GNU/Linux 12 (bookworm)"
    QString bios;        // vendor and version of the firmware
    QString memory;      // "15923 MB RAM"
    QString processor;   // the first processor's model name
    QString address;     // IPv4 address of the interface of the default route
};

// Reads the facts from the Linux sources below `root` (the file system root; tests give
// a folder of their own): etc/os-release, sys/class/dmi/id/bios_vendor and
// bios_version, proc/cpuinfo, proc/meminfo and proc/net/route. The address is looked up
// on the interface the route names.
SystemFacts ReadSystemFacts(const QString &root = QStringLiteral("/"));
