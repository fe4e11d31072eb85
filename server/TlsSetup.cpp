/*
 * Builds the server's TLS context and writes a first self-signed certificate. MakeContext loads a
 * PEM chain and key into a server context that requires TLS 1.2 or later, and checks that the two
 * match. MakeSelfSigned makes an EC P-256 key and an X.509 v3 certificate signed with it, writes
 * the key and then the certificate through OpenForWriting, and returns the certificate's
 * fingerprint from Fingerprint. The deleters let unique_ptr free the OpenSSL objects and close
 * files on every early return.
 */
#include "TlsSetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct FileClose
{
    void operator()(FILE *file) const { std::fclose(file); }
};

// Opens for writing with the given mode, replacing what was there; the mode is set
// again since an existing file keeps its own on open.
std::unique_ptr<FILE, FileClose> OpenForWriting(const QString &fileName, mode_t mode, QString *error)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_NOFOLLOW refuses a symbolic link in the file's place, O_TRUNC drops the old contents, and
    // O_CLOEXEC keeps the descriptor from child programs.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 || ::fchmod(fd, mode) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FILE, FileClose>(::fdopen(fd, "w"));
}

// The certificate is both issuer and subject in the context since it signs itself. The extension
// is freed either way, as X509_add_ext stores its own copy.
bool AddExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

namespace TlsSetup {

QString Resolve(const QString &dataDir, const QString &name)
{
    // An absolute name is returned unchanged; "tls/server.crt" with data folder DIR becomes
    // DIR/tls/server.crt.
    return QFileInfo(name).isAbsolute() ? name : QDir(dataDir).filePath(name);
}

std::unique_ptr<asio::ssl::context> MakeContext(const QString &certificateFile, const QString &keyFile,
                                                QString *error)
{
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    // A peer offering only protocols older than TLS 1.2 fails the handshake.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    // An idle connection gives its record buffers back: most connections are idle.
    SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    // No compression, and a fresh key for each Diffie-Hellman exchange.
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                         asio::ssl::context::single_dh_use);
    asio::error_code failure;
    // The file may hold the server certificate followed by its intermediates; encodeName turns the
    // path into the file system's encoding.
    context->use_certificate_chain_file(QFile::encodeName(certificateFile).toStdString(), failure);
    if (failure) {
        *error = QStringLiteral("TLS certificate %1: %2").arg(certificateFile, QString::fromStdString(failure.message()));
        return nullptr;
    }
    context->use_private_key_file(QFile::encodeName(keyFile).toStdString(), asio::ssl::context::pem, failure);
    if (failure) {
        *error = QStringLiteral("TLS key %1: %2").arg(keyFile, QString::fromStdString(failure.message()));
        return nullptr;
    }
    // Loading both files does not prove they belong together; this check does, so a mismatched
    // pair is refused here.
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        *error = QStringLiteral("TLS key %1 does not belong to the certificate %2").arg(keyFile, certificateFile);
        return nullptr;
    }
    return context;
}

QString MakeSelfSigned(const QString &certificateFile, const QString &keyFile, const QString &name, int days,
                       QString *error)
{
    // Stores the reason and returns an empty string, which is how a caller tells failure from a
    // fingerprint.
    auto fail = [&](const QString &why) {
        *error = why;
        return QString();
    };
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    if (!key || !certificate)
        return fail(QStringLiteral("cannot make a key"));

    // A random serial: two certificates made on one host must not share one.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return fail(QStringLiteral("no random bytes for the serial number"));
    // Clearing the top bit keeps the serial a positive ASN.1 integer; the 127 random bits left
    // still make a clash unlikely.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER *asn1 = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    const QByteArray host = name.toUtf8();
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    // Version value 2 means X.509 v3, which the extensions need. Validity starts 60 seconds back,
    // so a client whose clock is slightly behind still accepts it, and ends the given number of
    // days later: 365 gives 31,536,000 seconds. Each step runs only if the ones before it
    // succeeded.
    bool built = asn1 && X509_set_version(certificate.get(), 2) == 1 &&
                 X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60) &&
                 X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(days) * 24 * 3600) &&
                 X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>(host.constData()), -1, -1,
                                            0) == 1 &&
                 X509_set_issuer_name(certificate.get(), subject) == 1 &&
                 X509_set_pubkey(certificate.get(), key.get()) == 1;
    const QByteArray altName = (QHostAddress(name).isNull() ? "DNS:" : "IP:") + host;
    // The certificate is marked as no CA and for server authentication only, and it is signed
    // last, since the signature covers every extension added before.
    built = built && AddExtension(certificate.get(), NID_subject_alt_name, altName.constData()) &&
            AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") &&
            AddExtension(certificate.get(), NID_ext_key_usage, "serverAuth") &&
            X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!built)
        return fail(QStringLiteral("cannot make the certificate for %1").arg(name));

    // Parent folders are made first; if that fails, the open below fails and reports the error.
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QDir().mkpath(QFileInfo(certificateFile).absolutePath());
    {
        // The key is written first, owner-only; if it cannot be written, the certificate is not
        // written either, and error holds what OpenForWriting set.
        auto file = OpenForWriting(keyFile, 0600, error);
        if (!file)
            return QString();
        // fflush brings write errors out here, where they can be reported, instead of losing them
        // when the file closes at the end of the block.
        if (PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
            std::fflush(file.get()) != 0)
            return fail(QStringLiteral("cannot write %1").arg(keyFile));
    }
    {
        auto file = OpenForWriting(certificateFile, 0644, error);
        if (!file)
            return QString();
        if (PEM_write_X509(file.get(), certificate.get()) != 1 || std::fflush(file.get()) != 0)
            return fail(QStringLiteral("cannot write %1").arg(certificateFile));
    }
    // The fingerprint is taken over the DER encoding, the form a client receives in the handshake.
    // i2d_X509 allocates der, which is freed once it has been copied into the QByteArray.
    unsigned char *der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0)
        return fail(QStringLiteral("cannot encode the certificate"));
    const QString fingerprint = Fingerprint(QByteArray(reinterpret_cast<const char *>(der), length));
    OPENSSL_free(der);
    return fingerprint;
}

QString Fingerprint(const QByteArray &der)
{
    // The 32 hash bytes become 32 upper-case hex pairs joined by 31 colons, 95 characters in all.
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace TlsSetup
