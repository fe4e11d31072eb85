// A long run of many members doing what members do, against a parlomexd already
// running (bench/soak.sh starts one with its own data folder and makes the accounts and
// rooms): logins and logouts, presence changes, private messages (some to members away
// at the time, delivered at their next login), room joins, chat and leaves, and voice
// in a few rooms from the member holding the microphone. At the end every member logs
// in, takes what was held for it, and the ledger checks that everything sent to it
// arrived once and in order per sender (SoakLedger.h says what is expected exactly).
// The server's resident memory is sampled every 10 s; the slope after the warm-up is
// fitted by least squares.
//
//   bench_soak --port N --voice-port N --pid-file FILE [--clients 1000] [--seconds 600]
//              [--prefix soak] [--password TEXT] [--rooms 20] [--voice-rooms 3]
//              [--crash-run]
//
// --crash-run: the server is killed and started again during the run (by the script);
// members whose link falls reconnect by themselves as the client does (a new
// connection every second until one holds, the automatic login, then the contact list)
// and only acknowledged private messages are expected.
//
// Exits 1 when anything expected was lost or anything arrived twice.
#include "SoakLedger.h"

#include "EnvelopeKeys.h"
#include "ParlomexVersion.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/socket.h>

namespace {

struct Options
{
    quint16 Port = 0;
    quint16 VoicePort = 0;
    QString PidFile;
    int Clients = 1000;
    double Seconds = 600;
    QString Prefix = QStringLiteral("soak");
    QString Password = QStringLiteral("soak-password");
    int Rooms = 20;
    int VoiceRooms = 3;
    bool CrashRun = false;
};

QElapsedTimer g_clock;
Ns Now() { return g_clock.nsecsElapsed(); }

enum class State { Offline, Connecting, LoggingIn, Online, LoggingOut };

// A version request sent as a marker: its answer comes after everything the server did
// for the requests before it, in the order it did them.
struct Marker
{
    int Stay = -1;     // a stay whose leave it follows
    int JoinRoom = -1; // a join it follows
    bool Logout = false;
};

// What a member did, kept to explain a missing line.
struct Event
{
    Ns At = 0;
    const char *What = "";
    int Room = -1;
};

struct Member
{
    int Index = 0;
    QString Name;
    std::unique_ptr<QTcpSocket> Link;
    QByteArray In;
    State Now = State::Offline;
    bool Closing = false;      // logging out, its last request answered
    bool EverLoggedIn = false;
    bool LinkFell = false;     // lost its link without logging out; reconnecting
    int Seq = 0;
    int Room = -1;             // the room it is in (or joining)
    bool Joined = false;
    Ns JoinSentAt = 0;
    int StayIndex = -1;
    QList<int> ClosingStays; // left, the server's answer after the leave not yet in
    QList<Marker> Markers;   // version requests without an answer yet, oldest first
    std::vector<Event> Events;
    bool Speaker = false;
    bool HoldsMic = false;
    std::unique_ptr<QTcpSocket> Voice;
    QByteArray VoiceIn;
    int VoiceLinkId = -1;
    Ns NextAt = 0;
};

class Soak : public QObject
{
public:
    explicit Soak(const Options &o) : m_o(o), m_ledger(o.Clients)
    {
        for (int i = 0; i < 512; ++i)
            m_keys.emplace_back(EnvelopeKey::Draw());
        m_members.resize(size_t(o.Clients));
        for (int i = 0; i < o.Clients; ++i) {
            Member &m = m_members[size_t(i)];
            m.Index = i;
            m.Name = m_o.Prefix + QString::number(i).rightJustified(5, u'0');
            m.Speaker = i < m_o.VoiceRooms;
            // Logins spread over the first 20 s (a short run: its first half); speakers first.
            const int spreadMs = int(std::min(20000.0, o.Seconds * 500));
            m.NextAt = m.Speaker ? 0 : Ns(Random(0, spreadMs)) * 1'000'000;
        }
        m_end = Ns(m_o.Seconds * 1e9);
        connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
        connect(&m_memory, &QTimer::timeout, this, [this] { SampleMemory(); });
        connect(&m_voiceTick, &QTimer::timeout, this, [this] { Speak(); });
        m_tick.start(20);
        m_memory.start(10000);
        m_voiceTick.start(200);
        SampleMemory();
    }

