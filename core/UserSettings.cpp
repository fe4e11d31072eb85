#include "UserSettings.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QSettings>

namespace {

const QString kArrivalNotices = QStringLiteral("notifications/arrivals");

} // namespace

UserSettings::UserSettings(const QString &programFolder)
    : m_file(QDir(programFolder).filePath(LocalFile::UserSettings))
{
}

bool UserSettings::ArrivalNotices() const
{
    return QSettings(m_file, QSettings::IniFormat).value(kArrivalNotices, true).toBool();
}

void UserSettings::SetArrivalNotices(bool on)
{
    QSettings(m_file, QSettings::IniFormat).setValue(kArrivalNotices, on);
}
