// Load generator for a chat server, in its wire format or in IRC: many clients on one
// thread over epoll, for measuring a server side by side with another one doing the
// same work (scripts/bench-servers runs it against parlomexd and inspircd).
//
//   bench_loadgen --proto parlomex|irc --port N --server-pid PID --scenario relay|presence|idle|room
//                 [--clients N] [--rates R1,R2,...] [--seconds S] [--rounds N] [--sample K]
//                 [--prefix NAME] [--password TEXT] [--senders N] [--room NAME]
//                 [--subcategory-id ID] [--login-window N]
//   bench_loadgen --schedule-cost
//
// relay: clients in pairs, each sending private messages to its partner, at each rate
// in turn (messages a second in all) until a rate does not hold (something lost, or a
// 99th percentile of 100 ms or more). presence: clients-1 watchers of the last client,
// which changes its presence once per round. idle: clients log in and stay. room: every
// client joins one room (IRC: one channel) and the first `senders` of them take turns
// saying a line in it at each rate; every member counts what reaches it.
//
// A room line reaches the other members, and in Parlomex the sender too (the sender's
// client shows only the server's copy), while an IRC server does not echo it. So the
// room lines count deliveries to the others for both: offered = lines x (members - 1),
// and a Parlomex member's own copy is expected on top and taken off what it counted
// (echo= in the line); a missing own copy therefore shows as a lost delivery.
//
// Each step prints one line of key=value fields: offered, delivered, lost, p50_ms, p99_ms,
// cpu_us (server CPU per delivery, from /proc/PID/stat), rss_kb (the server's resident
// set at the end), and more for the script. A sent message carries its send time; only
// every K-th delivery is opened and its latency taken, the others are only counted, as a
// client showing a conversation would not be the bottleneck of a server's measurement.
//
// Parlomex clients seal each message under one of a pool of keys far larger than any
// opener's cache, so the server pays what a client drawing a fresh key per envelope makes
// it pay, while the generator itself does not pay a key schedule per message.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include "EnvelopeKeys.h"
#include "ParlomexVersion.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Proto { Parlomex, Irc };
enum class Scenario { Relay, Presence, Idle, Room };

struct Options
{
    Proto Protocol = Proto::Parlomex;
    Scenario Kind = Scenario::Relay;
    int Port = 0;
    int ServerPid = 0;
    int Clients = 400;
    std::vector<double> Rates{2000};
    double Seconds = 3;
    int Rounds = 30;
    int Sample = 16;
    std::string Prefix = "u";
    std::string Password = "bench-password";
    int Senders = 0; // room: 0 means every member
    std::string Room = "bench";
    std::string SubcategoryId = "1";
    // Connections being opened and logged in at once; a server with a short accept
    // queue (ngircd's is fixed) needs fewer.
    int LoginWindow = 400;
    bool ScheduleCost = false;
};

[[noreturn]] void Fail(const std::string &why)
{
    std::fprintf(stderr, "bench_loadgen: %s\n", why.c_str());
    std::exit(1);
}

Options ParseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--schedule-cost") {
            o.ScheduleCost = true;
            continue;
        }
        if (i + 1 >= argc)
            Fail("missing value after " + std::string(arg));
        const std::string value = argv[++i];
        if (arg == "--proto")
            o.Protocol = value == "irc" ? Proto::Irc : Proto::Parlomex;
        else if (arg == "--scenario")
            o.Kind = value == "presence" ? Scenario::Presence
                     : value == "idle"   ? Scenario::Idle
                     : value == "room"   ? Scenario::Room
                                         : Scenario::Relay;
        else if (arg == "--port")
            o.Port = std::atoi(value.c_str());
        else if (arg == "--server-pid")
            o.ServerPid = std::atoi(value.c_str());
        else if (arg == "--clients")
            o.Clients = std::atoi(value.c_str());
        else if (arg == "--seconds")
            o.Seconds = std::atof(value.c_str());
        else if (arg == "--rounds")
            o.Rounds = std::atoi(value.c_str());
        else if (arg == "--sample")
            o.Sample = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--prefix")
            o.Prefix = value;
        else if (arg == "--password")
            o.Password = value;
        else if (arg == "--senders")
            o.Senders = std::max(0, std::atoi(value.c_str()));
        else if (arg == "--room")
            o.Room = value;
        else if (arg == "--subcategory-id")
            o.SubcategoryId = value;
        else if (arg == "--login-window")
            o.LoginWindow = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--rates") {
            o.Rates.clear();
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                o.Rates.push_back(std::atof(item.c_str()));
        } else
            Fail("unknown option " + std::string(arg));
    }
    if (!o.ScheduleCost && (o.Port <= 0 || o.ServerPid <= 0 || o.Clients < 2))
        Fail("--port, --server-pid and --clients (2 or more) are needed");
    return o;
}