    ~Soak() override
    {
        // The links close as the members go: nothing of this object may hear of it.
        for (Member &m : m_members) {
            if (m.Link)
                m.Link->disconnect(this);
            if (m.Voice)
                m.Voice->disconnect(this);
        }
    }

    int ExitCode() const { return m_exitCode; }

private:
    static int Random(int from, int to) { return int(QRandomGenerator::global()->bounded(from, to + 1)); }
    static bool Chance(double p) { return QRandomGenerator::global()->generateDouble() < p; }
    QString RoomName(int room) const { return QStringLiteral("soakroom%1").arg(room); }

    // --- sending ---------------------------------------------------------------------

    QByteArray Seal(const QByteArray &wireText)
    {
        return FrameText(m_keys[m_nextKey++ % m_keys.size()].Seal(wireText));
    }
    void Send(Member &m, const QByteArray &wireText)
    {
        if (m.Link && m.Link->state() == QAbstractSocket::ConnectedState)
            m.Link->write(Seal(wireText));
    }
    void Send(Member &m, QStringView command, const QStringList &fields)
    {
        Send(m, BuildWireMessage(command, fields));
    }

    // --- the members' lives ----------------------------------------------------------

    void Tick()
    {
        const Ns now = Now();
        if (now >= m_end && !m_settling)
            BeginSettling();
        for (Member &m : m_members) {
            if (m.NextAt > now)
                continue;
            m.NextAt = now + Ns(Random(500, 1500)) * 1'000'000;
            Act(m);
        }
        if (m_settling)
            CheckSettled();
    }

    void Act(Member &m)
    {
        if (m_settling) {
            if (m.Now == State::Offline)
                Connect(m);
            return;
        }
        switch (m.Now) {
        case State::Offline:
            if (!m.EverLoggedIn || m.Speaker || Chance(0.1))
                Connect(m);
            return;
        case State::Connecting:
        case State::LoggingIn:
        case State::LoggingOut:
            return;
        case State::Online:
            break;
        }
        if (m.Speaker) {
            if (m.Room < 0)
                Join(m, m.Index);
            return;
        }
        // A member waits for the answer to its join before it does anything else: a join
        // answered after its logout began would put it in a room no stay accounts for.
        if (m.Room >= 0 && !m.Joined)
            return;
        const double roll = QRandomGenerator::global()->generateDouble();
        if (roll < 0.015) {
            LogOut(m);
        } else if (roll < 0.065) {
            static const QStringList words{QStringLiteral("ONLINE"), QStringLiteral("AWAY"), QStringLiteral("DND")};
            Send(m, u"SET_STATUS", {m.Name, words.at(Random(0, 2))});
        } else if (roll < 0.265) {
            int to = Random(0, m_o.Clients - 1);
            if (to == m.Index)
                to = (to + 1) % m_o.Clients;
            const int seq = ++m.Seq;
            m_ledger.AddPrivate(m.Index, to, seq, Now());
            m_awaitingAnswer[m.Index].push_back(seq);
            Send(m, u"PrivMsg",
                 {m_members[size_t(to)].Name, m.Name, Body(m.Index, seq), QString::number(seq)});
        } else if (m.Room < 0) {
            if (Chance(0.08))
                Join(m, Random(0, m_o.Rooms - 1));
        } else if (m.Joined) {
            if (roll < 0.5) {
                const int seq = ++m.Seq;
                m_ledger.AddChat(m.Index, m.Room, seq, Now());
                m_unechoed[m.Index].insert(seq);
                Send(m, u"ChatMsg", {RoomName(m.Room), m.Name, Body(m.Index, seq)});
            } else if (roll < 0.53) {
                Leave(m);
            }
        }
    }

    static QString Body(int from, int seq)
    {
        return QStringLiteral("<font color=\"#000080\">soak %1 %2</font>").arg(from).arg(seq);
    }
    // The sender and sequence number of a body, or {-1, -1}.
    static std::pair<int, int> ParseBody(const QString &html)
    {
        const qsizetype at = html.indexOf(u"soak ");
        if (at < 0)
            return {-1, -1};
        const QStringList parts = html.mid(at + 5).section(u'<', 0, 0).split(u' ');
        if (parts.size() != 2)
            return {-1, -1};
        return {parts[0].toInt(), parts[1].toInt()};
    }

