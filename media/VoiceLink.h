#pragma once

#include "AudioDevices.h"
#include "VoicePipeline.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class AudioDevices;
class LinkSocket;
class MediaLink;

// A window's voice link and its pipeline: the link to the server's voice port, the
// first blob naming the room or conversation, encoded blobs out while capture runs,
// blobs in to playback. Going down stops both devices.
class VoiceLink : public QObject
{
    Q_OBJECT

public:
    // devices may be null: the machine's devices as choice names them are used.
    VoiceLink(AudioDevices *devices, const AudioChoice &choice, QObject *parent = nullptr);
    ~VoiceLink() override;

    // Opens the link; the first blob, made when the link comes up, goes out at once.
    void Connect(const QString &host, quint16 port, std::function<QByteArray()> firstBlob);
    void Connect(const LinkSocket &server, quint16 port, std::function<QByteArray()> firstBlob);
    void Disconnect();
    bool Active() const;
    // The link's own port, by which the server's log names it.
    quint16 LocalPort() const;

    VoicePipeline &Pipeline() { return *m_pipeline; }

Q_SIGNALS:
    void LinkChanged(bool active);
    // Every blob received after the first one, before it goes to playback.
    void BlobReceived();

private:
    std::unique_ptr<AudioDevices> m_ownDevices;
    MediaLink *m_link = nullptr;
    VoicePipeline *m_pipeline = nullptr;
};
