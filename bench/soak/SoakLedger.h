#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

// What the soak's members sent and received, and the check of one against the other at
// the end of a run. Every message carries its sender and the sender's own sequence
// number; times are one monotonic clock's nanoseconds (all members live in one process).
//
// Private messages: each accepted one (no refusal came back) is expected exactly once
// at its recipient. In a run with a crash, only acknowledged ones are: delivered, or
// answered OfflineMsg (the server answers that once the message is stored).
//
// Room chat: a member's stay in a room is bracketed by what it sent and what the server
// answered on its own link, which the server writes in the order it handled things:
//   JoinSent   its join request left;
//   Begin      its RJoinRoom arrived (the server put it in the room before answering);
//   End        its ExitRoom (or its logout's version request) left, or its link fell;
//   Closed     the answer to a version request sent after the ExitRoom arrived: the
//              server had handled the leave, so nothing of the room may follow.
// A line is expected in a stay when its sender sent it after Begin and had its own copy
// back before End: the server then handled the join, the line and the leave in that
// order. A line whose own copy came back before JoinSent, or that was sent after Closed,
// is outside the stay, and its arrival there is a stray (a fault). Every other line of
// the room in between is ambiguous: it may arrive or not, and is counted apart. Whatever
// arrives from one sender in one stay must arrive once each and in the order sent.
// A stay cut by a crash expects a line only when the member received a later one (one
// sent after the line's own copy came back): the server writes a link's frames in
// order, so the earlier one was written too; the rest died with the server.

// Voice blobs: the server drops blobs for a listener that does not keep up, so a
// listener's blobs are checked for duplicates and order only, and counted.

using Ns = std::int64_t;

struct PrivateSent
{
    int From = 0;
    int To = 0;
    int Seq = 0;
    Ns SentAt = 0;
    bool Refused = false;
    bool StoredAck = false; // OfflineMsg came back
    bool Arrived = false;
};

struct ChatSent
{
    int From = 0;
    int Room = 0;
    int Seq = 0;
    Ns SentAt = 0;
    Ns EchoAt = 0; // the sender's own copy arrived
    bool SenderStayEndedByCrash = false;
    bool SenderLoggedOut = false; // the sender's stay ended by its logout
    Ns SenderStayEnd = 0;         // when, for a line whose own copy had not come back

    // The server handled the line, if at all, before this (0: not known).
    Ns HandledBy() const { return EchoAt != 0 ? EchoAt : SenderStayEndedByCrash ? SenderStayEnd : 0; }
};

struct Stay
{
    int Member = 0;
    int Room = 0;
    Ns JoinSent = 0;
    Ns Begin = 0;
    Ns End = 0;    // 0 while it lasts
    Ns Closed = 0; // 0 until the server's answer after the leave arrived
    bool EndedByCrash = false;
    bool EndedByLogout = false;
    // What arrived: sender -> sequence numbers in arrival order.
    QHash<int, std::vector<int>> Received;
    std::vector<std::int64_t> ArrivedAfterEnd; // (from, seq) of lines that came between End and Closed
};

struct Figures
{
    std::int64_t Sent = 0;
    std::int64_t Expected = 0;
    std::int64_t Delivered = 0;
    std::int64_t Lost = 0;
    std::int64_t Duplicated = 0;
    std::int64_t OutOfOrder = 0;
    std::int64_t Refused = 0;
    std::int64_t Unacknowledged = 0; // crash runs: neither delivered nor acknowledged
    std::int64_t LostAtLogout = 0;   // of Lost: the member (or the sender) was logging out
    std::int64_t Ambiguous = 0;      // room lines sent while a member's join or leave was under way
    std::int64_t AmbiguousArrived = 0;
    std::int64_t CutByCrash = 0;       // room lines the server may have had unwritten when it died
    std::int64_t Stray = 0;            // room lines that arrived in a stay they were outside of
    std::int64_t ArrivedAfterEnd = 0;  // room lines that arrived after the leave left, before its answer
    std::int64_t ExpectedAfterEnd = 0; // of those, expected ones
};

// One missing room line, for the run's report.
struct MissingLine
{
    const ChatSent *Line = nullptr;
    const Stay *In = nullptr; // nullptr: the sender's own copy never came back
};

class SoakLedger
{
public:
    explicit SoakLedger(int members) : m_privateIn(size_t(members)) {}

    // --- private -----------------------------------------------------------------
    int AddPrivate(int from, int to, int seq, Ns at)
    {
        m_private.push_back({from, to, seq, at, false, false, false});
        m_privateIndex.insert(Key(from, seq), int(m_private.size() - 1));
        return int(m_private.size() - 1);
    }
    PrivateSent *FindPrivate(int from, int seq)
    {
        const auto it = m_privateIndex.constFind(Key(from, seq));
        return it == m_privateIndex.cend() ? nullptr : &m_private[size_t(*it)];
    }
    void PrivateArrived(int to, int from, int seq)
    {
        m_privateIn[size_t(to)][from].push_back(seq);
        if (PrivateSent *p = FindPrivate(from, seq))
            p->Arrived = true;
    }

