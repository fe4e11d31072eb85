// Opening and cutting whatever a server might send, and sealing whatever a client
// might say: every sealed text must open to itself.
#include "WireCodec.h"
#include "WireMessage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    if (std::optional<QByteArray> opened = OpenEnvelopes(input)) {
        WireMessage message;
        int messages = 0;
        while (NextWireMessage(*opened, message)) {
            if (message.FieldCount > WireMessage::kMaxFields)
                std::abort();
            ++messages;
        }
        if (!opened->isEmpty())
            std::abort();
        (void)messages;
    }

    // The input's first bytes choose the key; the rest is the text.
    if (size >= 3) {
        EnvelopeKey key;
        key.Shift = data[0] % 72 + 4;
        key.KeyDigits = QByteArray::number(quint64(data[1]) * 7919u + data[2] + 1).rightJustified(16, '0');
        const QByteArray text = input.mid(3);
        const std::optional<QByteArray> roundTrip = OpenEnvelopes(SealEnvelope(text, key));
        if (!roundTrip || *roundTrip != text)
            std::abort();
    }
    return 0;
}
