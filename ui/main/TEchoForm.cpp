/*
 * Builds the echo window around a reverb it owns and a test loop that plays through that reverb on
 * a set of audio devices. Presets are read from the ini file afresh each time they are listed,
 * loaded, saved or erased, so the file is the only store. The sliders and spin boxes mirror each
 * other and the reverb's gains and feedback; m_showingSettings keeps a redisplay from writing
 * half-updated values back to the reverb. Overflow signals from the loop light a lamp that the
 * next 250 ms timer tick darkens. OK stores the selected preset's name in a file and in the data
 * module.
 */
#include "TEchoForm.h"

#include "AudioDevices.h"
#include "Dialogs.h"
#include "FileHelpers.h"
#include "ProgramFolder.h"
#include "ReverbEditor.h"
#include "ReverbTestLoop.h"
#include "TDM.h"
#include "UserSettings.h"

#include <QComboBox>
#include <QDial>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *MakeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Style sheets for the overflow lamp when lit and when dark.
const QString LampOn = QStringLiteral("background: red; border: 1px solid black; border-radius: 6px;");
const QString LampOff = QStringLiteral("background: #400000; border: 1px solid black; border-radius: 6px;");

} // namespace

TEchoForm::TEchoForm(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("EchoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Echo Setup"));

    // The data module's devices are used when it has them; otherwise devices are built from the
    // stored audio choice, and m_ownDevices keeps them alive as long as the window.
    AudioDevices *devices = dm.Audio;
    if (!devices) {
        const AudioChoice choice = dm.Preferences.Audio();
        m_ownDevices = MakeAudioDevices(choice.kind, choice.inputId, choice.outputId);
        devices = m_ownDevices.get();
    }
    m_loop = new ReverbTestLoop(*devices, m_reverb, this);
    connect(m_loop, &ReverbTestLoop::Overflow, this, &TEchoForm::ReverbOverflow);

    comboPreset = new QComboBox(this);
    comboPreset->setObjectName(QStringLiteral("comboPreset"));
    // Typed text is not added to the list; it serves as the name for Save Preset and Default
    // Preset.
    comboPreset->setEditable(true);
    comboPreset->setInsertPolicy(QComboBox::NoInsert);
    btnSave = MakeButton(QStringLiteral("btnSave"), QStringLiteral("Save Preset"), this);
    btnDelete = MakeButton(QStringLiteral("btnDelete"), QStringLiteral("Default Preset"), this);
    btnSetup = MakeButton(QStringLiteral("btnSetup"), QStringLiteral("&Setup"), this);
    connect(comboPreset, &QComboBox::currentIndexChanged, this, &TEchoForm::comboPresetChange);
    connect(btnSave, &QPushButton::clicked, this, &TEchoForm::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TEchoForm::btnDeleteClick);
    connect(btnSetup, &QPushButton::clicked, this, &TEchoForm::btnSetupClick);

    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(comboPreset, 1);
    presetRow->addWidget(btnSave);
    presetRow->addWidget(btnDelete);
    presetRow->addWidget(btnSetup);

    auto *sliders = new QGridLayout;
    // Each row gets a slider and a spin box with the same range. Slider moves go to SliderChange
    // at once, while a field's value reaches its slider only when editing finishes.
    const auto addSlider = [&](int row, const QString &caption, const QString &name, int low, int high,
                               QSlider *&slider, QSpinBox *&field) {
        auto *label = new QLabel(caption, this);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("slider") + name);
        slider->setRange(low, high);
        field = new QSpinBox(this);
        field->setObjectName(QStringLiteral("ed") + name);
        field->setRange(low, high);
        label->setBuddy(slider);
        sliders->addWidget(label, row, 0);
        sliders->addWidget(slider, row, 1);
        sliders->addWidget(field, row, 2);
        connect(slider, &QSlider::valueChanged, this, &TEchoForm::SliderChange);
        connect(field, &QSpinBox::editingFinished, this, &TEchoForm::FieldExit);
    };
    addSlider(0, QStringLiteral("&Input Gain (%)"), QStringLiteral("InputGain"), 0, 100, sliderInputGain, edInputGain);
    addSlider(1, QStringLiteral("&Output Gain (%)"), QStringLiteral("OutputGain"), 0, 100, sliderOutputGain,
              edOutputGain);
    addSlider(2, QStringLiteral("&FeedBack (%)"), QStringLiteral("FeedBack"), -99, 99, sliderFeedBack, edFeedBack);

    VolumeMaster = new QDial(this);
    VolumeMaster->setObjectName(QStringLiteral("VolumeMaster"));
    // The dial starts at the loop's unity volume.
    VolumeMaster->setRange(0, 32768);
    VolumeMaster->setSingleStep(1);
    VolumeMaster->setValue(ReverbTestLoop::UnityVolume);
    VolumeMaster->setFocusPolicy(Qt::StrongFocus);
    connect(VolumeMaster, &QDial::valueChanged, this, &TEchoForm::VolumeMasterChange);

    LEDOver = new QLabel(this);
    LEDOver->setObjectName(QStringLiteral("LEDOver"));
    LEDOver->setFixedSize(12, 12);
    LEDOver->setToolTip(QStringLiteral("Overflow"));
    SetLamp(false);
    OverflowTimer = new QTimer(this);
    OverflowTimer->setObjectName(QStringLiteral("OverflowTimer"));
    // A lit lamp goes dark at the next tick, at most 250 ms later.
    OverflowTimer->setInterval(250);
    OverflowTimer->setTimerType(Qt::PreciseTimer);
    connect(OverflowTimer, &QTimer::timeout, this, &TEchoForm::OverflowTimerTick);

    auto *loop = new QGroupBox(QStringLiteral("Test"), this);
    auto *loopLayout = new QHBoxLayout(loop);
    btnStart = MakeButton(QStringLiteral("btnStart"), QStringLiteral("&Start"), loop);
    btnStop = MakeButton(QStringLiteral("btnStop"), QStringLiteral("S&top"), loop);
    connect(btnStart, &QPushButton::clicked, this, &TEchoForm::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TEchoForm::btnStopClick);
    loopLayout->addWidget(btnStart);
    loopLayout->addWidget(btnStop);
    loopLayout->addWidget(new QLabel(QStringLiteral("Volume"), loop));
    loopLayout->addWidget(VolumeMaster);
    loopLayout->addWidget(LEDOver);

    btnOk = MakeButton(QStringLiteral("btnOk"), QStringLiteral("OK"), this);
    connect(btnOk, &QPushButton::clicked, this, &TEchoForm::OkClick);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(presetRow);
    layout->addLayout(sliders);
    layout->addWidget(loop);
    layout->addLayout(bottom);

    // The default presets must exist before FillPresets lists them.
    EnsureReverbIni(m_dm.ProgramFolder());
    FillPresets();
    ShowReverbSettings();
}

