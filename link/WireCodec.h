#pragma once

#include <QByteArray>

#include <optional>

// The envelope in which wire text travels, and the frame around it.
//
// Envelope: two shift bytes, sixteen key digits and eight length digits disguised by
// the shift and their position, then the text enciphered with Blowfish (ECB, halves
// read little-endian) under the 64-bit key the digits spell, padded with n bytes of n.

// Largest body a frame can announce with its seven length digits.
inline constexpr qsizetype kMaxFrameBody = 9'999'999;

// The shift and key digits of one envelope.
struct EnvelopeKey
{
    int Shift = 4;        // 4 to 75
    QByteArray KeyDigits; // 16 decimal digits, not all zero

    // Fresh, uniformly drawn from the system's secure generator.
    static EnvelopeKey Draw();
};

// Seals text under a freshly drawn key.
QByteArray SealEnvelope(const QByteArray &text);
// Seals text under the given key (tests and known answers).
QByteArray SealEnvelope(const QByteArray &text, const EnvelopeKey &key);

// 0xB1, the length as seven digits, then text. Empty when text is too long to frame.
QByteArray FrameText(const QByteArray &text);

// FrameText(SealEnvelope(text)): what every request is written as. Empty when the
// sealed text would be too long for one frame.
QByteArray SealRequest(const QByteArray &text);

// Opens every envelope of a frame body and joins their texts. An envelope that fails a
// check ends the opening and keeps what came before it; an envelope whose padding is
// damaged yields no text and opening goes on with the next. Returns nothing when the
// key digits of an envelope are not digits: the whole body must then be abandoned.
std::optional<QByteArray> OpenEnvelopes(const QByteArray &body);

// The wire text of one received frame body: a body longer than 3 bytes is opened as
// envelopes, a shorter one is wire text as it stands. Nothing when the body must be
// abandoned (see OpenEnvelopes).
std::optional<QByteArray> OpenFrameBody(const QByteArray &body);

// How many envelopes OpenFrameBody would decipher in body, read from their headers
// alone (nothing is deciphered): what opening the body will cost, known before it is
// spent, for a peer that is not trusted.
int CountEnvelopes(const QByteArray &body);
