#pragma once

#include "ReverbPreset.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QSpinBox;

// The reverb editor ("Reverb Editor"): every setting of a reverb, with preview: each
// change is handed on at once; Cancel hands back the settings it started from.
class ReverbEditor : public QDialog
{
    Q_OBJECT

public:
    ReverbEditor(const ReverbPreset &settings, std::function<void(const ReverbPreset &)> preview,
                 QWidget *parent = nullptr);

    ReverbPreset Settings() const;

    QSpinBox *edMaxDelay;
    QSpinBox *edInputGain;
    QSpinBox *edInputPan;
    QSpinBox *edOutputGain;
    QSpinBox *edFeedBack;
    QCheckBox *chkFilter;
    std::array<QSpinBox *, ReverbReflectionCount> edDelay;
    std::array<QSpinBox *, ReverbReflectionCount> edGain;

    void reject() override;

private:
    void Changed();

    ReverbPreset m_original;
    std::function<void(const ReverbPreset &)> m_preview;
};
