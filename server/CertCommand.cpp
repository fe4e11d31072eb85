/*
 * Runs "cert make" and "cert replace": checks the words and options, loads the data folder's
 * settings to find the certificate and key paths, and writes a new self-signed pair with TlsSetup,
 * printing both paths and the SHA-256 fingerprint. "make" refuses when either file exists;
 * "replace" overwrites. Returns the exit status, printing one "parlomexd: " line to err on failure
 * like AdminCommands.
 */
#include "CertCommand.h"

#include "AdminCommands.h"

#include "CommandLine.h"
#include "DataFolder.h"
#include "ServerSettings.h"
#include "TlsSetup.h"

#include <QFileInfo>
#include <QHostInfo>

int RunCert(const CommandLine &line, const QString &dataDir, QTextStream &out, QTextStream &err)
{
    auto fail = [&](const QString &why) {
        err << "parlomexd: " << why << Qt::endl;
        return 1;
    };
    // Exactly two words: "cert" and either make or replace.
    if (line.Words.size() != 2 || (line.Words.at(1) != u"make" && line.Words.at(1) != u"replace"))
        return fail(QStringLiteral("cert takes one word: make or replace; see --help"));
    const bool replace = line.Words.at(1) == u"replace";
    // Both words use the "cert make" list, which OptionsOf gives "cert replace" as well.
    const QString optionProblem =
        line.CheckOptions(AdminCommands::OptionsOf(QStringLiteral("cert make")));
    if (!optionProblem.isEmpty())
        return fail(optionProblem);
    bool ok = true;
    // Without --days the certificate lasts 825 days; a --days value that is not a number fails
    // through ok.
    const int days = line.Options.contains(QStringLiteral("days")) ? line.Option(QStringLiteral("days")).toInt(&ok)
                                                                     : 825;
    if (!ok || days < 1 || days > 36500)
        return fail(QStringLiteral("--days must be 1 to 36500"));
    // The name defaults to this machine's host name and is trimmed; commas and newlines are
    // refused, as is anything over 253 characters.
    const QString name = line.Option(QStringLiteral("name"), QHostInfo::localHostName()).trimmed();
    if (name.isEmpty() || name.size() > 253 || name.contains(u',') || name.contains(u'\n'))
        return fail(QStringLiteral("--name must be a host name or address"));

    QString error;
    if (!DataFolder::Prepare(dataDir, &error))
        return fail(error);
    const ServerSettings settings = ServerSettings::Load(dataDir, line.Option(QStringLiteral("config")));
    // The configured paths go through TlsSetup::Resolve with the data folder before use.
    const QString certificate = TlsSetup::Resolve(dataDir, settings.TlsCertificate);
    const QString key = TlsSetup::Resolve(dataDir, settings.TlsKey);
    // A new pair locks out every member who trusted the old one: never by accident.
    if (!replace) {
        for (const QString &file : {certificate, key})
            if (QFileInfo::exists(file))
                return fail(QStringLiteral("%1 exists; `cert replace` writes a new pair (members who trusted the "
                                           "old certificate are then refused until they trust the new one)")
                                .arg(file));
    }
    // An empty fingerprint means failure, with the reason in error.
    const QString fingerprint = TlsSetup::MakeSelfSigned(certificate, key, name, days, &error);
    if (fingerprint.isEmpty())
        return fail(error);
    out << "certificate " << certificate << "\n"
        << "key " << key << "\n"
        << "SHA-256 " << fingerprint << Qt::endl;
    return 0;
}
