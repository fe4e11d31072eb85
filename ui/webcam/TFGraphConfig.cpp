/*
 * Builds a dialog for choosing a camera and turns that choice into the capture configuration.
 * EditVideoConfig seeds the dialog from the cam.cfg file when it exists, runs it modally, then
 * resets the configuration and sets fixed capture flags plus the chosen source.
 */
#include "TFGraphConfig.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFGraphConfig::TFGraphConfig(const QStringList &sources, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFGraphConfig"));
    setWindowTitle(QStringLiteral("Video configuration"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Capture Source"), this);
    auto *row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Video"), group));
    VideoBox = new QComboBox(group);
    VideoBox->setObjectName(QStringLiteral("VideoBox"));
    VideoBox->addItems(sources);
    VideoBox->setMinimumWidth(220);
    row->addWidget(VideoBox, 1);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // The size must be final before centring, because the offset is based on rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool EditVideoConfig(TGraphConfig &config, const QStringList &sources, const QString &camCfgPath, QWidget *parent)
{
    TFGraphConfig dialog(sources, parent);
    // When the file exists it is loaded into config before the match below, so its camera takes
    // priority over the one config already held.
    if (QFileInfo::exists(camCfgPath))
        LoadGraphConfigFile(camCfgPath, config);
    const int at = dialog.VideoBox->findText(config.VCapSource);
    // A camera that is not in the list leaves the combo on its first entry, or empty when there
    // are no sources.
    if (at >= 0)
        dialog.VideoBox->setCurrentIndex(at);
    // The result of exec is ignored, so Cancel keeps the current combo choice just as OK does.
    dialog.exec();
    const QString chosen = dialog.VideoBox->currentText();
    // Everything is reset first, so any other setting loaded from the file, such as the frame
    // size, is dropped.
    config.ResetConfig();
    config.WantPreview = true;
    config.WantCapture = true;
    config.WantBitmaps = true;
    config.WantDVAudio = false;
    config.DoPreallocFile = false;
    config.UseTempFile = false;
    config.WantAudio = false;
    config.WantAudioPreview = false;
    config.VCapSource = chosen;
    return true;
}