    void Connect(Member &m)
    {
        m.Link = std::make_unique<QTcpSocket>();
        m.In.clear();
        m.Now = State::Connecting;
        QTcpSocket *socket = m.Link.get();
        const int index = m.Index;
        connect(socket, &QTcpSocket::connected, this, [this, index] { Connected(m_members[size_t(index)]); });
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { Read(m_members[size_t(index)]); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, index] {
            Member &m = m_members[size_t(index)];
            if (m.Closing && m.Link->bytesToWrite() == 0)
                ::shutdown(int(m.Link->socketDescriptor()), SHUT_WR);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] { Closed(m_members[size_t(index)]); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, index](QAbstractSocket::SocketError) {
            Member &m = m_members[size_t(index)];
            if (m.Now == State::Connecting)
                Closed(m);
        });
        socket->connectToHost(QHostAddress::LocalHost, m_o.Port);
    }

    void Connected(Member &m)
    {
        m.Now = State::LoggingIn;
        // A reconnect sends the automatic login as the client does; the first, the fresh one.
        const QByteArray login =
            m.EverLoggedIn
                ? BuildWireMessage(u"Login", {m.Name, m_o.Password, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral(" ")})
                : BuildWireMessage(u"Login",
                                   {m.Name, m_o.Password, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral("neWss"),
                                    QStringLiteral("For Logins"), {}, {}, {}, {}, {}, {}, {},
                                    QStringLiteral(PARLOMEX_VERSION)});
        Send(m, u"CLIENT_SHAKE_HAND", {QStringLiteral("$5041524C")});
        SendMarker(m, Marker{});
        Send(m, login);
    }

    void LoggedIn(Member &m)
    {
        m.Now = State::Online;
        m.Events.push_back({Now(), "logged in", -1});
        if (m.LinkFell)
            ++m_reconnected;
        m.LinkFell = false;
        m.EverLoggedIn = true;
        // The client's list request: held messages follow it.
        Send(m, BuildWireMessage(u"GetAllOnLine", {m.Name}) + BuildWireMessage(u"GetCList", {m.Name}));
    }

    // A logout asks for the version, half-closes once the answer is in and reads until
    // the server closes: the server writes what it had for the member when it read the
    // end. The stay ends at the request; the member is in the room (lines may come)
    // until its link closes.
    void LogOut(Member &m)
    {
        const int stay = EndStay(m, StayEnd::Logout);
        m.Now = State::LoggingOut;
        m.Events.push_back({Now(), "logout", -1});
        SendMarker(m, Marker{stay, -1, true});
        ++m_logouts;
    }

