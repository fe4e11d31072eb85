#pragma once

#include <QString>

#include <optional>

// Remembered passwords in one file that only the user may read or write (mode 0600),
// for machines where no system keyring answers. The passwords are stored as they are
// (JSON, name to password): the file's permissions are the only protection, as for an
// SSH key without a passphrase.
class PasswordFile
{
public:
    explicit PasswordFile(const QString &path) : m_path(path) {}

    const QString &Path() const { return m_path; }

    std::optional<QString> Read(const QString &name) const;
    // False when the file cannot be written.
    bool Write(const QString &name, const QString &password) const;
    // Removes the name; the file is deleted when no name is left. False on a write error.
    bool Forget(const QString &name) const;

private:
    QString m_path;
};
