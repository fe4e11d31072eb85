#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The control messages of a direct file connection: the byte 0xAE, the command word,
// then the byte 0xA9 before each field; every message ends with one more 0xA9, so its
// last field is empty. Fields are UTF-8, and UTF-8 can hold the two marker bytes (a
// Cyrillic capital Yu is D0 AE): inside a field each is written as four continuation
// bytes, a run that valid UTF-8 never holds, and the reader turns them back.
namespace FileControl {

inline constexpr char kMessageStart = char(0xAE);
inline constexpr char kFieldStart = char(0xA9);

// One message as it goes on the connection (fields escaped, trailing 0xA9).
QByteArray Build(QStringView command, const QStringList &fields = {});

QByteArray EscapeField(QStringView text);
QString UnescapeField(QByteArrayView bytes);

struct Message
{
    QString Command;
    QStringList Fields; // field 1 first; the trailing empty field included

    // Field n (1-based), empty when absent.
    QString Field(int n) const { return n >= 1 && n <= Fields.size() ? Fields.at(n - 1) : QString(); }
};

// Cuts control messages off a byte stream that arrives in pieces. A message is whole
// once the next 0xAE has arrived or, for the commands of the exchange, once its last
// field's 0xA9 has: a File message followed by nothing must not wait for more. Bytes
// before the first 0xAE are skipped.
class Reader
{
public:
    // At most this many bytes wait for a message to end; a peer that sends more is not
    // speaking the exchange.
    static constexpr qsizetype kMaxPending = 64 * 1024;

    void Feed(QByteArrayView bytes) { m_buffer.append(bytes.data(), bytes.size()); }
    // The next whole message, if one has arrived.
    std::optional<Message> Next();
    // The bytes after the last message taken (file bytes follow the File message).
    QByteArray TakeRest();
    bool Overfull() const { return m_buffer.size() > kMaxPending; }
    void Clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

} // namespace FileControl
