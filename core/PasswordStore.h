#pragma once

#include "PasswordFile.h"

#include <QObject>
#include <QString>

#include <functional>

// "The remembered password of NAME", for the login panel and the account settings.
// Passwords go to the system keyring (Secret Service, through QtKeychain); when no
// keyring answers, as on a headless machine, to Data/passwords.dat, which only the user
// may read. Data/user.dat never holds them. Every call returns at once; its callback
// runs later on the user-interface thread (never inside the call), and not at all when
// the store is destroyed first.
class PasswordStore : public QObject
{
    Q_OBJECT

public:
    enum class Backend
    {
        Keyring, // the system keyring, the file when it fails
        File,    // the file only (tests, and users who ask for it)
    };

    using ReadDone = std::function<void(const QString &password)>; // empty: none remembered
    using Done = std::function<void(bool ok)>;

    explicit PasswordStore(const QString &programFolder, Backend backend = Backend::Keyring,
                           QObject *parent = nullptr);

    void Read(const QString &name, ReadDone done);
    void Write(const QString &name, const QString &password, Done done = {});
    void Forget(const QString &name, Done done = {});

    // The fallback file.
    const QString &FilePath() const { return m_file.Path(); }

private:
    void Later(std::function<void()> call);

    Backend m_backend;
    QString m_service; // the keyring's service name, one per program folder
    PasswordFile m_file;
};
