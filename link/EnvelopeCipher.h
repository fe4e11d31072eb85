#pragma once

// The envelope's cipher work, shared by the one-shot functions of WireCodec.h and the
// key objects of EnvelopeKeys.h: what differs between them is only where the Blowfish
// schedule comes from. Not for use outside link/.

#include "WireCodec.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>

// The expanded Blowfish key for one key value: 4 KiB, and about as costly to make as
// enciphering 4 KiB, so it is worth keeping when the same key comes again.
struct BlowfishSchedule
{
    explicit BlowfishSchedule(quint64 keyValue) { Set(keyValue); }
    void Set(quint64 keyValue);
    BF_KEY Key;
};

// value as exactly count decimal digits (the lower ones when it has more).
void WriteDecimalDigits(char *out, quint64 value, qsizetype count);

// The 64-bit key value the 16 key digits spell.
quint64 EnvelopeKeyValue(const EnvelopeKey &key);

// The envelope of text under key, enciphered with schedule (made from that key).
QByteArray SealWithSchedule(const QByteArray &text, const EnvelopeKey &key, const BlowfishSchedule &schedule);

// OpenEnvelopes, taking each envelope's schedule from scheduleFor(key value).
using ScheduleLookup = std::function<const BlowfishSchedule &(quint64 keyValue)>;
std::optional<QByteArray> OpenEnvelopesWith(const QByteArray &body, const ScheduleLookup &scheduleFor);