    // --- rooms -------------------------------------------------------------------
    int AddChat(int from, int room, int seq, Ns at)
    {
        m_chat.push_back({from, room, seq, at, 0, false, false});
        m_chatIndex.insert(Key(from, seq), int(m_chat.size() - 1));
        return int(m_chat.size() - 1);
    }
    ChatSent *FindChat(int from, int seq)
    {
        const auto it = m_chatIndex.constFind(Key(from, seq));
        return it == m_chatIndex.cend() ? nullptr : &m_chat[size_t(*it)];
    }
    int BeginStay(int member, int room, Ns joinSent, Ns at)
    {
        Stay stay;
        stay.Member = member;
        stay.Room = room;
        stay.JoinSent = joinSent;
        stay.Begin = at;
        m_stays.push_back(std::move(stay));
        return int(m_stays.size() - 1);
    }
    void ChatArrived(int stay, int from, int seq, Ns at)
    {
        Stay &s = m_stays[size_t(stay)];
        s.Received[from].push_back(seq);
        if (s.End != 0 && at > s.End)
            s.ArrivedAfterEnd.push_back(Key(from, seq));
    }
    Stay &StayAt(int index) { return m_stays[size_t(index)]; }

    // --- voice -------------------------------------------------------------------
    std::int64_t VoiceSent = 0;
    std::int64_t VoiceDelivered = 0;
    std::int64_t VoiceDuplicated = 0;
    std::int64_t VoiceOutOfOrder = 0;
    void VoiceArrived(int listenerLink, int from, int seq)
    {
        int &last = m_voiceLast[Key(listenerLink, from)];
        ++VoiceDelivered;
        if (seq == last)
            ++VoiceDuplicated;
        else if (seq < last)
            ++VoiceOutOfOrder;
        last = std::max(last, seq);
    }

    // Private messages. crashRun: only acknowledged ones are expected.
    // missing: filled with the lost ones.
    Figures CheckPrivate(bool crashRun, std::vector<const PrivateSent *> *missing = nullptr) const
    {
        Figures f;
        // Expected (from, seq) per recipient, in sending order.
        std::vector<QHash<int, std::vector<const PrivateSent *>>> expected(m_privateIn.size());
        for (const PrivateSent &p : m_private) {
            ++f.Sent;
            if (p.Refused) {
                ++f.Refused;
                continue;
            }
            expected[size_t(p.To)][p.From].push_back(&p);
        }
        for (size_t to = 0; to < m_privateIn.size(); ++to) {
            for (auto it = expected[to].cbegin(); it != expected[to].cend(); ++it) {
                const std::vector<int> none;
                const auto got = m_privateIn[to].constFind(it.key());
                const std::vector<int> &arrived = got == m_privateIn[to].cend() ? none : *got;
                Compare(it.value(), arrived, crashRun, f, missing);
            }
            // Arrivals from senders that had nothing expected: duplicates of nothing.
            for (auto it = m_privateIn[to].cbegin(); it != m_privateIn[to].cend(); ++it)
                if (!expected[to].contains(it.key()))
                    f.Duplicated += std::int64_t(it.value().size());
        }
        return f;
    }

    // Room chat; lines whose sender's own copy never came back while its stay ended
    // normally count as lost. missing: filled with the lost lines.
    Figures CheckChat(std::int64_t refusals, std::vector<MissingLine> *missing = nullptr) const
    {
        Figures f;
        f.Refused = refusals;
        // Per room, the lines in sending order.
        QHash<int, std::vector<const ChatSent *>> byRoom;
        for (const ChatSent &c : m_chat) {
            ++f.Sent;
            byRoom[c.Room].push_back(&c);
            if (c.EchoAt == 0 && !c.SenderStayEndedByCrash) {
                ++f.Lost;
                f.LostAtLogout += c.SenderLoggedOut ? 1 : 0;
                if (missing)
                    missing->push_back({&c, nullptr});
            }
        }
        for (auto &lines : byRoom)
            std::sort(lines.begin(), lines.end(),
                      [](const ChatSent *a, const ChatSent *b) { return a->SentAt < b->SentAt; });
        for (const Stay &s : m_stays)
            CheckStay(s, byRoom[s.Room], f, missing);
        return f;
    }

private:
    static constexpr Ns kLongestHandling = 120'000'000'000LL;
    enum class Place
    {
        Inside,
        Outside,
        Ambiguous
    };

