#pragma once

#include <QByteArray>
#include <QString>

#include <asio/ssl/context.hpp>

#include <memory>

struct ServerSettings;

// The server's TLS: the context every port shares, from the certificate and key the
// settings name, and the self-signed pair `parlomexd cert make` writes for a first run.
namespace TlsSetup {

// A file named in the settings: relative names are taken in the data folder.
QString Resolve(const QString &dataDir, const QString &name);

// TLS 1.2 at least, the certificate chain and its key (which must match); nullptr and
// the reason when they cannot be used.
std::unique_ptr<asio::ssl::context> MakeContext(const QString &certificateFile, const QString &keyFile,
                                                QString *error);

// A new EC P-256 key and a self-signed certificate for `name` (its subject and DNS
// name), valid for `days`. The key is written owner-only. Returns the certificate's
// SHA-256 fingerprint, empty with the reason on failure.
QString MakeSelfSigned(const QString &certificateFile, const QString &keyFile, const QString &name, int days,
                       QString *error);

// The SHA-256 fingerprint of a DER certificate, as colon-separated upper-case hex pairs.
QString Fingerprint(const QByteArray &der);

} // namespace TlsSetup
