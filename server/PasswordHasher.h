#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <functional>

// Argon2id through libsodium. Hashing a new password uses the configured limits;
// checking one uses the limits stored in its hash. Checks run on worker threads so
// that one login's tenth of a second of work does not hold up every other connection.
class PasswordHasher
{
public:
    PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int threads);
    ~PasswordHasher();

    // The storable hash of password, or empty when libsodium fails (out of memory).
    QByteArray Hash(const QString &password) const;
    static bool Verify(const QByteArray &hash, const QString &password);

    // Checks on a worker thread and calls done(ok) on context's thread. If context is
    // gone by then, done is not called; context must outlive this hasher's workers.
    void VerifyAsync(const QByteArray &hash, const QString &password, QObject *context,
                     std::function<void(bool)> done);

    // Hashes many passwords on the worker threads; waits for all of them.
    QList<QByteArray> HashAll(const QStringList &passwords);

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    QThreadPool m_pool;
};
