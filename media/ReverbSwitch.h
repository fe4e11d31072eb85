#pragma once

#include "Reverb.h"
#include "UserRights.h"

#include <QMutex>
#include <QObject>

// The echo switch of a room's voice: the reverb of its capture chain and whether it is
// on. The room window owns one as a child named "RoomReverb", so that the settings
// window's echo button finds the switch of the room it acts on; the capture chain runs
// its sound through Process, from whatever thread it captures on.
//
// Its caption names the next action: "Echo On" while the effect is off.
class ReverbSwitch : public QObject
{
    Q_OBJECT

public:
    static inline const QString ObjectName = QStringLiteral("RoomReverb");
    static inline const QString OnCaption = QStringLiteral("Echo On");
    static inline const QString OffCaption = QStringLiteral("Echo Off");

    explicit ReverbSwitch(QObject *parent = nullptr);

    QString Caption() const { return m_caption; }
    bool Enabled() const;
    ReverbPreset Settings() const;

    // The echo button's click. From "Echo On": the caption becomes "Echo Off" and, when
    // Data/Reverb.ini exists in `folder`, the preset `presetName` is loaded from it and
    // the effect switched on. From any other caption: "Echo On" and the effect off.
    void Toggle(const QString &folder, const QString &presetName);

    // The capture chain's step: the sound changes only while the effect is on.
    void Process(qint16 *interleaved, int frames, int channels, int sampleRate);
    // True when the effect clipped since the last call.
    bool Overflowed();

Q_SIGNALS:
    void CaptionChanged(const QString &caption);

private:
    mutable QMutex m_mutex;
    Reverb m_reverb;
    bool m_enabled = false;
    QString m_caption = OnCaption;
};

// The echo buttons are for paying members and staff: account type above 1, or type 1
// with the rank "VIP User" or "Gold User".
bool MayUseEcho(const AUserDataPer &rights);