    // Where the server handled line c, as far as what the member saw tells.
    static Place PlaceOf(const Stay &s, const ChatSent &c)
    {
        const bool afterJoin = c.SentAt > s.Begin;
        const bool beforeJoin = c.HandledBy() != 0 && c.HandledBy() < s.JoinSent;
        const bool beforeLeave = c.EchoAt != 0 && (s.End == 0 || c.EchoAt < s.End);
        // A fallen link has no answer to wait for: nothing can arrive after it.
        const Ns shut = s.EndedByCrash ? s.End : s.Closed;
        const bool afterLeave = shut != 0 && c.SentAt > shut;
        if (afterJoin && beforeLeave)
            return Place::Inside;
        if (beforeJoin || afterLeave)
            return Place::Outside;
        return Place::Ambiguous;
    }

    void CheckStay(const Stay &s, const std::vector<const ChatSent *> &lines, Figures &f,
                   std::vector<MissingLine> *missing) const
    {
        // What arrived, checked for duplicates and order, and placed.
        QHash<std::int64_t, int> arrived; // (from, seq) -> times
        Ns newestArrivedSent = 0;
        for (auto it = s.Received.cbegin(); it != s.Received.cend(); ++it) {
            const std::vector<int> &seen = it.value();
            for (size_t i = 1; i < seen.size(); ++i)
                if (seen[i] < seen[i - 1])
                    ++f.OutOfOrder;
            f.Delivered += std::int64_t(seen.size());
            for (int seq : seen) {
                if (++arrived[Key(it.key(), seq)] > 1) {
                    ++f.Duplicated;
                    continue;
                }
                const auto line = m_chatIndex.constFind(Key(it.key(), seq));
                if (line == m_chatIndex.cend()) {
                    ++f.Stray;
                    continue;
                }
                const ChatSent &c = m_chat[size_t(*line)];
                if (c.Room != s.Room || PlaceOf(s, c) == Place::Outside)
                    ++f.Stray;
                newestArrivedSent = std::max(newestArrivedSent, c.SentAt);
            }
        }
        // A line handled before JoinSent is outside; none takes minutes to be handled.
        const auto first = std::lower_bound(lines.begin(), lines.end(), s.JoinSent - kLongestHandling,
                                            [](const ChatSent *c, Ns at) { return c->SentAt < at; });
        const Ns last = s.EndedByCrash ? s.End : s.Closed;
        for (auto it = first; it != lines.end(); ++it) {
            const ChatSent &c = **it;
            if (last != 0 && c.SentAt > last)
                break;
            const Place place = PlaceOf(s, c);
            const bool came = arrived.contains(Key(c.From, c.Seq));
            if (place == Place::Ambiguous) {
                ++f.Ambiguous;
                f.AmbiguousArrived += came ? 1 : 0;
                continue;
            }
            if (place == Place::Outside)
                continue;
            if (s.EndedByCrash && !came && newestArrivedSent <= c.EchoAt) {
                ++f.CutByCrash;
                continue;
            }
            ++f.Expected;
            if (!came) {
                ++f.Lost;
                f.LostAtLogout += s.EndedByLogout ? 1 : 0;
                if (missing)
                    missing->push_back({&c, &s});
            }
        }
        f.ArrivedAfterEnd += std::int64_t(s.ArrivedAfterEnd.size());
        for (std::int64_t key : s.ArrivedAfterEnd) {
            const auto line = m_chatIndex.constFind(key);
            if (line != m_chatIndex.cend() && PlaceOf(s, m_chat[size_t(*line)]) == Place::Inside)
                ++f.ExpectedAfterEnd;
        }
    }

    static std::int64_t Key(int a, int b) { return (std::int64_t(a) << 32) | std::uint32_t(b); }

    // One sender's private messages to one recipient: what was expected, what arrived.
    static void Compare(const std::vector<const PrivateSent *> &sent, const std::vector<int> &arrived,
                        bool crashRun, Figures &f, std::vector<const PrivateSent *> *missing)
    {
        f.Delivered += std::int64_t(arrived.size());
        std::vector<int> sorted = arrived;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] == sorted[i - 1])
                ++f.Duplicated;
        for (size_t i = 1; i < arrived.size(); ++i)
            if (arrived[i] < arrived[i - 1])
                ++f.OutOfOrder;
        for (const PrivateSent *p : sent) {
            const bool came = std::binary_search(sorted.begin(), sorted.end(), p->Seq);
            if (crashRun && !came && !p->StoredAck) {
                ++f.Unacknowledged;
                continue;
            }
            ++f.Expected;
            if (!came) {
                ++f.Lost;
                if (missing)
                    missing->push_back(p);
            }
        }
    }

    std::vector<PrivateSent> m_private;
    QHash<std::int64_t, int> m_privateIndex;
    std::vector<QHash<int, std::vector<int>>> m_privateIn;
    std::vector<ChatSent> m_chat;
    QHash<std::int64_t, int> m_chatIndex;
    std::vector<Stay> m_stays;
    QHash<std::int64_t, int> m_voiceLast;
};
