/*
 * Guards one Reverb and its on flag with a mutex, so the capture thread's Process can run while
 * the user-interface thread toggles it. The caption is read and changed without the lock, by
 * Toggle and Caption.
 */
#include "ReverbSwitch.h"

#include <QFileInfo>

ReverbSwitch::ReverbSwitch(QObject *parent)
    : QObject(parent)
{
    setObjectName(ObjectName);
}

bool ReverbSwitch::Enabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_enabled;
}

ReverbPreset ReverbSwitch::Settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_reverb.Settings();
}

void ReverbSwitch::Toggle(const QString &folder, const QString &presetName)
{
    if (m_caption == OnCaption) {
        m_caption = OffCaption;
        // A preset that does not load (no section, no positive MaxDelay) leaves the
        // reverb as it was, as a load that changes nothing does.
        if (QFileInfo::exists(ReverbIniPath(folder))) {
            // The file is read before the lock is taken, so capture is not held up by disk access.
            const std::optional<ReverbPreset> preset = LoadReverbPreset(folder, presetName);
            QMutexLocker lock(&m_mutex);
            if (preset)
                m_reverb.Configure(*preset);
            m_enabled = true;
        }
    } else {
        m_caption = OnCaption;
        QMutexLocker lock(&m_mutex);
        m_enabled = false;
        // Clearing the delay lines keeps old echo from playing when the effect is switched back
        // on.
        m_reverb.Reset();
    }
    Q_EMIT CaptionChanged(m_caption);
}

void ReverbSwitch::Process(qint16 *interleaved, int frames, int channels, int sampleRate)
{
    QMutexLocker lock(&m_mutex);
    if (m_enabled)
        m_reverb.Process(interleaved, frames, channels, sampleRate);
}

bool ReverbSwitch::Overflowed()
{
    QMutexLocker lock(&m_mutex);
    return m_reverb.Overflowed();
}

bool MayUseEcho(const AUserDataPer &rights)
{
    return rights.accountType > 1
           || (rights.accountType == 1
               && (rights.rankName == u"VIP User" || rights.rankName == u"Gold User"));
}
