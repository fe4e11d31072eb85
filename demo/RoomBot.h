#pragma once

#include "RoomBotList.h"

#include <QObject>
#include <QString>

class QTimer;
class RoomBotWebcam;
class TComClient;

// A demo member sitting in one room: it logs in over the real client link, joins its
// room as a client following a room link does, answers the server's keep-alive, and
// says a line now and then, so that someone trying the service finds rooms with people
// talking in them; a member listed with "webcam" also publishes a test-pattern webcam
// there (RoomBotWebcam). A lost link is tried again after a pause; a refused login or join
// ends the bot (trying again would only be refused again).
class RoomBot : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int FirstLineMs = 8000;  // after joining
        int MinGapMs = 40000;    // between two lines
        int MaxGapMs = 110000;
        int RetryMs = 5000;      // after a lost link
        int WebcamFrameMs = 1000; // a room webcam's default rate
    };

    RoomBot(const RoomBotAccount &account, const QString &host, quint16 port, const Timing &timing,
            QObject *parent = nullptr);
    ~RoomBot() override;

    void Start();
    bool InRoom() const { return m_inRoom; }
    // The webcam's video link is up and frames leave (listed with "webcam" only).
    bool Publishing() const;
    const RoomBotAccount &Account() const { return m_account; }

    // The message HTML a client composes for `text` (the sender's name part first, as
    // the room window sends it).
    static QString MessageHtml(const QString &name, const QString &text);

Q_SIGNALS:
    void Joined();
    void Said(const QString &text);
    // The server refused the login or the join; the bot has stopped.
    void GaveUp(const QString &why);

private:
    void Connected();
    void Disconnected();
    void Read(const QByteArray &body);
    void SayLine();
    void ScheduleNextLine(int delayMs);
    void Send(QStringView command, const QStringList &fields);
    void Stop(const QString &why);

    RoomBotAccount m_account;
    Timing m_timing;
    TComClient *m_link = nullptr;
    QTimer *m_lineTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    RoomBotWebcam *m_webcam = nullptr; // listed with "webcam" only
    quint16 m_videoPort = 0;           // from the login answer
    bool m_joining = false; // the join is sent and not answered yet
    bool m_inRoom = false;
    bool m_stopped = false;
    int m_nextLine = 0;
};