QString TEchoForm::IniPath() const
{
    return ReverbIniPath(m_dm.ProgramFolder());
}

void TEchoForm::FillPresets()
{
    const QString text = comboPreset->currentText();
    // Signals are blocked so that clearing and refilling the list does not reach comboPresetChange
    // and load a preset. The typed text is restored after refilling with no row selected. When
    // Read gives nothing, the list stays empty.
    const QSignalBlocker block(comboPreset);
    comboPreset->clear();
    if (const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(IniPath()))
        comboPreset->addItems(file->ListedNames());
    comboPreset->setCurrentIndex(-1);
    comboPreset->setEditText(text);
}

void TEchoForm::LoadPreset(const QString &name)
{
    // A missing file or an unknown name leaves the reverb and the controls unchanged.
    const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(IniPath());
    if (!file)
        return;
    if (const std::optional<ReverbPreset> preset = file->Load(name)) {
        m_reverb.Configure(*preset);
        ShowReverbSettings();
    }
}

// Members are destroyed before QWidget's destructor frees the child objects, so the loop is
// deleted here to keep it from outliving the reverb and the devices. Deleting a child removes it
// from its parent, so it is not freed twice.
TEchoForm::~TEchoForm()
{
    // The loop works on the reverb and the devices, which go with the window.
    delete m_loop;
}

void TEchoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The microphone is mono: the message has no line about stereo.
    const bool duplex = m_loop->CheckFullDuplex();
    btnStart->setEnabled(duplex);
    btnStop->setEnabled(duplex);
    if (!duplex)
        m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("You need a \"Full-Duplex\" device to run app"), this);
    // The current preset is selected and loaded when the list holds it by that name;
    // the start-up default "Reverb.Distance Echo" is listed without its prefix, so it
    // selects nothing.
    const int index = comboPreset->findText(m_dm.EchoPresetName, Qt::MatchExactly);
    if (index >= 0) {
        // The blocker stops comboPresetChange from also loading; the preset is loaded explicitly
        // on the next line.
        const QSignalBlocker block(comboPreset);
        comboPreset->setCurrentIndex(index);
        LoadPreset(comboPreset->itemText(index));
    } else {
        const QSignalBlocker block(comboPreset);
        comboPreset->setCurrentIndex(-1);
    }
}

void TEchoForm::comboPresetChange()
{
    // Typed text that is not a listed row gives index -1, and nothing is loaded.
    if (comboPreset->currentIndex() >= 0)
        LoadPreset(comboPreset->currentText());
}

void TEchoForm::ShowReverbSettings()
{
    const ReverbPreset &settings = m_reverb.Settings();
    // The guard stops SliderChange from configuring the reverb in between: after the input gain is
    // set, it would otherwise apply the new input gain together with the old output gain and
    // feedback.
    m_showingSettings = true;
    sliderInputGain->setValue(settings.inputGain);
    sliderOutputGain->setValue(settings.outputGain);
    sliderFeedBack->setValue(settings.feedback);
    m_showingSettings = false;
    // The fields take the sliders' values, so they show whatever the slider ranges clamp to.
    edInputGain->setValue(sliderInputGain->value());
    edOutputGain->setValue(sliderOutputGain->value());
    edFeedBack->setValue(sliderFeedBack->value());
}

