#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class UserSettings;

// The settings window's "Audio Setup" page: which microphone and speakers voice uses
// (or the synthetic ones, for a machine without sound), and how captured voice is
// treated. Voice windows opened afterwards use what is stored.
class AudioSetupPage : public QWidget
{
    Q_OBJECT

public:
    explicit AudioSetupPage(UserSettings &settings, QWidget *parent = nullptr);

    // Shows what is stored, with the devices present now.
    void Load();
    // The settings window's "Apply": stores what the page says.
    void Apply();

    QComboBox *cbDeviceKind;
    QComboBox *cbInput;
    QComboBox *cbOutput;
    QCheckBox *chkNoiseSuppression;
    QCheckBox *chkAutomaticGain;
    QCheckBox *chkLowLatency;

private:
    void KindChanged();

    UserSettings &m_settings;
};
