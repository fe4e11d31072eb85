#pragma once

#include <QtGlobal>

// A token bucket: Burst requests at once, refilled at PerSecond.
class RequestRateLimiter
{
public:
    RequestRateLimiter(double perSecond, double burst)
        : m_perSecond(perSecond), m_burst(burst), m_tokens(burst)
    {
    }

    // Takes count tokens; false, taking none, when the bucket holds fewer.
    bool Take(qint64 nowMs, double count = 1.0)
    {
        if (m_lastMs >= 0)
            m_tokens = qMin(m_burst, m_tokens + double(nowMs - m_lastMs) * m_perSecond / 1000.0);
        m_lastMs = nowMs;
        if (m_tokens < count)
            return false;
        m_tokens -= count;
        return true;
    }

    // Gives back count tokens taken for something paid elsewhere.
    void Give(double count) { m_tokens = qMin(m_burst, m_tokens + count); }

    // Whether the bucket would be full at nowMs: it is then no different from a new one
    // and may be forgotten.
    bool Full(qint64 nowMs) const
    {
        return m_lastMs < 0 || m_tokens + double(nowMs - m_lastMs) * m_perSecond / 1000.0 >= m_burst;
    }

private:
    double m_perSecond;
    double m_burst;
    double m_tokens;
    qint64 m_lastMs = -1;
};
