#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The readers under test open files by name: each input is written to a file in a
// folder of this process's own (on /dev/shm when there is one, to spare the disk).
class ScratchFolder
{
public:
    ScratchFolder()
        : m_dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/parlomex-fuzz-XXXXXX")
                                                          : QDir::tempPath() + QStringLiteral("/parlomex-fuzz-XXXXXX"))
    {
        if (!m_dir.isValid())
            std::abort();
    }

    QString Path() const { return m_dir.path(); }
    QString Path(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes the input as the named file (its folders made); the full path.
    QString Write(const QString &relative, const uint8_t *data, size_t size) const
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
        return path;
    }

private:
    QTemporaryDir m_dir;
};

inline QByteArray BytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
