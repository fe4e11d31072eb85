/*
 * Gathers the computer facts by reading text files below a root folder and picking single values
 * out of them. A file that is missing or unreadable yields empty text, so its facts come out empty
 * rather than failing. Only the address is asked of the running system's network interfaces.
 */
#include "SystemFacts.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// KEY=value lines of os-release, quotes removed.
QString OsReleaseValue(const QString &text, const QString &key)
{
    for (const QString &line : text.split(u'\n')) {
        // Matching KEY= keeps ID from matching ID_LIKE lines; quotes go only when the same mark
        // opens and closes, so VERSION_ID="12" gives 12.
        if (!line.startsWith(key + u'='))
            continue;
        QString value = line.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) &&
            value.endsWith(value.front()))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// The value after the colon of the first "key : value" line.
QString ColonValue(const QString &text, const QString &key)
{
    for (const QString &line : text.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        // colon > 0 skips lines that start with a colon; trimming the key copes with the tab
        // cpuinfo puts before the colon.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString MemoryText(const QString &meminfo)
{
    // "MemTotal:       16305484 kB"
    const QStringList parts = ColonValue(meminfo, QStringLiteral("MemTotal")).split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    // 16305484 kB gives 16305484 / 1024 = 15923 MB, rounded down; any unit but kB gives nothing.
    const qulonglong kib = parts.value(0).toULongLong(&ok);
    if (!ok || parts.value(1) != u"kB")
        return {};
    return QString::number(kib / 1024) + QStringLiteral(" MB RAM");
}

QString DefaultRouteInterface(const QString &routes)
{
    // Iface Destination Gateway ...; the default route has destination 00000000.
    const QStringList lines = routes.split(u'\n');
    // Starts at 1 to skip the column heading line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns =
            lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (columns.size() > 1 && columns.at(1) == u"00000000")
            return columns.at(0);
    }
    return {};
}

QString InterfaceAddress(const QString &name)
{
    if (name.isEmpty())
        return {};
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(name);
    // The first IPv4 entry wins; an unknown name has no entries and gives nothing.
    for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip().toString();
    }
    return {};
}

} // namespace

SystemFacts ReadSystemFacts(const QString &root)
{
    // Adds the slash so both "/" and a test folder join with the relative paths below.
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    SystemFacts facts;
    const QString osRelease = ReadText(base + QStringLiteral("etc/os-release"));
    const QString id = OsReleaseValue(osRelease, QStringLiteral("ID"));
    const QString version = OsReleaseValue(osRelease, QStringLiteral("VERSION_ID"));
    // "debian" with "12" gives "debian-12"; with no version, just the id.
    facts.productId = version.isEmpty() ? id : id + u'-' + version;
    facts.productName = OsReleaseValue(osRelease, QStringLiteral("PRETTY_NAME"));

    const QString vendor = ReadText(base + QStringLiteral("sys/class/dmi/id/bios_vendor")).trimmed();
    const QString biosVersion = ReadText(base + QStringLiteral("sys/class/dmi/id/bios_version")).trimmed();
    // Trimming the joined text leaves no stray space when one part is missing.
    facts.bios = (vendor + u' ' + biosVersion).trimmed();

    facts.memory = MemoryText(ReadText(base + QStringLiteral("proc/meminfo")));
    facts.processor =
        ColonValue(ReadText(base + QStringLiteral("proc/cpuinfo")), QStringLiteral("model name"));
    // The interface name comes from below root, its address from the live system.
    facts.address =
        InterfaceAddress(DefaultRouteInterface(ReadText(base + QStringLiteral("proc/net/route"))));
    return facts;
}
