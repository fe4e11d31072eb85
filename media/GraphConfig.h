#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One capture configuration, as Data/cam.cfg keeps it: the devices by friendly name,
// the capture modes, the switches of the capture control and its file settings.
//
// The file is one line of comma-separated items, each "Key=value"; an item holding a
// blank, comma or quotation mark is quoted with inner quotation marks doubled. The
// switches are written only when off ("WantPreview=0"); reading takes a key that is
// absent as on.
struct TGraphConfig
{
    // Media subtypes are kept as the 16 bytes of their identifier, in memory order.
    static constexpr int SubtypeBytes = 16;
    static constexpr int MaxDVResolution = 4;
    static constexpr int MaxPixelFormat = 8;

    QString VCapSource;
    QString ACapSource;
    QString VComp;
    QString AComp;

    QByteArray ACapModeMediaSubType = QByteArray(SubtypeBytes, '\0');
    int ACapModeSampleRate = 0;
    int ACapModeAvgSampleRate = 0;
    int ACapModeSampleSize = 0;
    int ACapModeChannels = 0;

    QByteArray VCapModeMediaSubType = QByteArray(SubtypeBytes, '\0');
    int VCapModeWidth = 0; // 0: the device's own
    int VCapModeHeight = 0;
    int VCapModeBits = 0;

    QByteArray VCompState;

    bool WantCapture = false;
    bool WantPreview = false;
    bool WantBitmaps = false;
    bool WantAudio = false;
    bool WantDVAudio = false;
    bool WantAudioPreview = true;
    int PixelFormat = 6; // 0 device, 1, 4, 8, 15, 16, 24, 32 bits, 8 custom
    int DVResolution = 1;
    QString CaptureFileName = QStringLiteral("capture.avi");
    QString TempCaptureFileName = QStringLiteral("captemp.avi");
    bool UseTempFile = false;
    bool DoPreallocFile = false;
    qint64 PreallocFileSize = 0;

    void ResetConfig() { *this = TGraphConfig(); }
    // Starts from the defaults, then takes each key by name.
    void LoadFromText(const QString &text);
    QString SaveToText() const;

    bool operator==(const TGraphConfig &) const = default;
};

// The string list's comma form: items quoted when they hold a blank, comma or
// quotation mark, inner quotation marks doubled; and back.
QString JoinCommaText(const QStringList &items);
QStringList SplitCommaText(const QString &text);

// Upper-case hexadecimal, two digits a byte; and back: two digits at a time (an odd
// length gets a leading "0"), stopping at the first pair that is not hexadecimal.
QString HexText(const QByteArray &bytes);
QByteArray BytesOfHex(const QString &text);

// Data/cam.cfg: the configuration in it, or nothing when the file does not exist.
bool LoadGraphConfigFile(const QString &path, TGraphConfig &config);
bool SaveGraphConfigFile(const QString &path, const TGraphConfig &config);
