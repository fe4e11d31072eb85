/*
 * Wraps libsodium's crypto_pwhash string functions. Hash makes a self-describing string using the
 * configured limits, and Verify checks a password against such a string. VerifyAsync and HashAll
 * run that work on the private thread pool. The destructor waits for the pool, so queued tasks
 * finish before the hasher goes.
 */
#include "PasswordHasher.h"

#include <QMetaObject>

#include <sodium.h>

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int threads)
    : m_opsLimit(opsLimit), m_memLimit(memLimit)
{
    // A threads value of 0 or less keeps the pool's default thread count.
    if (threads > 0)
        m_pool.setMaxThreadCount(threads);
}

PasswordHasher::~PasswordHasher()
{
    m_pool.waitForDone();
}

QByteArray PasswordHasher::Hash(const QString &password) const
{
    QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int result =
        crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), m_opsLimit, m_memLimit);
    // The UTF-8 copy of the password is wiped whether or not hashing worked.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (result != 0)
        return {};
    return QByteArray(hash);
}

bool PasswordHasher::Verify(const QByteArray &hash, const QString &password)
{
    // An empty hash, or one too long to fit with its terminator in crypto_pwhash_STRBYTES, fails
    // without calling libsodium.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray utf8 = password.toUtf8();
    const QByteArray terminated = hash + '\0'; // crypto_pwhash_str_verify reads a C string
    const bool ok =
        crypto_pwhash_str_verify(terminated.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

void PasswordHasher::VerifyAsync(const QByteArray &hash, const QString &password, QObject *context,
                                 std::function<void(bool)> done)
{
    // hash, password, context and done are captured by value. Verify is static, so the task does
    // not use this.
    m_pool.start([hash, password, context, done = std::move(done)]() mutable {
        const bool ok = Verify(hash, password);
        QMetaObject::invokeMethod(
            context, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
    });
}

QList<QByteArray> PasswordHasher::HashAll(const QStringList &passwords)
{
    QList<QByteArray> hashes(passwords.size());
    QByteArray *out = hashes.data(); // detached once here; workers write distinct slots
    for (qsizetype i = 0; i < passwords.size(); ++i)
        m_pool.start([this, out, &passwords, i] { out[i] = Hash(passwords.at(i)); });
    m_pool.waitForDone();
    return hashes;
}
