/*
 * Decides per server whether a TLS certificate is taken, keeping pins in a text file and
 * remembering refusals in memory. Check reads the pin through Pinned, then accepts a matching pin
 * or an error-free handshake; otherwise it asks through Ask and, on a yes, stores the fingerprint
 * through Pin. Every refusal passes through Refuse, which records fingerprint, pin and short line
 * in m_refused and tells OnRefused; Refusal reads that line back.
 */
#include "TlsTrust.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// One line a server: "host:port FINGERPRINT".
QList<std::pair<QString, QString>> ReadPins(const QString &fileName)
{
    // A missing or unreadable file gives no pins; lines that do not split into exactly two words
    // are skipped.
    QList<std::pair<QString, QString>> pins;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return pins;
    while (!file.atEnd()) {
        const QStringList words = QString::fromUtf8(file.readLine()).simplified().split(u' ');
        if (words.size() == 2)
            pins.append({words.at(0), words.at(1)});
    }
    return pins;
}

} // namespace

std::optional<QString> TlsTrust::Pinned(const QString &server) const
{
    // The file is read afresh on every call, so a pin removed by hand counts at once.
    for (const auto &[name, fingerprint] : ReadPins(m_fileName))
        if (name.compare(server, Qt::CaseInsensitive) == 0)
            return fingerprint;
    return std::nullopt;
}

bool TlsTrust::Pin(const QString &server, const QString &fingerprint)
{
    QList<std::pair<QString, QString>> pins = ReadPins(m_fileName);
    // Any earlier line for the server, in any letter case, is replaced rather than duplicated.
    pins.removeIf([&](const auto &pin) { return pin.first.compare(server, Qt::CaseInsensitive) == 0; });
    pins.append({server, fingerprint});
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const auto &[name, print] : pins)
        file.write((name + u' ' + print + u'\n').toUtf8());
    // QSaveFile writes to a temporary file and replaces the pin file only on commit, so a failed
    // write leaves the old pins.
    return file.commit();
}

bool TlsTrust::Check(const QString &server, const QSslCertificate &certificate, const QList<QSslError> &errors)
{
    if (certificate.isNull())
        return Refuse(server, QString(),
                      QStringLiteral("The server %1 showed no certificate; the connection was refused.").arg(server),
                      QStringLiteral("The server %1 showed no certificate").arg(server));
    const QString fingerprint = Fingerprint(certificate);
    const std::optional<QString> pinned = Pinned(server);
    // A certificate refused before, with the pin unchanged since, is refused silently, so the
    // link's retries neither ask nor notify again.
    if (const auto refused = m_refused.constFind(server);
        refused != m_refused.cend() && refused->Fingerprint == fingerprint && refused->Pin == pinned)
        return false;
    if (pinned) {
        if (pinned->compare(fingerprint, Qt::CaseInsensitive) == 0) {
            m_refused.remove(server);
            return true;
        }
        return Refuse(server, fingerprint, QStringLiteral("The certificate of the server %1 has changed since you trusted it.\n\n"
                              "Trusted:  SHA-256 %2\nNow:      SHA-256 %3\n\n"
                              "The connection was refused: someone may be posing as the server. If its "
                              "administrator confirms the new fingerprint, remove the line of %1 from %4 "
                              "and connect again.")
                   .arg(server, *pinned, fingerprint, m_fileName),
                      QStringLiteral("The certificate of the server %1 has changed: refused").arg(server));
    }
    // With no pin and no verification errors, the authority's chain is taken as it is.
    if (errors.isEmpty()) {
        m_refused.remove(server);
        return true;
    }
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons << error.errorString();
    reasons.removeDuplicates();
    const QString question =
        QStringLiteral("The server %1 shows a certificate that cannot be verified:\n%2\n\n"
                       "SHA-256 fingerprint:\n%3\n\n"
                       "Compare it with the fingerprint your server's administrator gave you. "
                       "Trust this certificate for %1 from now on?")
            .arg(server, reasons.join(u'\n'), fingerprint);
    // With no Ask set, the user cannot be asked, which counts as a no.
    if (!Ask || !Ask(question))
        return Refuse(server, fingerprint,
                      QStringLiteral("The certificate of the server %1 was not trusted; the connection was refused. "
                                     "Start the program again to be asked again.")
                          .arg(server),
                      QStringLiteral("The certificate of the server %1 was not trusted").arg(server));
    if (!Pin(server, fingerprint))
        return Refuse(server, fingerprint,
                      QStringLiteral("The certificate of %1 could not be remembered in %2; the connection was refused.")
                          .arg(server, m_fileName),
                      QStringLiteral("The certificate of the server %1 could not be remembered").arg(server));
    m_refused.remove(server);
    return true;
}

QString TlsTrust::Refusal(const QString &server) const
{
    // value() yields a default Refused for an unknown server, hence an empty line.
    return m_refused.value(server).Line;
}

QString TlsTrust::Fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

bool TlsTrust::Refuse(const QString &server, const QString &fingerprint, const QString &message, const QString &line)
{
    // The pin is read here, at the time of refusal, so the silent check in Check stops matching
    // once the pin file changes.
    m_refused.insert(server, {fingerprint, Pinned(server), line});
    if (OnRefused)
        OnRefused(message);
    return false;
}
