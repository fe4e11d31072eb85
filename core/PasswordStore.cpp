#include "PasswordStore.h"

#include <QDir>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

namespace {
const QString kFileName = QStringLiteral("Data/passwords.dat");
} // namespace

PasswordStore::PasswordStore(const QString &programFolder, Backend backend, QObject *parent)
    : QObject(parent), m_backend(backend), m_file(QDir(programFolder).filePath(kFileName))
{
    // Two program folders may remember different accounts of the same name (two
    // servers); each folder gets its own service in the keyring.
    QString folder = QDir(programFolder).canonicalPath();
    if (folder.isEmpty())
        folder = QDir(programFolder).absolutePath();
    m_service = QStringLiteral("Parlomex ") + folder;
}

void PasswordStore::Later(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void PasswordStore::Read(const QString &name, ReadDone done)
{
    const auto fromFile = [this, name, done] {
        if (done)
            done(m_file.Read(name).value_or(QString()));
    };
    if (m_backend == Backend::File) {
        Later(fromFile);
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(name);
    connect(job, &QKeychain::Job::finished, this, [job, done, fromFile] {
        // Anything but an answer from the keyring (no keyring, locked, not found) falls
        // back to the file, which holds what was stored while no keyring answered.
        if (job->error() == QKeychain::NoError) {
            if (done)
                done(job->textData());
            return;
        }
        fromFile();
    });
    job->start();
}

void PasswordStore::Write(const QString &name, const QString &password, Done done)
{
    const auto toFile = [this, name, password, done] {
        const bool ok = m_file.Write(name, password);
        if (done)
            done(ok);
    };
    if (m_backend == Backend::File) {
        Later(toFile);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(name);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, job, name, done, toFile] {
        if (job->error() != QKeychain::NoError) {
            toFile();
            return;
        }
        // Safe in the keyring now: no copy may stay behind in the file.
        m_file.Forget(name);
        if (done)
            done(true);
    });
    job->start();
}

void PasswordStore::Forget(const QString &name, Done done)
{
    const auto fromFile = [this, name, done] {
        const bool ok = m_file.Forget(name);
        if (done)
            done(ok);
    };
    if (m_backend == Backend::File) {
        Later(fromFile);
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(name);
    // Whatever the keyring says (not found, no keyring), the file copy goes too.
    connect(job, &QKeychain::Job::finished, this, fromFile);
    job->start();
}
