/*
 * A demo chat member driven by TComClient callbacks. Start activates the link; Connected sends the
 * handshake, version and login; Read walks each answer from login to join to being in the room;
 * SayLine posts rotating lines on a single-shot timer; Disconnected pauses and reconnects unless
 * Stop has ended the bot. The flags m_stopped, m_joining and m_inRoom carry the state these steps
 * share.
 */
#include "RoomBot.h"

#include "RoomBotWebcam.h"

#include "ParlomexVersion.h"
#include "TComClient.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

namespace {

// Small talk, in no order; each bot starts at its own place in the list.
const char16_t *const kLines[] = {
    u"hi all :-)",
    u"good to see some new faces here",
    u"anyone tried the new album yet?",
    u"it's raining again here, as usual",
    u"welcome, make yourself at home",
    u"brb, coffee",
    u"back :-)",
    u"what's everyone up to this evening?",
    u"ha, that reminds me of last week",
    u"does anyone know a good place for pizza downtown?",
    u"the sun finally came out;-)",
    u"just got home from work",
};
// The array's element count, 12 here, used as the random bound and as the wrap point for the next
// line.
constexpr int kLineCount = int(sizeof kLines / sizeof kLines[0]);

} // namespace

// m_nextLine starts at a random index below kLineCount; the link, both timers and any webcam are
// children of this object and go with it.
RoomBot::RoomBot(const RoomBotAccount &account, const QString &host, quint16 port, const Timing &timing,
                 QObject *parent)
    : QObject(parent), m_account(account), m_timing(timing), m_link(new TComClient(this)),
      m_lineTimer(new QTimer(this)), m_retryTimer(new QTimer(this)),
      m_nextLine(int(QRandomGenerator::global()->bounded(kLineCount)))
{
    m_link->SetHost(host);
    m_link->SetPort(port);
    m_link->OnConnect = [this] { Connected(); };
    m_link->OnDisconnect = [this] { Disconnected(); };
    // An error is handled like a disconnect, so either one leads to a reconnect after RetryMs.
    m_link->OnError = [this] { Disconnected(); };
    m_link->OnRead = [this](const QByteArray &body) { Read(body); };
    m_lineTimer->setSingleShot(true);
    connect(m_lineTimer, &QTimer::timeout, this, &RoomBot::SayLine);
    m_retryTimer->setSingleShot(true);
    // Reactivating the link runs Connected again once it connects, which repeats the whole login.
    connect(m_retryTimer, &QTimer::timeout, this, [this] { m_link->SetActive(true); });
    if (m_account.Webcam)
        m_webcam = new RoomBotWebcam(host, m_timing.WebcamFrameMs, this);
}

bool RoomBot::Publishing() const
{
    // False for a bot without a webcam.
    return m_webcam && m_webcam->Publishing();
}

RoomBot::~RoomBot() = default;

void RoomBot::Start()
{
    // Clearing m_stopped lets a bot that Stop ended be started again.
    m_stopped = false;
    m_link->SetActive(true);
}

QString RoomBot::MessageHtml(const QString &name, const QString &text)
{
    return QStringLiteral("<font size=\"3\" color=\"green\"><b>") + name.toHtmlEscaped() +
           QStringLiteral(": </b></font><font face=\"Arial\" size=\"3\" color=\"#000080\">") + text.toHtmlEscaped() +
           QStringLiteral("</font>");
}

void RoomBot::Connected()
{
    const QString version = QStringLiteral(PARLOMEX_VERSION);
    // Sent together on every connect in this order; the login carries name, password, a row of
    // fixed values and the version.
    Send(u"CLIENT_SHAKE_HAND", {QStringLiteral("$5041524C")});
    Send(u"CLIENT_GETVER", {version});
    Send(u"Login", {m_account.Name, m_account.Password, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral("neWss"),
                    QStringLiteral("For Logins"), QStringLiteral("id"), QStringLiteral("id"), QStringLiteral("Linux"),
                    QStringLiteral("BIOS"), QStringLiteral("4096 MB RAM"), QStringLiteral("CPU"),
                    QStringLiteral("127.0.0.1"), version});
}

void RoomBot::Disconnected()
{
    // Clearing both flags lets the join after a reconnect go through the in-room branch again.
    m_inRoom = false;
    m_joining = false;
    m_lineTimer->stop();
    if (m_webcam)
        m_webcam->Stop();
    // The isActive check keeps a second report of the same loss from restarting the pause.
    if (!m_stopped && !m_retryTimer->isActive())
        m_retryTimer->start(m_timing.RetryMs);
}

