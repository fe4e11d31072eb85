#pragma once

#include "FrameGrabber.h"
#include "GraphConfig.h"

#include <QVideoFrame>
#include <QWidget>

#include <memory>

class VideoCamera;

// The capture control: a camera chosen by its listed name, its live preview drawn in the
// control, and one grabbed picture on request (BitmapGrabbed). It runs as the
// configuration applied to it says: a camera is opened only when one is named, the
// preview runs only with WantPreview, and grabbing works only with WantBitmaps while the
// preview runs. Nothing is ever written to a capture file.
class TVideoCapture : public QWidget
{
    Q_OBJECT

public:
    // The device dialogs a camera may offer, by number.
    enum Dialog
    {
        VideoFormat = 0,
        VideoSource,
        VideoDisplay,
        VideoCaptureFilter,
        VideoCrossbar,
        TvTuner,
        AudioCaptureFilter,
        AudioCrossbar,
        TvAudio,
        VideoCapturePin,
        VideoPreviewPin,
        AudioCapturePin,
        VideoCompressor,
        AudioCompressor,
    };
    static QString DialogName(int number);

    explicit TVideoCapture(QWidget *parent = nullptr);
    ~TVideoCapture() override;

    // Lists the cameras; true when there is at least one.
    bool RefreshDevices();
    QStringList ListVideoSources() const { return m_sources; }
    // Stops what runs, takes the configuration and, with WantPreview, starts the preview
    // of the camera it names; then ChangeDevice.
    void ApplyConfig(const TGraphConfig &config);
    // The configuration of what the control runs now.
    void ReadConfig(TGraphConfig &config) const;
    bool StartPreview();
    void StopPreview();
    bool Previewing() const { return m_previewing; }
    // Arms the grabber for the next frame, when the settings want pictures and the
    // preview runs.
    void GrabFrame();
    // Stops and lets go of the camera.
    void CloseDevice();
    // The size the camera delivers, when it runs.
    QSize FrameSize() const;

    // The dialogs the current camera offers: here the format dialog, while a camera is open.
    QList<int> AvailableDialogs() const;
    // Opens one of them (not modal to the program: the choice applies when accepted).
    void ShowDeviceDialog(int number);

Q_SIGNALS:
    void BitmapGrabbed(const QImage &picture);
    void ChangeDevice();
    // A camera that would not start; the text is for the user.
    void CaptureError(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TGraphConfig m_settings;
    QStringList m_sources;
    std::unique_ptr<VideoCamera> m_camera;
    QString m_cameraName;
    FrameGrabber m_grabber;
    QVideoFrame m_shown;
    bool m_previewing = false;
};