void TEchoForm::SliderChange()
{
    // Setting a spin box value does not emit editingFinished, so this does not loop back through
    // FieldExit.
    edInputGain->setValue(sliderInputGain->value());
    edOutputGain->setValue(sliderOutputGain->value());
    edFeedBack->setValue(sliderFeedBack->value());
    if (m_showingSettings)
        return;
    // Starting from the current settings keeps every field except these three.
    ReverbPreset settings = m_reverb.Settings();
    settings.inputGain = sliderInputGain->value();
    settings.outputGain = sliderOutputGain->value();
    settings.feedback = sliderFeedBack->value();
    m_reverb.Configure(settings);
}

void TEchoForm::FieldExit()
{
    // Each slider whose value changes emits valueChanged, which runs SliderChange and reconfigures
    // the reverb; an unchanged slider emits nothing.
    sliderInputGain->setValue(edInputGain->value());
    sliderOutputGain->setValue(edOutputGain->value());
    sliderFeedBack->setValue(edFeedBack->value());
}

void TEchoForm::btnSaveClick()
{
    const QString name = comboPreset->currentText();
    if (name.isEmpty())
        return;
    std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(IniPath());
    // When Read gives nothing, an empty file object is started, so saving writes a new file.
    if (!file)
        file = ReverbPresetFile();
    // Asks only when the name is already listed; answering No saves nothing.
    if (comboPreset->findText(name, Qt::MatchExactly) >= 0
        && !m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Overwrite existing preset ?"), this))
        return;
    file->Save(name, m_reverb.Settings());
    if (!file->Write(IniPath())) {
        m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("The preset could not be saved."), this);
        return;
    }
    FillPresets();
    const QSignalBlocker block(comboPreset);
    // Re-selects the saved name with signals blocked, so the reverb is not reloaded from the file.
    comboPreset->setCurrentIndex(comboPreset->findText(name, Qt::MatchExactly));
}

void TEchoForm::btnDeleteClick()
{
    const QString name = comboPreset->currentText();
    if (name.isEmpty())
        return;
    std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(IniPath());
    // With no file, nothing is erased, but the box is still cleared.
    if (file) {
        file->Erase(name);
        if (!file->Write(IniPath()))
            m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("The preset could not be deleted."), this);
    }
    {
        // Cleared before FillPresets, which would otherwise restore the erased name as typed text.
        const QSignalBlocker block(comboPreset);
        comboPreset->setCurrentIndex(-1);
        comboPreset->setEditText(QString());
    }
    FillPresets();
}

void TEchoForm::btnSetupClick()
{
    // The callback configures the reverb and redraws the controls each time the editor invokes it;
    // exec() blocks until the editor closes.
    ReverbEditor editor(
        m_reverb.Settings(),
        [this](const ReverbPreset &settings) {
            m_reverb.Configure(settings);
            ShowReverbSettings();
        },
        this);
    editor.exec();
}

void TEchoForm::VolumeMasterChange()
{
    m_loop->SetVolume(VolumeMaster->value());
}

void TEchoForm::btnStartClick()
{
    // The overflow timer runs only when the loop actually started.
    if (m_loop->Start())
        OverflowTimer->start();
}

void TEchoForm::btnStopClick()
{
    m_loop->Stop();
    OverflowTimer->stop();
    // The lamp is darkened so that it does not stay lit after the loop stops.
    SetLamp(false);
}

void TEchoForm::closeEvent(QCloseEvent *event)
{
    // Stops the loop before the close goes ahead and the window is deleted.
    btnStopClick();
    QWidget::closeEvent(event);
}

void TEchoForm::OkClick()
{
    // The name comes from the list; a typed name that is no preset stores nothing.
    const QString name = comboPreset->currentText();
    if (!name.isEmpty() && comboPreset->findText(name, Qt::MatchExactly) >= 0) {
        // The file holds the name as its only line. The data module takes the name only when the
        // write succeeds, and the window closes either way.
        if (WriteTextLines(m_dm.ProgramFolder() + LocalFile::EchoPreset, {name}))
            m_dm.EchoPresetName = name;
        else
            m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("The echo preset could not be stored."), this);
    }
    close();
}

void TEchoForm::ReverbOverflow()
{
    SetLamp(true);
}

void TEchoForm::OverflowTimerTick()
{
    SetLamp(false);
}

void TEchoForm::SetLamp(bool on)
{
    // The property records the lamp's state on the widget, and the style sheet draws it.
    LEDOver->setProperty("lit", on);
    LEDOver->setStyleSheet(on ? LampOn : LampOff);
}
