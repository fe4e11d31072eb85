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
// Room chat: a member's stay in a room runs from when its RJoinRoom arrived to when it
// sent ExitRoom or its logout's version request (or saw its link fall). A line is expected in a
// stay when its sender sent it after the stay began and had its own copy back before
// the stay ended: the server then handled the join before the line and the line before
// the leave. Lines at the edges may arrive or not; whatever arrives from one sender in
// one stay must arrive once each and in the order sent.
//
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
};

struct Stay
{
    int Member = 0;
    int Room = 0;
    Ns Begin = 0;
    Ns End = 0; // 0 while it lasts
    bool EndedByCrash = false;
    bool EndedByLogout = false;
    // What arrived: sender -> sequence numbers in arrival order.
    QHash<int, std::vector<int>> Received;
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
    int BeginStay(int member, int room, Ns at)
    {
        m_stays.push_back({member, room, at, 0, false, false, {}});
        return int(m_stays.size() - 1);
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
    Figures CheckPrivate(bool crashRun) const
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
                Compare(it.value(), arrived, crashRun, f);
            }
            // Arrivals from senders that had nothing expected: duplicates of nothing.
            for (auto it = m_privateIn[to].cbegin(); it != m_privateIn[to].cend(); ++it)
                if (!expected[to].contains(it.key()))
                    f.Duplicated += std::int64_t(it.value().size());
        }
        return f;
    }

    // Room chat; lines whose sender's own copy never came back while its stay ended
    // normally count as lost.
    Figures CheckChat(std::int64_t refusals) const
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
            }
        }
        for (auto &lines : byRoom)
            std::sort(lines.begin(), lines.end(),
                      [](const ChatSent *a, const ChatSent *b) { return a->SentAt < b->SentAt; });
        for (const Stay &s : m_stays) {
            const std::vector<const ChatSent *> &lines = byRoom[s.Room];
            const auto first = std::upper_bound(lines.begin(), lines.end(), s.Begin,
                                                [](Ns at, const ChatSent *c) { return at < c->SentAt; });
            QHash<int, std::vector<int>> expected;
            for (auto it = first; it != lines.end(); ++it) {
                const ChatSent *c = *it;
                if (s.End != 0 && c->SentAt >= s.End)
                    break;
                if (c->EchoAt != 0 && (s.End == 0 || c->EchoAt < s.End))
                    expected[c->From].push_back(c->Seq);
            }
            for (auto it = s.Received.cbegin(); it != s.Received.cend(); ++it) {
                // Order and duplicates over everything that arrived, edges included.
                std::vector<int> seen = it.value();
                for (size_t i = 1; i < seen.size(); ++i) {
                    if (seen[i] == seen[i - 1])
                        ++f.Duplicated;
                    else if (seen[i] < seen[i - 1])
                        ++f.OutOfOrder;
                }
                f.Delivered += std::int64_t(seen.size());
            }
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                f.Expected += std::int64_t(it.value().size());
                const auto got = s.Received.constFind(it.key());
                std::vector<int> arrived = got == s.Received.cend() ? std::vector<int>{} : *got;
                std::sort(arrived.begin(), arrived.end());
                for (int seq : it.value())
                    if (!std::binary_search(arrived.begin(), arrived.end(), seq)) {
                        ++f.Lost;
                        f.LostAtLogout += s.EndedByLogout ? 1 : 0;
                    }
            }
        }
        return f;
    }

private:
    static std::int64_t Key(int a, int b) { return (std::int64_t(a) << 32) | std::uint32_t(b); }

    // One sender's private messages to one recipient: what was expected, what arrived.
    static void Compare(const std::vector<const PrivateSent *> &sent, const std::vector<int> &arrived, bool crashRun,
                        Figures &f)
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
            if (!came)
                ++f.Lost;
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
