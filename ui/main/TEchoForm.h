#pragma once

#include "Reverb.h"

#include <QWidget>

#include <memory>

class AudioDevices;
class Dialogs;
class QComboBox;
class QDial;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class ReverbTestLoop;
class TDM;

// The echo setup window ("Echo Setup"): pick, edit, save and delete the presets of
// Data/Reverb.ini and make one current (Data/EchoPreset.dat). Creating it writes the
// default presets when the file is missing. Its test loop plays the microphone through
// the reverb on the data module's audio devices (or those the "Audio Setup" page chose).
// Closing stops the loop and frees the window.
class TEchoForm : public QWidget
{
    Q_OBJECT

public:
    TEchoForm(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TEchoForm() override;

    // The reverb the window edits (and the test loop would play through).
    const Reverb &Effect() const { return m_reverb; }
    ReverbTestLoop &TestLoop() { return *m_loop; }

    // Handlers, public so that tests run them.
    void comboPresetChange();
    void SliderChange();
    void FieldExit();
    void btnSaveClick();
    void btnDeleteClick();
    void btnSetupClick();
    void VolumeMasterChange();
    void btnStartClick();
    void btnStopClick();
    void OkClick();
    // The reverb clipped: the lamp lights until the next tick of the overflow timer.
    void ReverbOverflow();
    void OverflowTimerTick();

    QComboBox *comboPreset;
    QPushButton *btnSave;   // "Save Preset"
    QPushButton *btnDelete; // "Default Preset"
    QPushButton *btnSetup;
    QSlider *sliderInputGain;
    QSlider *sliderOutputGain;
    QSlider *sliderFeedBack;
    QSpinBox *edInputGain;
    QSpinBox *edOutputGain;
    QSpinBox *edFeedBack;
    QDial *VolumeMaster;
    QLabel *LEDOver;
    QPushButton *btnStart;
    QPushButton *btnStop;
    QPushButton *btnOk;
    QTimer *OverflowTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString IniPath() const;
    void FillPresets();
    void LoadPreset(const QString &name);
    // The sliders and fields show the reverb's gains and feedback.
    void ShowReverbSettings();
    void SetLamp(bool on);

    TDM &m_dm;
    Dialogs &m_dialogs;
    Reverb m_reverb;
    std::unique_ptr<AudioDevices> m_ownDevices;
    ReverbTestLoop *m_loop;
    bool m_showingSettings = false;
};
