/*
 * Shows the stored audio choice in three groups of controls and writes the controls back into
 * UserSettings when Apply is called. Each combo box carries its stored value as item data: the
 * device id (empty for the system default), or the kind word (empty for this computer's devices,
 * kSynthetic for the test tone). Load and Apply read and write that data, never the visible text.
 * The constructor builds every widget before calling Load, and KindChanged keeps the device lists
 * disabled while the synthetic kind is chosen.
 */
#include "AudioSetupPage.h"

#include "UserSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QVBoxLayout>

namespace {

// The kind word stored for the synthetic devices. The kind combo and KindChanged must both use
// this one value to agree.
const QString kSynthetic = QStringLiteral("synthetic");

// The devices of one direction, after "System default" (an empty id).
void FillDevices(QComboBox *box, const QList<QAudioDevice> &devices, const QByteArray &chosen)
{
    // Clearing first keeps a repeated Load from appending the devices a second time.
    box->clear();
    // The empty id is the item data, so a stored empty id is found by findData and selects this
    // entry.
    box->addItem(QStringLiteral("System default"), QByteArray());
    for (const QAudioDevice &device : devices)
        box->addItem(device.description(), device.id());
    // A remembered device that is absent now stays chosen, so it is used when it returns.
    int index = box->findData(chosen);
    // For example, with a stored id "abc" and two devices present, the list becomes default, the
    // two devices and "abc (not present)" at index 3, which is selected.
    if (index < 0) {
        box->addItem(QStringLiteral("%1 (not present)").arg(QString::fromUtf8(chosen)), chosen);
        index = box->count() - 1;
    }
    // Apply reads this item's data, so an absent device's id is stored again unchanged.
    box->setCurrentIndex(index);
}

} // namespace

AudioSetupPage::AudioSetupPage(UserSettings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    // Every control gets an object name so that it can be found by name with findChild.
    setObjectName(QStringLiteral("AudioSetupPage"));
    auto *devices = new QGroupBox(QStringLiteral("Devices"), this);
    cbDeviceKind = new QComboBox(devices);
    cbDeviceKind->setObjectName(QStringLiteral("cbDeviceKind"));
    // The empty kind is this computer's devices; a stored empty kind matches this item in Load.
    cbDeviceKind->addItem(QStringLiteral("This computer's sound devices"), QString());
    cbDeviceKind->addItem(QStringLiteral("Test tone and silent recorder"), kSynthetic);
    cbInput = new QComboBox(devices);
    cbInput->setObjectName(QStringLiteral("cbInput"));
    cbOutput = new QComboBox(devices);
    cbOutput->setObjectName(QStringLiteral("cbOutput"));
    auto *form = new QFormLayout(devices);
    form->addRow(QStringLiteral("Sound:"), cbDeviceKind);
    form->addRow(QStringLiteral("Microphone:"), cbInput);
    form->addRow(QStringLiteral("Speakers:"), cbOutput);
    // The device lists are enabled or disabled whenever the kind changes, including when Load sets
    // it.
    connect(cbDeviceKind, &QComboBox::currentIndexChanged, this, &AudioSetupPage::KindChanged);

    auto *treatment = new QGroupBox(QStringLiteral("Microphone"), this);
    chkNoiseSuppression = new QCheckBox(QStringLiteral("Suppress background noise"), treatment);
    chkNoiseSuppression->setObjectName(QStringLiteral("chkNoiseSuppression"));
    chkAutomaticGain = new QCheckBox(QStringLiteral("Adjust the microphone level automatically"), treatment);
    chkAutomaticGain->setObjectName(QStringLiteral("chkAutomaticGain"));
    auto *treatmentLayout = new QVBoxLayout(treatment);
    treatmentLayout->addWidget(chkNoiseSuppression);
    treatmentLayout->addWidget(chkAutomaticGain);

    auto *playback = new QGroupBox(QStringLiteral("Playback"), this);
    chkLowLatency = new QCheckBox(QStringLiteral("Low latency (adapts to the network instead of a fixed start buffer)"),
                                  playback);
    chkLowLatency->setObjectName(QStringLiteral("chkLowLatency"));
    auto *playbackLayout = new QVBoxLayout(playback);
    playbackLayout->addWidget(chkLowLatency);

    auto *note = new QLabel(QStringLiteral("Rooms and conversations opened after Apply use these settings."), this);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(devices);
    layout->addWidget(treatment);
    layout->addWidget(playback);
    layout->addWidget(note);
    layout->addStretch();
    // Load runs last because it touches every control created above.
    Load();
}

void AudioSetupPage::Load()
{
    const AudioChoice choice = m_settings.Audio();
    // findData returns -1 for an unknown stored kind; qMax turns that into the first item, this
    // computer's devices.
    cbDeviceKind->setCurrentIndex(qMax(0, cbDeviceKind->findData(choice.kind)));
    // Without a sound server the lists are empty: only the system default remains.
    FillDevices(cbInput, QMediaDevices::audioInputs(), choice.inputId);
    FillDevices(cbOutput, QMediaDevices::audioOutputs(), choice.outputId);
    chkNoiseSuppression->setChecked(m_settings.NoiseSuppression());
    chkAutomaticGain->setChecked(m_settings.AutomaticGain());
    chkLowLatency->setChecked(m_settings.LowLatencyVoice());
    // setCurrentIndex emits no signal when the index does not change (a stored empty kind selects
    // the already current item 0), so the enabled state is set here directly.
    KindChanged();
}

void AudioSetupPage::Apply()
{
    // The item data is stored, not the text, so "System default" stores an empty id and a "not
    // present" entry keeps its id.
    m_settings.SetAudio({cbDeviceKind->currentData().toString(), cbInput->currentData().toByteArray(),
                         cbOutput->currentData().toByteArray()});
    m_settings.SetNoiseSuppression(chkNoiseSuppression->isChecked());
    m_settings.SetAutomaticGain(chkAutomaticGain->isChecked());
    m_settings.SetLowLatencyVoice(chkLowLatency->isChecked());
}

void AudioSetupPage::KindChanged()
{
    // Any kind other than kSynthetic counts as this computer's devices.
    const bool machine = cbDeviceKind->currentData().toString() != kSynthetic;
    cbInput->setEnabled(machine);
    cbOutput->setEnabled(machine);
}