qint64 NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The server's CPU time so far (all its threads, living and ended), in microseconds.
double ServerCpuUs(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields counted from after its ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        Fail("server process gone");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            utime = std::stoull(field);
        if (n == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

long ServerRssKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// CPU nanoseconds per Blowfish key schedule on this machine, median of several runs
// (CPU time, so that other work on the core does not count).
double ScheduleCostNs()
{
    std::vector<double> runs;
    unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BF_KEY schedule;
    for (int run = 0; run < 7; ++run) {
        const int count = 2000;
        const qint64 start = ThreadCpuNs();
        for (int i = 0; i < count; ++i) {
            key[i % 8] = static_cast<unsigned char>(key[i % 8] + 1);
            BF_set_key(&schedule, sizeof key, key);
        }
        runs.push_back(double(ThreadCpuNs() - start) / count);
    }
    return Percentile(runs, 0.5);
}

// A client connection and what the generator knows of it.
struct Client
{
    int Fd = -1;
    int Index = 0;
    std::string Name;
    std::string In;
    std::string Out;
    bool Connected = false;
    bool Ready = false;        // logged in (and set up for the scenario)
    bool WantWrite = false;    // EPOLLOUT asked for
    std::string WaitingFor;    // the answer that ends the current setup stage
    bool Counting = false;     // deliveries are counted, not opened (save a sample)
    qint64 StartedNs = 0;
    qint64 Deliveries = 0;
};

class Generator
{
public:
    explicit Generator(const Options &options) : m_o(options)
    {
        m_epoll = epoll_create1(0);
        if (m_epoll < 0)
            Fail("epoll_create1");
        if (m_o.Protocol == Proto::Parlomex) {
            for (int i = 0; i < 512; ++i)
                m_keys.emplace_back(EnvelopeKey::Draw());
        }
        m_clients.resize(size_t(m_o.Clients));
        for (int i = 0; i < m_o.Clients; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%05d", m_o.Prefix.c_str(), i);
            m_clients[size_t(i)].Index = i;
            m_clients[size_t(i)].Name = name;
        }
    }

    int Run()
    {
        const long baseRss = ServerRssKb(m_o.ServerPid);
        const double cpuBefore = ServerCpuUs(m_o.ServerPid);
        std::vector<double> loginMs;
        if (!LogInAll(loginMs))
            return 1;
        switch (m_o.Kind) {
        case Scenario::Idle: {
            const double cpuUs = ServerCpuUs(m_o.ServerPid) - cpuBefore;
            Pump(2000); // settle: what the logins left queued is done
            const long rss = ServerRssKb(m_o.ServerPid);
            std::printf("step clients=%d offered=%d delivered=%d lost=0 p50_ms=%.2f p99_ms=%.2f cpu_us=%.1f "
                        "rss_kb=%ld base_rss_kb=%ld kb_per_client=%.2f held=1\n",
                        m_o.Clients, m_o.Clients, m_o.Clients, Percentile(loginMs, 0.5), Percentile(loginMs, 0.99),
                        cpuUs / m_o.Clients, rss, baseRss, double(rss - baseRss) / m_o.Clients);
            return 0;
        }
        case Scenario::Relay:
            return RelaySteps();
        case Scenario::Presence:
            return PresenceRounds();
        case Scenario::Room:
            return RoomSteps();
        }
        return 0;
    }

private:
    // --- connections -------------------------------------------------------------

    void Open(Client &c)
    {
        c.Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.Fd < 0)
            Fail("socket: " + std::string(std::strerror(errno)) + " (open-file limit?)");
        const int one = 1;
        setsockopt(c.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_o.Port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        c.StartedNs = NowNs();
        if (connect(c.Fd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0 && errno != EINPROGRESS)
            Fail("connect: " + std::string(std::strerror(errno)));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT;
        event.data.u32 = uint32_t(c.Index);
        c.WantWrite = true;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.Fd, &event);
    }

    void Queue(Client &c, std::string_view bytes)
    {
        c.Out.append(bytes);
        if (!c.WantWrite)
            m_dirty.push_back(c.Index);
    }

    void Flush(Client &c)
    {
        while (!c.Out.empty()) {
            const ssize_t written = ::send(c.Fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
            if (written < 0) {
                if (errno == EAGAIN)
                    break;
                Fail("send to the server failed for " + c.Name + ": " + std::strerror(errno));
            }
            c.Out.erase(0, size_t(written));
        }
        const bool want = !c.Out.empty() || !c.Connected;
        if (want != c.WantWrite) {
            epoll_event event{};
            event.events = EPOLLIN | (want ? uint32_t(EPOLLOUT) : 0u);
            event.data.u32 = uint32_t(c.Index);
            epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.Fd, &event);
            c.WantWrite = want;
        }
    }

    void FlushDirty()
    {
        for (int index : m_dirty) {
            Client &c = m_clients[size_t(index)];
            if (c.Connected && !c.WantWrite)
                Flush(c);
        }
        m_dirty.clear();
    }

    // Waits for events up to timeoutMs and handles them.
    void Poll(int timeoutMs)
    {
        FlushDirty();
        epoll_event events[512];
        const int count = epoll_wait(m_epoll, events, 512, timeoutMs);
        for (int i = 0; i < count; ++i) {
            Client &c = m_clients[events[i].data.u32];
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                if (!c.Connected)
                    Fail("could not connect " + c.Name);
                Fail("the server closed " + c.Name + "'s connection");
            }
            if (events[i].events & EPOLLOUT) {
                if (!c.Connected) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    getsockopt(c.Fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    if (error != 0)
                        Fail("connect " + c.Name + ": " + std::strerror(error));
                    c.Connected = true;
                    Greet(c);
                }
                Flush(c);
            }
            if (events[i].events & EPOLLIN)
                Read(c);
        }
        FlushDirty();
    }

    void Pump(int millis)
    {
        const qint64 end = NowNs() + qint64(millis) * 1'000'000;
        while (NowNs() < end)
            Poll(int(std::max<qint64>(1, (end - NowNs()) / 1'000'000)));
    }

    void Read(Client &c)
    {
        static char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::recv(c.Fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                c.In.append(buffer, size_t(got));
                if (got < ssize_t(sizeof buffer))
                    break;
                continue;
            }
            if (got == 0)
                Fail("the server closed " + c.Name + "'s connection");
            if (errno == EAGAIN)
                break;
            Fail("recv: " + std::string(std::strerror(errno)));
        }
        size_t at = 0;
        if (m_o.Protocol == Proto::Parlomex) {
            while (c.In.size() - at >= 8) {
                const size_t length = size_t(std::atol(c.In.substr(at + 1, 7).c_str()));
                if (c.In.size() - at - 8 < length)
                    break;
                Unit(c, std::string_view(c.In).substr(at + 8, length));
                at += 8 + length;
            }
        } else {
            for (;;) {
                const size_t end = c.In.find("\r\n", at);
                if (end == std::string::npos)
                    break;
                Unit(c, std::string_view(c.In).substr(at, end - at));
                at = end + 2;
            }
        }
        c.In.erase(0, at);
    }

    // One frame body (Parlomex) or line (IRC) from the server.
    void Unit(Client &c, std::string_view unit)
    {
        if (m_o.Protocol == Proto::Irc && unit.substr(0, 5) == "PING ") {
            Queue(c, "PONG " + std::string(unit.substr(5)) + "\r\n");
            return;
        }
        if (c.Counting) {
            ++c.Deliveries;
            ++m_delivered;
            if (++m_seen % m_o.Sample == 0)
                Sampled(c, unit);
            return;
        }
        if (m_o.Protocol == Proto::Parlomex) {
            std::optional<QByteArray> text =
                OpeningCache::ThisThread().OpenFrameBody(QByteArray(unit.data(), qsizetype(unit.size())));
            WireMessage message;
            while (text && NextWireMessage(*text, message)) {
                if (message.Command == u"p") {
                    Queue(c, Seal(BuildWireMessage(u"p", {QString::fromStdString(c.Name)})));
                    continue;
                }
                if (message.Command == u"RLogin" && message.Field(1) != u"OK")
                    Fail("login refused for " + c.Name + ": " + message.Field(2).toStdString());
                if (message.Command == u"RJoinRNO")
                    Fail("joining the room refused for " + c.Name + ": " +
                         (message.Field(1) + u' ' + message.Field(2)).toStdString());
                if (!c.WaitingFor.empty() && message.Command == QString::fromStdString(c.WaitingFor))
                    Answered(c);
            }
        } else {
            // ":server 376 nick :End of message of the day." (422: there is none),
            // ":server 366 nick #chan :End of /NAMES list."
            const size_t space = unit.find(' ');
            const std::string_view code = space == std::string_view::npos ? "" : unit.substr(space + 1, 4);
            if (!c.WaitingFor.empty() &&
                (code == c.WaitingFor + " " || (c.WaitingFor == "376" && code == "422 ")))
                Answered(c);
            else if (code == "433 ")
                Fail("nickname in use: " + c.Name);
        }
    }

    void Answered(Client &c)
    {
        c.WaitingFor.clear();
        ++m_answered;
        const qint64 now = NowNs();
        m_answerMs.push_back(double(now - c.StartedNs) / 1e6);
    }

    // A delivery opened for its latency: the send time travels as "t=NANOSECONDS" in
    // a message; a presence change is timed from when it was sent.
    void Sampled(const Client &receiver, std::string_view unit)
    {
        const qint64 now = NowNs();
        qint64 sent = 0;
        bool expected = false;
        if (m_o.Protocol == Proto::Parlomex) {
            std::optional<QByteArray> text =
                OpeningCache::ThisThread().OpenFrameBody(QByteArray(unit.data(), qsizetype(unit.size())));
            WireMessage message;
            if (text && NextWireMessage(*text, message)) {
                if (m_o.Kind == Scenario::Room && message.Command == u"ChatMsg") {
                    expected = true;
                    sent = SentTime(message.Field(3).toStdString());
                    if (message.Field(2) == QString::fromStdString(receiver.Name))
                        ++m_echoSampled;
                } else if (m_o.Kind == Scenario::Relay && message.Command == u"PrivMsg") {
                    expected = true;
                    sent = SentTime(message.Field(2).toStdString());
                } else if (m_o.Kind == Scenario::Presence && message.Command == u"RSET_STATUS") {
                    expected = true;
                }
            }
        } else {
            if ((m_o.Kind == Scenario::Relay || m_o.Kind == Scenario::Room) &&
                unit.find(" PRIVMSG ") != std::string_view::npos) {
                expected = true;
                sent = SentTime(unit);
            } else if (m_o.Kind == Scenario::Presence && unit.find(" NICK ") != std::string_view::npos) {
                expected = true;
            }
        }
        if (!expected) {
            ++m_unexpected;
            if (m_unexpected <= 3)
                std::fprintf(stderr, "bench_loadgen: unexpected delivery: %.*s\n",
                             int(std::min<size_t>(unit.size(), 120)), unit.data());
            return;
        }
        if (m_o.Kind == Scenario::Presence)
            sent = m_triggerNs;
        if (sent > 0)
            m_latencyMs.push_back(double(now - sent) / 1e6);
    }

    static qint64 SentTime(std::string_view text)
    {
        const size_t at = text.find("t=");
        return at == std::string_view::npos ? 0 : std::atoll(std::string(text.substr(at + 2, 20)).c_str());
    }

    // --- what the clients say --------------------------------------------------

    std::string Seal(const QByteArray &wireText)
    {
        const KeySchedule &key = m_keys[m_nextKey++ % m_keys.size()];
        const QByteArray frame = FrameText(key.Seal(wireText));
        return frame.toStdString();
    }

    void Greet(Client &c)
    {
        // IRC: the end of the message of the day ends the greeting's burst of lines.
        c.WaitingFor = m_o.Protocol == Proto::Parlomex ? "RLogin" : "376";
        if (m_o.Protocol == Proto::Irc) {
            Queue(c, "NICK " + c.Name + "\r\nUSER " + c.Name + " 0 * :" + c.Name + "\r\n");
            return;
        }
        const QString version = QStringLiteral(PARLOMEX_VERSION);
        const QString name = QString::fromStdString(c.Name);
        Queue(c, Seal(BuildWireMessage(u"CLIENT_SHAKE_HAND", {QStringLiteral("$5041524C")})));
        Queue(c, Seal(BuildWireMessage(u"CLIENT_GETVER", {version})));
        Queue(c, Seal(BuildWireMessage(
                     u"Login", {name, QString::fromStdString(m_o.Password), QStringLiteral("BENCH"),
                                QStringLiteral("neWss"), QStringLiteral("For Logins"), {}, {}, {}, {}, {}, {}, {},
                                version})));
    }

    // Waits until every client in [from, to) has its answer; false after timeoutMs.
    bool AwaitAnswers(int from, int to, int timeoutMs)
    {
        const qint64 end = NowNs() + qint64(timeoutMs) * 1'000'000;
        auto pending = [&] {
            for (int i = from; i < to; ++i)
                if (!m_clients[size_t(i)].WaitingFor.empty())
                    return true;
            return false;
        };
        while (pending()) {
            if (NowNs() > end)
                return false;
            Poll(5);
        }
        return true;
    }

    // Connects and logs in every client, at most a window of them in progress at once.
    bool LogInAll(std::vector<double> &loginMs)
    {
        const int window = m_o.LoginWindow;
        int started = 0;
        m_answered = 0;
        const qint64 deadline = NowNs() + 120'000'000'000LL;
        while (m_answered < m_o.Clients) {
            while (started < m_o.Clients && started - m_answered < window)
                Open(m_clients[size_t(started++)]);
            Poll(5);
            if (NowNs() > deadline) {
                std::fprintf(stderr, "bench_loadgen: only %d of %d clients logged in\n", m_answered, m_o.Clients);
                return false;
            }
        }
        loginMs = m_answerMs;
        m_answerMs.clear();
        for (Client &c : m_clients)
            c.Ready = true;
        return true;
    }

    // --- relay -----------------------------------------------------------------

    void SendPrivate(Client &from, const Client &to, qint64 now)
    {
        // About the size of a short line typed in a conversation window.
        char html[96];
        std::snprintf(html, sizeof html, "<font color=\"#000080\">t=%lld hello there</font>", (long long)now);
        if (m_o.Protocol == Proto::Irc) {
            Queue(from, "PRIVMSG " + to.Name + " :" + html + "\r\n");
            return;
        }
        Queue(from, Seal(BuildWireMessage(u"PrivMsg", {QString::fromStdString(to.Name), QString::fromStdString(from.Name),
                                                         QString::fromLatin1(html), QStringLiteral("77")})));
    }

    int RelaySteps()
    {
        const int pairs = m_o.Clients / 2;
        Pump(300);
        for (Client &c : m_clients)
            c.Counting = true;
        int next = 0;
        auto send = [&](qint64 now) {
            // Senders take turns: 0 -> 1, 2 -> 3, ..., then 1 -> 0, 3 -> 2, ...
            const int pair = next % pairs;
            const bool second = (next / pairs) % 2 == 1;
            ++next;
            SendPrivate(m_clients[size_t(2 * pair + (second ? 1 : 0))], m_clients[size_t(2 * pair + (second ? 0 : 1))],
                        now);
        };
        for (double rate : m_o.Rates) {
            // A step that fails is tried once more before the ramp stops: on a machine
            // shared with other work, one stall of the core can spoil a 99th percentile.
            bool held = false;
            for (int attempt = 0; attempt < 2 && !held; ++attempt)
                held = Step(rate, attempt, send, 1, 0);
            if (!held)
                break;
        }
        return 0;
    }

    // One step at `rate` messages a second: each sent message is expected `others`
    // times at other clients and `echoes` times back at its sender.
    template <typename Send>
    bool Step(double rate, int attempt, Send &&sendOne, qint64 others, qint64 echoes)
    {
        m_delivered = 0;
        m_unexpected = 0;
        m_echoSampled = 0;
        m_latencyMs.clear();
        const double cpuStart = ServerCpuUs(m_o.ServerPid);
        const qint64 start = NowNs();
        const qint64 end = start + qint64(m_o.Seconds * 1e9);
        qint64 sent = 0;
        for (qint64 now = start; now < end; now = NowNs()) {
            const qint64 due = qint64(rate * double(now - start) / 1e9);
            // A burst is bounded so that reading keeps pace when the generator lags.
            for (int burst = 0; sent < due && burst < 2000; ++burst, ++sent)
                sendOne(now);
            Poll(sent < due ? 0 : 1);
        }
        const double target = rate * m_o.Seconds;
        const bool behind = double(sent) < 0.97 * target;
        // Drain: what was sent has up to two seconds to arrive.
        const qint64 expected = sent * (others + echoes);
        const qint64 drainEnd = NowNs() + 2'000'000'000LL;
        while (m_delivered < expected && NowNs() < drainEnd)
            Poll(2);
        const double cpuUs = ServerCpuUs(m_o.ServerPid) - cpuStart;
        const qint64 offered = sent * others;
        const qint64 delivered = std::max<qint64>(0, m_delivered - sent * echoes);
        const qint64 lost = std::max<qint64>(0, offered - delivered) + m_unexpected * m_o.Sample;
        const double p99 = Percentile(m_latencyMs, 0.99);
        const bool held = lost == 0 && p99 < 100 && !behind;
        std::printf("step rate=%.0f offered=%lld delivered=%lld lost=%lld p50_ms=%.2f p99_ms=%.2f cpu_us=%.2f "
                    "rss_kb=%ld held=%d generator_behind=%d unexpected=%lld attempt=%d messages=%lld echo=%lld "
                    "echo_sampled=%lld\n",
                    rate, (long long)offered, (long long)delivered, (long long)lost, Percentile(m_latencyMs, 0.5), p99,
                    cpuUs / double(std::max<qint64>(1, delivered)), ServerRssKb(m_o.ServerPid), held ? 1 : 0,
                    behind ? 1 : 0, (long long)m_unexpected, attempt + 1, (long long)sent, (long long)(sent * echoes),
                    (long long)m_echoSampled);
        std::fflush(stdout);
        // What arrives late is not counted in the next step; a server that fell behind
        // gets time to catch up before the retry.
        Pump(held ? 200 : 3000);
        return held;
    }

    // --- room ------------------------------------------------------------------

    void SendRoomLine(Client &from, qint64 now)
    {
        char html[96];
        std::snprintf(html, sizeof html, "<font color=\"#000080\">t=%lld hello room</font>", (long long)now);
        if (m_o.Protocol == Proto::Irc) {
            Queue(from, "PRIVMSG #" + m_o.Room + " :" + html + "\r\n");
            return;
        }
        Queue(from, Seal(BuildWireMessage(u"ChatMsg", {QString::fromStdString(m_o.Room),
                                                         QString::fromStdString(from.Name), QString::fromLatin1(html)})));
    }

    int RoomSteps()
    {
        const int members = m_o.Clients;
        const int senders = m_o.Senders == 0 ? members : std::min(m_o.Senders, members);
        const QString room = QString::fromStdString(m_o.Room);
        // Members join a hundred at a time: each arrival is told to everyone present.
        for (int i = 0; i < members; ++i) {
            Client &c = m_clients[size_t(i)];
            c.StartedNs = NowNs();
            if (m_o.Protocol == Proto::Parlomex) {
                c.WaitingFor = "RJoinRoom";
                Queue(c, Seal(BuildWireMessage(u"JoinCatRoom", {QString::fromStdString(c.Name),
                                                                QString::fromStdString(m_o.SubcategoryId), room, {},
                                                                QStringLiteral("0"), {}})));
            } else {
                c.WaitingFor = "366";
                Queue(c, "JOIN #" + m_o.Room + "\r\n");
            }
            if (i % 100 == 99 && !AwaitAnswers(0, i + 1, 60000))
                Fail("members did not join the room");
        }
        if (!AwaitAnswers(0, members, 60000))
            Fail("members did not join the room");
        // What the arrivals sent each other (lists, notices) is read before counting.
        Pump(1000);
        m_answerMs.clear();
        for (Client &c : m_clients)
            c.Counting = true;
        const qint64 echoes = m_o.Protocol == Proto::Parlomex ? 1 : 0;
        int next = 0;
        auto send = [&](qint64 now) { SendRoomLine(m_clients[size_t(next++ % senders)], now); };
        for (double rate : m_o.Rates)
            Step(rate, 0, send, members - 1, echoes);
        return 0;
    }

    // --- presence --------------------------------------------------------------

    int PresenceRounds()
    {
        const int watchers = m_o.Clients - 1;
        Client &star = m_clients[size_t(watchers)];
        const QString starName = QString::fromStdString(star.Name);
        // Each watcher lists the star (Parlomex) or joins its channel (IRC); the answer
        // to a version request, or the end of the channel's names, marks it done.
        for (int i = 0; i <= watchers; ++i) {
            Client &c = m_clients[size_t(i)];
            c.StartedNs = NowNs();
            if (m_o.Protocol == Proto::Parlomex) {
                if (i == watchers)
                    continue;
                c.WaitingFor = "R_CLIENT_GETVER";
                Queue(c, Seal(BuildWireMessage(u"AddCList", {QString::fromStdString(c.Name), starName}) +
                              BuildWireMessage(u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)})));
            } else {
                c.WaitingFor = "366";
                Queue(c, "JOIN #bench\r\n");
            }
            if (i % 100 == 99 && !AwaitAnswers(0, i + 1, 60000))
                Fail("watchers were not set up");
        }
        if (!AwaitAnswers(0, watchers + 1, 60000))
            Fail("watchers were not set up");
        Pump(500);
        m_answerMs.clear();
        for (int i = 0; i < watchers; ++i)
            m_clients[size_t(i)].Counting = true;

        m_delivered = 0;
        m_unexpected = 0;
        m_latencyMs.clear();
        const double cpuStart = ServerCpuUs(m_o.ServerPid);
        qint64 offered = 0;
        for (int round = 0; round < m_o.Rounds; ++round) {
            const bool odd = round % 2 == 0;
            m_triggerNs = NowNs();
            if (m_o.Protocol == Proto::Parlomex)
                Queue(star, Seal(BuildWireMessage(u"SET_STATUS", {starName, odd ? QStringLiteral("AWAY")
                                                                                : QStringLiteral("ONLINE")})));
            else
                Queue(star, "NICK " + star.Name + (odd ? "_" : "") + "\r\n");
            offered += watchers;
            const qint64 end = NowNs() + 2'000'000'000LL;
            while (m_delivered < offered && NowNs() < end)
                Poll(2);
            Pump(20);
        }
        const double cpuUs = ServerCpuUs(m_o.ServerPid) - cpuStart;
        const qint64 lost = std::max<qint64>(0, offered - m_delivered) + m_unexpected * m_o.Sample;
        std::printf("step rounds=%d offered=%lld delivered=%lld lost=%lld p50_ms=%.2f p99_ms=%.2f cpu_us=%.2f "
                    "rss_kb=%ld held=%d unexpected=%lld\n",
                    m_o.Rounds, (long long)offered, (long long)m_delivered, (long long)lost,
                    Percentile(m_latencyMs, 0.5), Percentile(m_latencyMs, 0.99),
                    cpuUs / double(std::max<qint64>(1, m_delivered)), ServerRssKb(m_o.ServerPid), lost == 0 ? 1 : 0,
                    (long long)m_unexpected);
        return 0;
    }

    Options m_o;
    int m_epoll = -1;
    std::vector<Client> m_clients;
    std::vector<int> m_dirty;
    std::vector<KeySchedule> m_keys;
    size_t m_nextKey = 0;
    int m_answered = 0;
    std::vector<double> m_answerMs;
    std::vector<double> m_latencyMs;
    qint64 m_delivered = 0;
    qint64 m_seen = 0;
    qint64 m_unexpected = 0;
    qint64 m_triggerNs = 0;
    qint64 m_echoSampled = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = ParseOptions(argc, argv);
    if (options.ScheduleCost) {
        std::printf("schedule_ns=%.0f\n", ScheduleCostNs());
        return 0;
    }
    RaiseOpenFileLimit();
    Generator generator(options);
    return generator.Run();
}
