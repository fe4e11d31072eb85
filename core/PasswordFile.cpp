/*
 * Keeps remembered passwords as one JSON object in a single file. Every call loads the whole file,
 * changes at most one key and writes it all back, so nothing is cached between calls.
 */
#include "PasswordFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QJsonObject Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file, or text that is not a JSON object, reads as no passwords.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool Store(const QString &path, const QJsonObject &passwords)
{
    // An empty map deletes the file; a file that is already absent counts as success.
    if (passwords.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    // The new content goes to a temporary file beside the old one, made owner-only
    // before a single byte is written, and then takes the old file's place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(kOwnerOnly))
        return false;
    file.write(QJsonDocument(passwords).toJson(QJsonDocument::Indented));
    // Commit puts the new file in the old one's place; the owner-only mode is then set again on
    // the final path.
    return file.commit() && QFile::setPermissions(path, kOwnerOnly);
}

} // namespace

std::optional<QString> PasswordFile::Read(const QString &name) const
{
    const QJsonValue value = Load(m_path).value(name);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool PasswordFile::Write(const QString &name, const QString &password) const
{
    QJsonObject passwords = Load(m_path);
    passwords.insert(name, password);
    return Store(m_path, passwords);
}

bool PasswordFile::Forget(const QString &name) const
{
    QJsonObject passwords = Load(m_path);
    // An absent name succeeds without touching the file.
    if (!passwords.contains(name))
        return true;
    passwords.remove(name);
    return Store(m_path, passwords);
}
