/*
 * Lets the user edit a reverb preset in spin boxes and hands each change to a preview callback.
 * The dialog keeps the preset it opened with: Settings lays the current control values over it,
 * and Cancel sends it back to the callback before closing. After OK the caller reads Settings, and
 * no further preview is sent.
 */
#include "ReverbEditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range is set before the value, so a value outside the spin box's default range of 0 to 99,
// such as a 500 ms delay, is not clamped.
QSpinBox *MakeSpin(QWidget *parent, const QString &name, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

} // namespace

ReverbEditor::ReverbEditor(const ReverbPreset &settings, std::function<void(const ReverbPreset &)> preview,
                           QWidget *parent)
    : QDialog(parent)
    , m_original(settings)
    , m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("ReverbEditor"));
    setWindowTitle(QStringLiteral("Reverb Editor"));

    auto *form = new QFormLayout;
    edMaxDelay = MakeSpin(this, QStringLiteral("edMaxDelay"), 1, 10000, settings.maxDelayMs);
    form->addRow(QStringLiteral("Max. delay (ms)"), edMaxDelay);
    edInputGain = MakeSpin(this, QStringLiteral("edInputGain"), 0, 100, settings.inputGain);
    form->addRow(QStringLiteral("Input gain (%)"), edInputGain);
    edInputPan = MakeSpin(this, QStringLiteral("edInputPan"), -100, 100, settings.inputPan);
    form->addRow(QStringLiteral("Input pan"), edInputPan);
    edOutputGain = MakeSpin(this, QStringLiteral("edOutputGain"), 0, 100, settings.outputGain);
    form->addRow(QStringLiteral("Output gain (%)"), edOutputGain);
    edFeedBack = MakeSpin(this, QStringLiteral("edFeedBack"), -99, 99, settings.feedback);
    form->addRow(QStringLiteral("Feedback (%)"), edFeedBack);
    chkFilter = new QCheckBox(QStringLiteral("Filter"), this);
    chkFilter->setObjectName(QStringLiteral("chkFilter"));
    chkFilter->setChecked(settings.filter);
    form->addRow(chkFilter);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Reflection"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Delay (ms)"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gain (%)"), this), 0, 2);
    // Each reflection gets a numbered row: grid row n+1 holds reflection n, so the first
    // reflection sits under the header and is labelled "1".
    for (int n = 0; n < ReverbReflectionCount; ++n) {
        const ReverbReflection &r = settings.reflections[size_t(n)];
        edDelay[size_t(n)] = MakeSpin(this, QStringLiteral("edDelay%1").arg(n), 0, 10000, r.delayMs);
        edGain[size_t(n)] = MakeSpin(this, QStringLiteral("edGain%1").arg(n), -999, 999, r.gainPercent);
        grid->addWidget(new QLabel(QString::number(n + 1), this), n + 1, 0);
        grid->addWidget(edDelay[size_t(n)], n + 1, 1);
        grid->addWidget(edGain[size_t(n)], n + 1, 2);
        // Every control is connected only after its value is set, so building the dialog sends no
        // preview.
        connect(edDelay[size_t(n)], &QSpinBox::valueChanged, this, &ReverbEditor::Changed);
        connect(edGain[size_t(n)], &QSpinBox::valueChanged, this, &ReverbEditor::Changed);
    }
    for (QSpinBox *spin : {edMaxDelay, edInputGain, edInputPan, edOutputGain, edFeedBack})
        connect(spin, &QSpinBox::valueChanged, this, &ReverbEditor::Changed);
    connect(chkFilter, &QCheckBox::toggled, this, &ReverbEditor::Changed);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

ReverbPreset ReverbEditor::Settings() const
{
    // Starting from the opened preset keeps any of its fields that have no control here.
    ReverbPreset preset = m_original;
    preset.maxDelayMs = edMaxDelay->value();
    preset.inputGain = edInputGain->value();
    preset.inputPan = edInputPan->value();
    preset.outputGain = edOutputGain->value();
    preset.feedback = edFeedBack->value();
    preset.filter = chkFilter->isChecked();
    for (int n = 0; n < ReverbReflectionCount; ++n)
        preset.reflections[size_t(n)] = {edDelay[size_t(n)]->value(), edGain[size_t(n)]->value()};
    return preset;
}

void ReverbEditor::Changed()
{
    // With no callback, changes are only collected for Settings.
    if (m_preview)
        m_preview(Settings());
}

void ReverbEditor::reject()
{
    // Cancel, Escape and closing the window all reach reject, so each of them restores the preview
    // to the opened preset before the dialog closes.
    if (m_preview)
        m_preview(m_original);
    QDialog::reject();
}