    void SendMarker(Member &m, const Marker &marker)
    {
        m.Markers.push_back(marker);
        if (marker.Stay >= 0)
            m.ClosingStays.push_back(marker.Stay);
        Send(m, u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)});
    }

    void MarkerAnswered(Member &m)
    {
        if (m.Markers.isEmpty())
            return;
        const Marker marker = m.Markers.takeFirst();
        // A logout leaves no room: the member is in it until its link closes.
        if (marker.Stay >= 0 && !marker.Logout) {
            m_ledger.StayAt(marker.Stay).Closed = Now();
            m.ClosingStays.removeOne(marker.Stay);
        }
        m.Events.push_back(
            {Now(), "version answer", marker.Stay >= 0 ? m_ledger.StayAt(marker.Stay).Room : -1});
        if (marker.JoinRoom >= 0 && m.Room == marker.JoinRoom && !m.Joined) {
            // Answered without an RJoinRoom before it: refused.
            m.Room = -1;
            ++m_joinsRefused;
        }
        if (marker.Logout && m.Now == State::LoggingOut && !m.Closing)
            CloseForLogout(m);
    }

    void CloseForLogout(Member &m)
    {
        // Half-closed: what the server writes before it sees the end is still read.
        m.Closing = true;
        if (m.Link->bytesToWrite() == 0)
            ::shutdown(int(m.Link->socketDescriptor()), SHUT_WR);
    }

    void Closed(Member &m)
    {
        if (m.Now == State::Offline)
            return;
        const bool planned = m.Now == State::LoggingOut;
        const bool wasOnline = m.Now == State::Online || m.Now == State::LoggingIn;
        m.Events.push_back({Now(), planned ? "closed after logout" : "link fell", -1});
        // Nothing arrives on a closed link: stays waiting for an answer are over.
        for (int stay : std::as_const(m.ClosingStays))
            m_ledger.StayAt(stay).Closed = Now();
        m.ClosingStays.clear();
        m.Markers.clear();
        if (!planned) {
            EndStay(m, StayEnd::LinkFell);
            if (wasOnline && m.EverLoggedIn) {
                if (!m.LinkFell)
                    ++m_linksFell;
                m.LinkFell = true;
            }
        }
        m.Now = State::Offline;
        m.Closing = false;
        QTcpSocket *old = m.Link.release();
        old->disconnect(this);
        old->deleteLater();
        // A member whose link fell is back within a second, as the client is.
        if (m.LinkFell || m.Speaker)
            m.NextAt = Now() + 1'000'000'000;
    }

    // --- rooms -----------------------------------------------------------------------

    void Join(Member &m, int room)
    {
        m.Room = room;
        m.Joined = false;
        m.JoinSentAt = Now();
        m.Events.push_back({m.JoinSentAt, "join sent", room});
        Send(m, u"JoinCatRoom", {m.Name, QStringLiteral("1"), RoomName(room), {}, QStringLiteral("0"), {}});
        SendMarker(m, Marker{-1, room, false});
    }

    void Leave(Member &m)
    {
        const QString room = RoomName(m.Room);
        m.Events.push_back({Now(), "exit sent", m.Room});
        const int stay = EndStay(m, StayEnd::Exit);
        Send(m, u"ExitRoom", {m.Name, {}, room, {}});
        SendMarker(m, Marker{stay, -1, false});
    }

    enum class StayEnd { Exit, Logout, LinkFell };

    // The stay that ended, or -1.
    int EndStay(Member &m, StayEnd why)
    {
        const int ended = m.StayIndex;
        if (m.StayIndex >= 0) {
            Stay &s = m_ledger.StayAt(m.StayIndex);
            s.End = Now();
            s.EndedByCrash = why == StayEnd::LinkFell;
            s.EndedByLogout = why == StayEnd::Logout;
            for (int seq : m_unechoed[m.Index]) {
                if (ChatSent *c = m_ledger.FindChat(m.Index, seq)) {
                    c->SenderStayEndedByCrash = s.EndedByCrash;
                    c->SenderLoggedOut = s.EndedByLogout;
                    c->SenderStayEnd = s.End;
                }
            }
        }
        m_unechoed.remove(m.Index);
        m.StayIndex = -1;
        m.Room = -1;
        m.Joined = false;
        m.HoldsMic = false;
        if (m.Voice) {
            QTcpSocket *old = m.Voice.release();
            old->disconnect(this);
            old->abort();
            old->deleteLater();
        }
        return ended;
    }

    // The index of a room's name, or -1.
    int RoomIndex(const QString &name) const
    {
        static const QString prefix = QStringLiteral("soakroom");
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            return -1;
        bool ok = false;
        const int index = name.mid(prefix.size()).toInt(&ok);
        return ok && index >= 0 && index < m_o.Rooms ? index : -1;
    }

    void Joined(Member &m, const QString &room)
    {
        if (m.Room < 0 || m.Joined || RoomIndex(room) != m.Room) {
            std::fprintf(stderr, "bench_soak: %s joined %s unasked\n", qPrintable(m.Name), qPrintable(room));
            ++m_joinsUnasked;
            return;
        }
        m.Joined = true;
        m.Events.push_back({Now(), "joined", m.Room});
        m.StayIndex = m_ledger.BeginStay(m.Index, m.Room, m.JoinSentAt, Now());
        if (m.Room < m_o.VoiceRooms)
            OpenVoice(m);
        if (m.Speaker)
            Send(m, u"SetMic", {m.Name, RoomName(m.Room), {}});
    }

    // --- voice -----------------------------------------------------------------------

    static QByteArray Blob(const QByteArray &bytes)
    {
        char length[4];
        qToLittleEndian<quint32>(quint32(bytes.size()), length);
        return QByteArray(length, 4) + bytes;
    }

    void OpenVoice(Member &m)
    {
        m.Voice = std::make_unique<QTcpSocket>();
        m.VoiceIn.clear();
        m.VoiceLinkId = m_nextVoiceLink++;
        const int index = m.Index;
        const QByteArray bind = Blob(BuildWireMessage(u"SetRoom", {RoomName(m.Room)}));
        QTcpSocket *socket = m.Voice.get();
        connect(socket, &QTcpSocket::connected, this, [socket, bind] { socket->write(bind); });
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { ReadVoice(m_members[size_t(index)]); });
        socket->connectToHost(QHostAddress::LocalHost, m_o.VoicePort);
    }

    void Speak()
    {
        if (m_settling)
            return;
        for (Member &m : m_members) {
            if (!m.Speaker || !m.HoldsMic || !m.Voice || m.Voice->state() != QAbstractSocket::ConnectedState)
                continue;
            const int seq = ++m.Seq;
            QByteArray payload = QStringLiteral("voice %1 %2 ").arg(m.Index).arg(seq).toLatin1();
            payload.append(160 - payload.size(), 'v');
            m.Voice->write(Blob(payload));
            ++m_ledger.VoiceSent;
        }
    }

    void ReadVoice(Member &m)
    {
        m.VoiceIn += m.Voice->readAll();
        while (m.VoiceIn.size() >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(m.VoiceIn.constData());
            if (m.VoiceIn.size() < 4 + qsizetype(length))
                break;
            const QList<QByteArray> parts = m.VoiceIn.mid(4, qsizetype(length)).split(' ');
            if (parts.size() >= 3 && parts[0] == "voice")
                m_ledger.VoiceArrived(m.VoiceLinkId, parts[1].toInt(), parts[2].toInt());
            m.VoiceIn.remove(0, 4 + qsizetype(length));
        }
    }

    // --- what the server says --------------------------------------------------------

    void Read(Member &m)
    {
        if (!m.Link)
            return;
        m.In += m.Link->readAll();
        qsizetype at = 0;
        while (m.In.size() - at >= 8) {
            const qsizetype length = m.In.mid(at + 1, 7).toLongLong();
            if (m.In.size() - at - 8 < length)
                break;
            std::optional<QByteArray> text = OpeningCache::ThisThread().OpenFrameBody(m.In.mid(at + 8, length));
            at += 8 + length;
            WireMessage message;
            while (text && NextWireMessage(*text, message))
                Handle(m, message);
            if (!m.Link)
                return;
        }
        m.In.remove(0, at);
    }

    void Handle(Member &m, const WireMessage &message)
    {
        const QString &command = message.Command;
        if (command == u"p") {
            Send(m, u"p", {m.Name});
        } else if (command == u"RLogin") {
            if (message.Field(1) == u"OK") {
                LoggedIn(m);
            } else {
                std::fprintf(stderr, "bench_soak: login refused for %s: %s\n", qPrintable(m.Name),
                             qPrintable(message.Field(2)));
                ++m_loginRefusals;
                m.Link->abort();
            }
        } else if (command == u"PrivMsg") {
            const auto [from, seq] = ParseBody(message.Field(2));
            if (from >= 0 && from < m_o.Clients)
                m_ledger.PrivateArrived(m.Index, from, seq);
            m_lastArrival = Now();
        } else if (command == u"OfflineMsg") {
            // The answer to the newest message to that peer still without one.
            MarkPrivate(m, message.Field(1), [](PrivateSent &p) { p.StoredAck = true; });
        } else if (command == u"RPrivMsg") {
            if (PrivateSent *p = m_ledger.FindPrivate(m.Index, message.Field(3).toInt()))
                p->Refused = true;
        } else if (command == u"ChatMsg") {
            ChatArrived(m, message);
        } else if (command == u"RJoinRoom") {
            Joined(m, message.Field(1));
        } else if (command == u"TechMsg1") {
            ++m_chatRefusals;
        } else if (command == u"SetMic") {
            if (message.Field(1) == m.Name)
                m.HoldsMic = true;
        } else if (command == u"DelMic") {
            if (message.Field(1) == m.Name)
                m.HoldsMic = false;
        } else if (command == u"R_CLIENT_GETVER") {
            MarkerAnswered(m);
        } else if (command == u"AlreadyLogin") {
            ++m_alreadyLogin;
        }
    }

    void ChatArrived(Member &m, const WireMessage &message)
    {
        const auto [from, seq] = ParseBody(message.Field(3));
        const Ns now = Now();
        m_lastArrival = now;
        if (from < 0 || from >= m_o.Clients)
            return;
        if (from == m.Index) {
            if (ChatSent *c = m_ledger.FindChat(from, seq)) {
                c->EchoAt = now;
                m_unechoed[m.Index].remove(seq);
            }
        }
        // The stay in the line's room: the one under way, or one whose leave is unanswered.
        const int room = RoomIndex(message.Field(1));
        int stay = -1;
        if (m.StayIndex >= 0 && m_ledger.StayAt(m.StayIndex).Room == room)
            stay = m.StayIndex;
        for (int closing : std::as_const(m.ClosingStays))
            if (stay < 0 && m_ledger.StayAt(closing).Room == room)
                stay = closing;
        if (stay >= 0) {
            m_ledger.ChatArrived(stay, from, seq, now);
            return;
        }
        if (++m_chatOutsideStay <= 10) {
            std::fprintf(stderr, "bench_soak: %s got line %d/%d of %s outside any stay at %.3f s\n",
                         qPrintable(m.Name), from, seq, qPrintable(message.Field(1)), Seconds(now));
            Around(m, now);
        }
    }

    static double Seconds(Ns at) { return double(at) / 1e9; }

    // What happened around a missing line, for the run's report.
    void Explain(const MissingLine &missing) const
    {
        const ChatSent &c = *missing.Line;
        std::fprintf(stderr, "missing: room %d line %d/%d sent %.3f own copy %.3f", c.Room, c.From, c.Seq,
                     Seconds(c.SentAt), Seconds(c.EchoAt));
        if (!missing.In) {
            std::fprintf(stderr, " (never came back to its sender)\n");
            Around(m_members[size_t(c.From)], c.SentAt);
            return;
        }
        const Stay &s = *missing.In;
        const std::vector<int> got = s.Received.value(c.From);
        std::fprintf(stderr, " for %d: stay join sent %.3f begin %.3f end %.3f closed %.3f%s%s; got from %d:",
                     s.Member, Seconds(s.JoinSent), Seconds(s.Begin), Seconds(s.End), Seconds(s.Closed),
                     s.EndedByLogout ? " (logout)" : "", s.EndedByCrash ? " (link fell)" : "", c.From);
        for (int seq : got)
            std::fprintf(stderr, " %d", seq);
        std::fprintf(stderr, "\n");
        Around(m_members[size_t(s.Member)], c.SentAt);
        Around(m_members[size_t(c.From)], c.SentAt);
    }

    // A member's events within three seconds of a moment.
    void Around(const Member &m, Ns at) const
    {
        std::fprintf(stderr, "  %s:", qPrintable(m.Name));
        for (const Event &e : m.Events)
            if (e.At > at - 3'000'000'000LL && e.At < at + 3'000'000'000LL)
                std::fprintf(stderr, " [%.3f %s%s]", Seconds(e.At), e.What,
                             e.Room >= 0 ? qPrintable(QStringLiteral(" %1").arg(e.Room)) : "");
        std::fprintf(stderr, "\n");
    }

    template <typename Change>
    void MarkPrivate(Member &m, const QString &peer, Change change)
    {
        // OfflineMsg names the peer, not the message: it belongs to the oldest message
        // to that peer that has neither an answer nor arrived (the server answers in
        // order, and a message it passed on at once gets no answer).
        QList<int> &waiting = m_awaitingAnswer[m.Index];
        for (qsizetype i = 0; i < waiting.size();) {
            PrivateSent *p = m_ledger.FindPrivate(m.Index, waiting[i]);
            if (!p || p->Arrived || p->Refused) {
                waiting.remove(i);
                continue;
            }
            if (m_members[size_t(p->To)].Name.compare(peer, Qt::CaseInsensitive) != 0) {
                ++i;
                continue;
            }
            {
                change(*p);
                waiting.remove(i);
                return;
            }
        }
    }

    // --- the end ---------------------------------------------------------------------

    void BeginSettling()
    {
        m_settling = true;
        m_settleStart = Now();
        m_lastArrival = Now();
        std::fprintf(stderr, "bench_soak: traffic over, every member logs in to take what is held\n");
    }

    void CheckSettled()
    {
        const Ns now = Now();
        bool allIn = true;
        for (const Member &m : m_members)
            allIn = allIn && m.Now == State::Online;
        const bool quiet = now - m_lastArrival > 5'000'000'000LL;
        if ((allIn && quiet) || now - m_settleStart > 180'000'000'000LL)
            Finish(allIn);
    }

    void SampleMemory()
    {
        QFile file(m_o.PidFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray pid = file.readAll().trimmed();
        QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid)));
        if (!status.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                const double kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
                const double minutes = double(Now()) / 60e9;
                m_rss.push_back({minutes, kb});
                std::fprintf(stderr, "bench_soak: t=%.1f min rss_kb=%.0f online=%d\n", minutes, kb, Online());
            }
        }
    }

    int Online() const
    {
        int n = 0;
        for (const Member &m : m_members)
            n += m.Now == State::Online ? 1 : 0;
        return n;
    }

    // Least squares over the samples after the first fifth of the run, KiB a minute.
    double RssSlope() const
    {
        const double warm = m_o.Seconds / 60.0 / 5.0;
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto &[x, y] : m_rss) {
            if (x < warm || x > m_o.Seconds / 60.0)
                continue;
            n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double d = n * sxx - sx * sx;
        return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d;
    }

    void Finish(bool allIn)
    {
        m_tick.stop();
        SampleMemory();
        std::vector<const PrivateSent *> privateMissing;
        const Figures priv = m_ledger.CheckPrivate(m_o.CrashRun, &privateMissing);
        for (size_t i = 0; i < privateMissing.size() && i < 40; ++i) {
            const PrivateSent &p = *privateMissing[i];
            std::fprintf(stderr, "missing: private %d/%d to %d sent %.3f%s\n", p.From, p.Seq, p.To,
                         Seconds(p.SentAt), p.StoredAck ? " (answered as held)" : "");
            Around(m_members[size_t(p.To)], p.SentAt);
            Around(m_members[size_t(p.From)], p.SentAt);
        }
        std::vector<MissingLine> missing;
        const Figures chat = m_ledger.CheckChat(m_chatRefusals, &missing);
        for (size_t i = 0; i < missing.size() && i < 40; ++i)
            Explain(missing[i]);
        std::printf("private sent=%lld refused=%lld expected=%lld delivered=%lld lost=%lld duplicated=%lld "
                    "out_of_order=%lld unacknowledged=%lld\n",
                    (long long)priv.Sent, (long long)priv.Refused, (long long)priv.Expected,
                    (long long)priv.Delivered, (long long)priv.Lost, (long long)priv.Duplicated,
                    (long long)priv.OutOfOrder, (long long)priv.Unacknowledged);
        std::printf("chat sent=%lld refused=%lld expected=%lld delivered=%lld lost=%lld duplicated=%lld "
                    "out_of_order=%lld stray=%lld outside_stay=%lld lost_at_logout=%lld\n",
                    (long long)chat.Sent, (long long)chat.Refused, (long long)chat.Expected,
                    (long long)chat.Delivered, (long long)chat.Lost, (long long)chat.Duplicated,
                    (long long)chat.OutOfOrder, (long long)chat.Stray, (long long)m_chatOutsideStay,
                    (long long)chat.LostAtLogout);
        std::printf(
            "chat ambiguous=%lld ambiguous_arrived=%lld cut_by_crash=%lld arrived_after_leave_sent=%lld "
            "expected_after_leave_sent=%lld joins_refused=%lld joins_unasked=%lld\n",
            (long long)chat.Ambiguous, (long long)chat.AmbiguousArrived, (long long)chat.CutByCrash,
            (long long)chat.ArrivedAfterEnd, (long long)chat.ExpectedAfterEnd, (long long)m_joinsRefused,
            (long long)m_joinsUnasked);
        std::printf("voice sent=%lld delivered=%lld duplicated=%lld out_of_order=%lld\n",
                    (long long)m_ledger.VoiceSent, (long long)m_ledger.VoiceDelivered,
                    (long long)m_ledger.VoiceDuplicated, (long long)m_ledger.VoiceOutOfOrder);
        std::printf("members=%d all_logged_in_at_end=%d logouts=%lld links_fell=%lld reconnected=%lld "
                    "login_refusals=%lld already_login=%lld\n",
                    m_o.Clients, allIn ? 1 : 0, (long long)m_logouts, (long long)m_linksFell,
                    (long long)m_reconnected, (long long)m_loginRefusals, (long long)m_alreadyLogin);
        const double first = m_rss.empty() ? 0 : m_rss.front().second;
        const double last = m_rss.empty() ? 0 : m_rss.back().second;
        std::printf("memory samples=%zu first_kb=%.0f last_kb=%.0f slope_kb_per_min=%.1f\n", m_rss.size(), first,
                    last, RssSlope());
        const bool bad = priv.Lost > 0 || priv.Duplicated > 0 || chat.Lost > 0 || chat.Duplicated > 0 ||
                         chat.Stray > 0 || m_chatOutsideStay > 0 || m_joinsUnasked > 0 ||
                         m_ledger.VoiceDuplicated > 0 || !allIn || (!m_o.CrashRun && m_linksFell > 0);
        std::printf("result=%s\n", bad ? "FAIL" : "OK");
        std::fflush(stdout);
        m_exitCode = bad ? 1 : 0;
        QCoreApplication::exit(m_exitCode);
    }

    Options m_o;
    SoakLedger m_ledger;
    std::vector<Member> m_members;
    std::vector<KeySchedule> m_keys;
    size_t m_nextKey = 0;
    QTimer m_tick, m_memory, m_voiceTick;
    Ns m_end = 0;
    bool m_settling = false;
    Ns m_settleStart = 0;
    Ns m_lastArrival = 0;
    QHash<int, QList<int>> m_awaitingAnswer;
    QHash<int, QSet<int>> m_unechoed;
    std::vector<std::pair<double, double>> m_rss;
    int m_nextVoiceLink = 0;
    qint64 m_chatRefusals = 0, m_chatOutsideStay = 0, m_logouts = 0, m_linksFell = 0, m_reconnected = 0,
           m_loginRefusals = 0, m_alreadyLogin = 0, m_joinsRefused = 0, m_joinsUnasked = 0;
    int m_exitCode = 1;
};

