/*
 * Reads one section of Data/services.ini into a ServiceAccount. The tls word becomes a ServiceTls
 * and the port text becomes a number; when no port is given, the default is taken from the section
 * and the protection.
 */
#include "ServiceAccount.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

ServiceTls TlsOfWord(const QString &word)
{
    const QString w = word.trimmed().toLower();
    // A missing tls key reads as empty and so means Try.
    if (w.isEmpty() || w == u"try")
        return ServiceTls::Try;
    if (w == u"none")
        return ServiceTls::None;
    if (w == u"implicit")
        return ServiceTls::Implicit;
    // "starttls" and anything misspelt: whoever wrote a value wanted protection, so a
    // typo must not silently send the password in the clear.
    return ServiceTls::Required;
}

int DefaultPort(const QString &section, ServiceTls tls)
{
    const bool implicit = tls == ServiceTls::Implicit;
    // Every section but "ftp" gets the SMTP ports: smtp with implicit gives 465, and ftp with try
    // gives 21.
    if (section == u"ftp")
        return implicit ? 990 : 21;
    return implicit ? 465 : 25;
}

} // namespace

ServiceAccount ReadServiceAccount(const QString &programFolder, const QString &section)
{
    ServiceAccount account;
    const QString path = QDir(programFolder).filePath(LocalFile::Services);
    // Returning before QSettings means a missing file gives port 0 instead of a default port.
    if (!QFileInfo::exists(path))
        return account;

    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    account.host = ini.value(QStringLiteral("host")).toString().trimmed();
    // User and password are not trimmed, so blanks around them stay part of them.
    account.user = ini.value(QStringLiteral("user")).toString();
    account.password = ini.value(QStringLiteral("password")).toString();
    account.tls = TlsOfWord(ini.value(QStringLiteral("tls")).toString());
    account.caFile = ini.value(QStringLiteral("cafile")).toString().trimmed();
    account.sender = ini.value(QStringLiteral("from")).toString().trimmed();
    const QString portText = ini.value(QStringLiteral("port")).toString().trimmed();
    bool ok = false;
    const int port = portText.toInt(&ok);
    if (portText.isEmpty())
        account.port = DefaultPort(section, account.tls);
    else
        account.port = ok && port > 0 && port < 65536 ? port : 0;
    return account;
}
