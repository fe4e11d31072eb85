#pragma once

#include <QByteArray>

#include <functional>

// Cuts the byte stream of the server link into frame bodies.
//
// A frame is a marker byte (never checked), seven decimal digits giving the body
// length, then the body. A header whose digits are not all digits, or are all zeros,
// throws away the rest of the chunk it came in; the stream recovers only if a later
// chunk begins with a header.
class FrameAssembler
{
public:
    // Called with each complete body, in order. Returning false stops the chunk being
    // consumed (the owner reset the link from inside the call).
    using Deliver = std::function<bool(const QByteArray &body)>;

    void Feed(const QByteArray &chunk, const Deliver &deliver);
    void Reset();

    // A peer that is not trusted (the server's side) bounds what one frame may hold: a
    // header announcing more than maxBody bytes stops the chunk and sets Exceeded, and
    // nothing more is consumed until Reset. 0, the default, leaves the seven digits as
    // the only bound.
    void SetMaxBody(qsizetype maxBody) { m_maxBody = maxBody; }
    bool Exceeded() const { return m_exceeded; }

    bool IsIdle() const { return m_header.isEmpty() && m_expected == 0 && m_body.isEmpty(); }

private:
    static constexpr qsizetype kHeaderLength = 8;

    QByteArray m_header;
    qsizetype m_expected = 0;
    QByteArray m_body;
    qsizetype m_maxBody = 0;
    bool m_exceeded = false;
};