Options Parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--crash-run") {
            o.CrashRun = true;
            continue;
        }
        const QString v = args.value(++i);
        if (a == u"--port")
            o.Port = quint16(v.toUInt());
        else if (a == u"--voice-port")
            o.VoicePort = quint16(v.toUInt());
        else if (a == u"--pid-file")
            o.PidFile = v;
        else if (a == u"--clients")
            o.Clients = v.toInt();
        else if (a == u"--seconds")
            o.Seconds = v.toDouble();
        else if (a == u"--prefix")
            o.Prefix = v;
        else if (a == u"--password")
            o.Password = v;
        else if (a == u"--rooms")
            o.Rooms = std::max(1, v.toInt());
        else if (a == u"--voice-rooms")
            o.VoiceRooms = std::max(0, v.toInt());
        else {
            std::fprintf(stderr, "bench_soak: unknown option %s\n", qPrintable(a));
            std::exit(2);
        }
    }
    if (o.Port == 0 || o.VoicePort == 0 || o.Clients < 2 || o.PidFile.isEmpty()) {
        std::fprintf(stderr, "bench_soak: --port, --voice-port, --pid-file and --clients (2 or more) are needed\n");
        std::exit(2);
    }
    o.VoiceRooms = std::min({o.VoiceRooms, o.Rooms, o.Clients});
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const Options options = Parse(app.arguments());
    g_clock.start();
    Soak soak(options);
    app.exec();
    return soak.ExitCode();
}
