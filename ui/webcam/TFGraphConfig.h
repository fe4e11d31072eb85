#pragma once

#include "GraphConfig.h"

#include <QDialog>

class QComboBox;
class QPushButton;

// "Video configuration": the camera to capture from.
class TFGraphConfig : public QDialog
{
    Q_OBJECT

public:
    TFGraphConfig(const QStringList &sources, QWidget *parent = nullptr);

    QComboBox *VideoBox; // "Video", in the group " Capture Source"
    QPushButton *OKButton;
    QPushButton *CancelButton;
};

// Lets the user choose the camera, then makes the configuration the program captures
// with: preview, capture and pictures on, no audio, no file settings, the chosen camera.
// The dialog starts at the camera of Data/cam.cfg (camCfgPath) when that file exists,
// else at the configuration's own. Cancel applies the choice as OK does; the result is
// always true.
bool EditVideoConfig(TGraphConfig &config, const QStringList &sources, const QString &camCfgPath,
                     QWidget *parent = nullptr);