void RoomBot::Read(const QByteArray &body)
{
    // A body that OpenFrameBody rejects is dropped whole.
    std::optional<QByteArray> text = OpenFrameBody(body);
    if (!text)
        return;
    WireMessage message;
    // One body can hold several messages, handled in order.
    while (NextWireMessage(*text, message)) {
        // The server's keep-alive is answered with the bot's own name.
        if (message.Command == u"p") {
            Send(u"p", {m_account.Name});
        } else if (message.Command == u"RLogin") {
            if (message.Field(1) != u"OK") {
                Stop(QStringLiteral("login refused: ") + message.Field(2));
                return;
            }
            // A missing or non-numeric field gives 0, which later keeps the webcam from starting.
            m_videoPort = quint16(message.Field(10).toUInt());
            // As a confirmed room link joins: category, room, no lock word, visible.
            m_joining = true;
            Send(u"JoinRoom", {m_account.Name, m_account.Category, m_account.Room, {}, QStringLiteral("0"), {}});
        } else if (message.Command == u"RJoinRoom" && message.Field(1).compare(m_account.Room, Qt::CaseInsensitive) == 0) {
            // The guard stops a repeated answer from restarting the line timer or the webcam, or
            // emitting Joined twice.
            if (!m_inRoom) {
                m_joining = false;
                m_inRoom = true;
                Send(u"GetChatUsers", {message.Field(1)});
                ScheduleNextLine(m_timing.FirstLineMs);
                if (m_webcam && m_videoPort != 0)
                    m_webcam->Start(m_videoPort, m_account.Name, m_account.Room, [this] {
                        // The callback handed to the webcam announces it to the room with name,
                        // room and category.
                        Send(u"VCapON", {m_account.Name, m_account.Room, m_account.Category});
                    });
                Q_EMIT Joined();
            }
        } else if (message.Command == u"RJoinRNO" || (m_joining && message.Command == u"RSysShowMsg")) {
            // A wrong lock word, or the server's reason (no such room, full, ...).
            Stop(QStringLiteral("joining ") + m_account.Room + QStringLiteral(" refused: ") +
                 (message.Field(1).isEmpty() ? QStringLiteral("wrong lock word") : message.Field(1)));
            // Returning leaves later messages in this body unread, as the link is being closed.
            return;
        }
    }
}

void RoomBot::SayLine()
{
    // A timeout that arrives after the bot left the room says nothing.
    if (!m_inRoom)
        return;
    const QString text = QString::fromUtf16(kLines[m_nextLine]);
    // Wraps round: after index 11 comes 0.
    m_nextLine = (m_nextLine + 1) % kLineCount;
    Send(u"ChatMsg", {m_account.Room, m_account.Name, MessageHtml(m_account.Name, text)});
    Q_EMIT Said(text);
    // Clamped at 0 so bounded never gets a negative bound. With the defaults 40000 and 110000 the
    // spread is 70000 and the delay falls in 40000..110000; if MaxGapMs is below MinGapMs the
    // delay is just MinGapMs.
    const int spread = std::max(0, m_timing.MaxGapMs - m_timing.MinGapMs);
    ScheduleNextLine(m_timing.MinGapMs + int(QRandomGenerator::global()->bounded(spread + 1)));
}

void RoomBot::ScheduleNextLine(int delayMs)
{
    // Starting a running timer restarts it, so only one line is ever pending.
    m_lineTimer->start(delayMs);
}

void RoomBot::Send(QStringView command, const QStringList &fields)
{
    m_link->SendRequest(BuildWireMessage(command, fields));
}

void RoomBot::Stop(const QString &why)
{
    // m_stopped is set before the link goes inactive, so the Disconnected this may cause does not
    // schedule a reconnect.
    m_stopped = true;
    m_inRoom = false;
    m_lineTimer->stop();
    m_retryTimer->stop();
    if (m_webcam)
        m_webcam->Stop();
    // Written to stderr with the account's name, before GaveUp reaches any listener.
    std::fprintf(stderr, "parlomex-roombots: %s: %s\n", qPrintable(m_account.Name), qPrintable(why));
    Q_EMIT GaveUp(why);
    m_link->SetActive(false);
}
