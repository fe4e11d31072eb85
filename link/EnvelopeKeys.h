#pragma once

#include "WireCodec.h"

#include <QByteArray>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Sealing and opening for a peer that handles many links (the server), where a
// Blowfish key schedule per envelope would cost more than everything else a message
// takes. The one-shot functions of WireCodec.h stay what the client uses.

struct BlowfishSchedule;

// One envelope key with its schedule made once, to seal any number of envelopes.
class KeySchedule
{
public:
    explicit KeySchedule(const EnvelopeKey &key);
    ~KeySchedule();
    KeySchedule(KeySchedule &&) noexcept;
    KeySchedule &operator=(KeySchedule &&) noexcept;

    const EnvelopeKey &Key() const { return m_key; }
    // The same bytes as SealEnvelope(text, Key()).
    QByteArray Seal(const QByteArray &text) const;

private:
    EnvelopeKey m_key;
    std::unique_ptr<BlowfishSchedule> m_schedule;
};

// The key a server seals with. The key travels in every envelope, so a key per envelope
// would buy no secrecy, only a schedule per message; this one is drawn from the system
// generator and drawn anew once a second has passed since. Safe to use from several
// threads at once: the lock is held only to look at the key, never while sealing.
class SealingKey
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    static constexpr std::chrono::seconds kLifetime{1};

    // now: where the time comes from (tests move it by hand).
    explicit SealingKey(Now now = &Clock::now);

    // The envelope of text, and FrameText of it (empty when too long for one frame).
    QByteArray Seal(const QByteArray &text);
    QByteArray SealRequest(const QByteArray &text);
    // The key that sealing now would use.
    EnvelopeKey CurrentKey();

    // The process's one sealing key.
    static SealingKey &Shared();

private:
    std::shared_ptr<const KeySchedule> Current();

    Now m_now;
    std::mutex m_mutex;
    std::shared_ptr<const KeySchedule> m_current;
    Clock::time_point m_drawnAt;
};

// Opens envelopes keeping the schedules of the keys it met. A peer that reuses its key
// costs no schedule once it is kept (from its second envelope on); one that draws a fresh key per envelope costs one per envelope and
// pushes nothing out: a key met for the first time is only noted, and its schedule is
// kept (in place of the least recently used) when it comes again while still noted.
// The schedule depends on the key digits alone, so they are what it is found by. Not
// safe to share between threads: one per thread.
class OpeningCache
{
public:
    OpeningCache();
    ~OpeningCache();
    OpeningCache(const OpeningCache &) = delete;
    OpeningCache &operator=(const OpeningCache &) = delete;

    // As OpenEnvelopes and OpenFrameBody of WireCodec.h, with the same results.
    std::optional<QByteArray> OpenEnvelopes(const QByteArray &body);
    std::optional<QByteArray> OpenFrameBody(const QByteArray &body);

    // Schedules made so far: one for each envelope whose key was not kept.
    qint64 SchedulesMade() const { return m_made; }

    // The calling thread's cache.
    static OpeningCache &ThisThread();

private:
    struct Slot
    {
        quint64 KeyValue = 0; // 0: empty (no envelope opens with key 0)
        quint64 LastUse = 0;
        std::unique_ptr<BlowfishSchedule> Schedule;
    };
    static constexpr int kKept = 16;
    static constexpr int kNoted = 64;

    const BlowfishSchedule &ScheduleFor(quint64 keyValue);
    bool Noted(quint64 keyValue) const;

    std::array<Slot, kKept> m_kept;
    std::unique_ptr<BlowfishSchedule> m_once; // the schedule of a key met once
    std::array<quint64, kNoted> m_noted{};    // keys met once lately, a ring
    int m_nextNote = 0;
    quint64 m_uses = 0;
    qint64 m_made = 0;
};
