/*
 * Keeps the user's flags and audio choice in an INI file whose path is built once in the
 * constructor, and the object holds nothing but that path. Each getter and setter opens its own
 * QSettings on the file, so a value one instance stores is what any instance reads on its next
 * call.
 */
#include "UserSettings.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QSettings>

namespace {

// A "group/" prefix makes QSettings put these keys under [notifications] and [audio] sections of
// the INI file.
const QString kArrivalNotices = QStringLiteral("notifications/arrivals");

const QString kAudioKind = QStringLiteral("audio/kind");
const QString kAudioInput = QStringLiteral("audio/input");
const QString kAudioOutput = QStringLiteral("audio/output");
const QString kNoiseSuppression = QStringLiteral("audio/noiseSuppression");
const QString kAutomaticGain = QStringLiteral("audio/automaticGain");
const QString kLowLatency = QStringLiteral("audio/lowLatency");

} // namespace

// QDir::filePath adds the separator, so the folder may be given with or without a trailing one.
UserSettings::UserSettings(const QString &programFolder)
    : m_file(QDir(programFolder).filePath(LocalFile::UserSettings))
{
}

bool UserSettings::ArrivalNotices() const
{
    // The default true means a file without the key reads as notices on.
    return QSettings(m_file, QSettings::IniFormat).value(kArrivalNotices, true).toBool();
}

void UserSettings::SetArrivalNotices(bool on)
{
    QSettings(m_file, QSettings::IniFormat).setValue(kArrivalNotices, on);
}

AudioChoice UserSettings::Audio() const
{
    // Unset keys convert to an empty string and empty byte arrays, so a choice never stored comes
    // back with all three fields empty.
    const QSettings settings(m_file, QSettings::IniFormat);
    return {settings.value(kAudioKind).toString(), settings.value(kAudioInput).toByteArray(),
            settings.value(kAudioOutput).toByteArray()};
}

void UserSettings::SetAudio(const AudioChoice &choice)
{
    QSettings settings(m_file, QSettings::IniFormat);
    // The three keys go through one QSettings, which writes them when it is destroyed at the end
    // of the method.
    settings.setValue(kAudioKind, choice.kind);
    settings.setValue(kAudioInput, choice.inputId);
    settings.setValue(kAudioOutput, choice.outputId);
}

bool UserSettings::NoiseSuppression() const
{
    // Off until the user stores a value, as with the other two voice flags.
    return QSettings(m_file, QSettings::IniFormat).value(kNoiseSuppression, false).toBool();
}

void UserSettings::SetNoiseSuppression(bool on)
{
    QSettings(m_file, QSettings::IniFormat).setValue(kNoiseSuppression, on);
}

bool UserSettings::AutomaticGain() const
{
    return QSettings(m_file, QSettings::IniFormat).value(kAutomaticGain, false).toBool();
}

void UserSettings::SetAutomaticGain(bool on)
{
    QSettings(m_file, QSettings::IniFormat).setValue(kAutomaticGain, on);
}

bool UserSettings::LowLatencyVoice() const
{
    return QSettings(m_file, QSettings::IniFormat).value(kLowLatency, false).toBool();
}

void UserSettings::SetLowLatencyVoice(bool on)
{
    QSettings(m_file, QSettings::IniFormat).setValue(kLowLatency, on);
}
