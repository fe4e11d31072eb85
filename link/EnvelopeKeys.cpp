/*
 * KeySchedule pairs an envelope key with its schedule, which is made once in the constructor.
 * SealingKey hands out a shared KeySchedule under its mutex and replaces it after kLifetime;
 * callers seal with their own copy of the pointer, outside the lock. OpeningCache serves schedules
 * to OpenEnvelopesWith from 16 kept slots, a 64-entry ring of keys met once, and one reused
 * schedule for keys that are not kept.
 */
#include "EnvelopeKeys.h"

#include "EnvelopeCipher.h"

#include <algorithm>

KeySchedule::KeySchedule(const EnvelopeKey &key)
    : m_key(key), m_schedule(std::make_unique<BlowfishSchedule>(EnvelopeKeyValue(key)))
{
}

KeySchedule::~KeySchedule() = default;
KeySchedule::KeySchedule(KeySchedule &&) noexcept = default;
KeySchedule &KeySchedule::operator=(KeySchedule &&) noexcept = default;

QByteArray KeySchedule::Seal(const QByteArray &text) const
{
    return SealWithSchedule(text, m_key, *m_schedule);
}

SealingKey::SealingKey(Now now) : m_now(std::move(now)) {}

std::shared_ptr<const KeySchedule> SealingKey::Current()
{
    const Clock::time_point now = m_now();
    const std::lock_guard lock(m_mutex);
    // A key is drawn on first use and again whenever kLifetime or more has passed since the last
    // draw.
    if (!m_current || now - m_drawnAt >= kLifetime) {
        m_current = std::make_shared<const KeySchedule>(EnvelopeKey::Draw());
        m_drawnAt = now;
    }
    // The returned copy keeps the schedule alive for a thread still sealing with it after another
    // thread has drawn a new key.
    return m_current;
}

QByteArray SealingKey::Seal(const QByteArray &text)
{
    return Current()->Seal(text);
}

QByteArray SealingKey::SealRequest(const QByteArray &text)
{
    return FrameText(Seal(text));
}

EnvelopeKey SealingKey::CurrentKey()
{
    return Current()->Key();
}

SealingKey &SealingKey::Shared()
{
    static SealingKey key;
    return key;
}

OpeningCache::OpeningCache() = default;
OpeningCache::~OpeningCache() = default;

bool OpeningCache::Noted(quint64 keyValue) const
{
    return std::find(m_noted.begin(), m_noted.end(), keyValue) != m_noted.end();
}

const BlowfishSchedule &OpeningCache::ScheduleFor(quint64 keyValue)
{
    // m_uses acts as a use clock. Each lookup takes the next tick, and the smallest LastUse marks
    // the least recently used slot, so empty slots (LastUse 0) are filled first.
    ++m_uses;
    for (Slot &slot : m_kept) {
        if (slot.KeyValue == keyValue) {
            slot.LastUse = m_uses;
            return *slot.Schedule;
        }
    }
    ++m_made;
    if (Noted(keyValue)) {
        // Met again: kept, in place of the least recently used.
        Slot &oldest = *std::min_element(m_kept.begin(), m_kept.end(),
                                         [](const Slot &a, const Slot &b) { return a.LastUse < b.LastUse; });
        if (oldest.Schedule)
            oldest.Schedule->Set(keyValue);
        else
            oldest.Schedule = std::make_unique<BlowfishSchedule>(keyValue);
        oldest.KeyValue = keyValue;
        oldest.LastUse = m_uses;
        return *oldest.Schedule;
    }
    // A first meeting overwrites the oldest of the 64 noted keys and reuses the one-off schedule,
    // so the returned reference holds only until the next lookup of a key that is not kept.
    m_noted[m_nextNote] = keyValue;
    m_nextNote = (m_nextNote + 1) % kNoted;
    if (m_once)
        m_once->Set(keyValue);
    else
        m_once = std::make_unique<BlowfishSchedule>(keyValue);
    return *m_once;
}

std::optional<QByteArray> OpeningCache::OpenEnvelopes(const QByteArray &body)
{
    return OpenEnvelopesWith(body, [this](quint64 keyValue) -> const BlowfishSchedule & {
        return ScheduleFor(keyValue);
    });
}

std::optional<QByteArray> OpeningCache::OpenFrameBody(const QByteArray &body)
{
    // Bodies of 3 bytes or fewer are returned as they are, unopened.
    if (body.size() <= 3)
        return body;
    return OpenEnvelopes(body);
}

OpeningCache &OpeningCache::ThisThread()
{
    thread_local OpeningCache cache;
    return cache;
}
