#pragma once

#include "AudioChoice.h"

#include <QString>

// The user's settings that have no file of their own, in Data/settings.ini (an INI file,
// where the other local files are). Each one is read when asked for, so every window
// sees what the settings window last stored.
class UserSettings
{
public:
    explicit UserSettings(const QString &programFolder);

    // Whether a desktop notice tells of a message that arrives where no window in
    // front shows it. On unless the user turned it off.
    bool ArrivalNotices() const;
    void SetArrivalNotices(bool on);

    // The audio devices and the voice treatment of the "Audio Setup" page.
    AudioChoice Audio() const;
    void SetAudio(const AudioChoice &choice);
    bool NoiseSuppression() const;
    void SetNoiseSuppression(bool on);
    bool AutomaticGain() const;
    void SetAutomaticGain(bool on);
    bool LowLatencyVoice() const;
    void SetLowLatencyVoice(bool on);

private:
    QString m_file;
};
