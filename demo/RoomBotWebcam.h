#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TBBClient;

// A demo member's webcam: a test pattern (colour bars and a band that moves down a step
// each frame) published in its room as a client publishes one: the video link to the
// server's video port, its first blob SetRoom[room, own], then once the link is up the
// owner announces it (VCapON) and one frame leaves every interval: a JPEG picture of
// 160 x 120 at quality 50 followed by the own name padded with blanks to 16 bytes.
class RoomBotWebcam : public QObject
{
public:
    RoomBotWebcam(const QString &host, int frameMs, QObject *parent = nullptr);
    ~RoomBotWebcam() override;

    // announce runs each time the link comes up.
    void Start(quint16 videoPort, const QString &name, const QString &room, std::function<void()> announce);
    void Stop();
    bool Publishing() const;

    // The test pattern's frame number n as a JPEG picture; empty when encoding fails.
    static QByteArray TestPattern(int width, int height, int n);
    // The name as a frame's trailer carries it.
    static QByteArray Trailer(const QString &name);

private:
    void SendFrame();

    QString m_host;
    TBBClient *m_link = nullptr;
    QTimer *m_frameTimer = nullptr;
    QString m_name;
    QString m_room;
    std::function<void()> m_announce;
    int m_frame = 0;
};
