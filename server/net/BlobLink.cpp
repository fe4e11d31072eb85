/*
 * Runs one media connection on its I/O thread. Start shakes TLS hands under a timer when needed;
 * reads are then cut into length-prefixed blobs by Consume and passed on by EndTurn, and reading
 * stops until the owner calls Resume. Output frames queue in m_output under a byte bound;
 * WriteMore gathers them into one write, and Wrote pops what the system took, keeping an offset
 * into a partly written head frame. Finish is the single exit, and handlers hold shared_from_this
 * so the link outlives them.
 */
#include "BlobLink.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// A plain socket is read in 64 KiB chunks, at most four per readiness event, so one busy peer
// cannot hold the thread long.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kReadsPerTurn = 4;
constexpr std::size_t kGather = 64;

struct Gathered
{
    std::array<asio::const_buffer, kGather> Buffers;
    std::size_t Count = 0;

    const asio::const_buffer *begin() const { return Buffers.data(); }
    const asio::const_buffer *end() const { return Buffers.data() + Count; }
};

} // namespace

BlobLink::BlobLink(NetStream stream, Limits limits, Blobs onBlobs, Closed onClosed)
    : m_stream(std::move(stream)), m_handshakeTimer(m_stream.Executor()), m_limits(limits), m_onBlobs(std::move(onBlobs)), m_onClosed(std::move(onClosed))
{
}

QByteArray BlobLink::Frame(const QByteArray &blob)
{
    // Example: a 5-byte blob gives 9 bytes, 05 00 00 00 followed by the blob.
    QByteArray frame(4 + blob.size(), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(blob.size()), frame.data());
    std::copy(blob.cbegin(), blob.cend(), frame.begin() + 4);
    return frame;
}

void BlobLink::Start()
{
    asio::error_code ignored;
    m_stream.Lowest().set_option(asio::ip::tcp::no_delay(true), ignored);
    // Plain sockets are non-blocking and read synchronously after a readiness wait, so Readable
    // can drain several chunks without one handler per read.
    if (!m_stream.IsTls()) {
        m_stream.Lowest().non_blocking(true, ignored);
        WaitForInput();
        return;
    }
    m_tlsChunk = std::make_unique<std::array<char, 16 * 1024>>();
    m_handshakeTimer.expires_after(std::chrono::seconds(m_limits.TlsHandshakeSeconds));
    // Fires only if the handshake has not cancelled it; Finish then closes the stream, and the
    // late handshake handler returns on m_finished.
    m_handshakeTimer.async_wait([self = shared_from_this()](const asio::error_code &error) {
        if (!error)
            self->Finish(QStringLiteral("refused: no TLS handshake in time"));
    });
    m_stream.AsyncHandshake([self = shared_from_this()](const asio::error_code &error) {
        self->m_handshakeTimer.cancel();
        if (self->m_finished)
            return;
        if (error) {
            self->Finish(QStringLiteral("refused: TLS handshake failed (%1)").arg(QString::fromStdString(error.message())));
            return;
        }
        self->WaitForInput();
    });
}

void BlobLink::Resume()
{
    m_awaitingOwner = false;
    WaitForInput();
}

void BlobLink::WaitForInput()
{
    // At most one read or wait is pending, and none while the owner still holds the last batch.
    if (m_finished || m_waiting || m_awaitingOwner)
        return;
    m_waiting = true;
    if (m_stream.IsTls()) {
        m_stream.AsyncReadSome(asio::buffer(*m_tlsChunk),
                               [self = shared_from_this()](const asio::error_code &error, std::size_t read) {
                                   self->TlsReadable(error, read);
                               });
        return;
    }
    m_stream.Lowest().async_wait(asio::ip::tcp::socket::wait_read,
                                 [self = shared_from_this()](const asio::error_code &error) { self->Readable(error); });
}

void BlobLink::TlsReadable(const asio::error_code &error, std::size_t read)
{
    m_waiting = false;
    if (m_finished)
        return;
    std::vector<QByteArray> blobs;
    QString cut;
    if (!error)
        Consume(m_tlsChunk->data(), read, blobs, cut);
    EndTurn(std::move(blobs), cut, bool(error));
}

bool BlobLink::Consume(const char *data, std::size_t size, std::vector<QByteArray> &blobs, QString &cut)
{
    m_partial.append(data, qsizetype(size));
    qsizetype at = 0;
    while (m_partial.size() - at >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(m_partial.constData() + at);
        // The blobs completed earlier in the same read are still delivered by EndTurn before the
        // link is cut.
        if (length == 0 || qint64(length) > m_limits.MaxBlobBytes) {
            cut = QStringLiteral("refused: a blob of %1 bytes").arg(length);
            break;
        }
        // An incomplete frame stays in m_partial. Example: a header of 10 with 6 payload bytes
        // present takes nothing and keeps all 10 bytes.
        if (m_partial.size() - at - 4 < qsizetype(length))
            break;
        blobs.push_back(m_partial.mid(at + 4, qsizetype(length)));
        at += 4 + qsizetype(length);
    }
    m_partial.remove(0, at);
    return cut.isEmpty();
}

void BlobLink::EndTurn(std::vector<QByteArray> blobs, const QString &cut, bool peerGone)
{
    if (!blobs.empty()) {
        // Set before the call, so a Resume made from inside OnBlobs clears it and reading
        // continues.
        m_awaitingOwner = true;
        m_onBlobs(std::move(blobs));
    }
    if (!cut.isEmpty() || peerGone) {
        Finish(cut);
        return;
    }
    WaitForInput();
}

void BlobLink::Readable(const asio::error_code &error)
{
    m_waiting = false;
    if (m_finished)
        return;
    if (error) {
        Finish(QString());
        return;
    }
    thread_local std::array<char, kReadChunk> chunk;
    std::vector<QByteArray> blobs;
    QString cut;
    bool peerGone = false;
    for (int turn = 0; turn < kReadsPerTurn && cut.isEmpty(); ++turn) {
        asio::error_code readError;
        const std::size_t read = m_stream.Lowest().read_some(asio::buffer(chunk), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again)
            break;
        if (readError) {
            peerGone = true;
            break;
        }
        // A read shorter than the chunk means the socket is drained for now.
        if (!Consume(chunk.data(), read, blobs, cut) || read < chunk.size())
            break;
    }
    EndTurn(std::move(blobs), cut, peerGone);
}

void BlobLink::ReplaceUnsent(quint64 source)
{
    // Frames handed to the write under way, and a frame partly written, must stay.
    const std::size_t kept = std::max<std::size_t>(m_inFlight, m_headOffset > 0 ? 1 : 0);
    for (auto it = m_output.begin() + std::ptrdiff_t(std::min(kept, m_output.size())); it != m_output.end();) {
        if (it->Source != source) {
            ++it;
            continue;
        }
        m_unsent -= it->Frame.size();
        ++m_dropped;
        it = m_output.erase(it);
    }
}

bool BlobLink::Enqueue(const QByteArray &frame, quint64 source)
{
    if (m_finished || frame.isEmpty())
        return true;
    if (m_limits.NewestPerSource)
        ReplaceUnsent(source);
    // Example: with a bound of 65536, 60000 unsent and an 8000-byte frame, the total is 68000, so
    // the frame is dropped and counted and the queue is unchanged.
    if (m_unsent + frame.size() > m_limits.MaxOutputBytes) {
        ++m_dropped;
        return false;
    }
    m_unsent += frame.size();
    m_output.push_back({frame, source});
    if (!m_writing)
        WriteMore();
    return true;
}

void BlobLink::WriteMore()
{
    Gathered gathered;
    for (const Pending &pending : m_output) {
        if (gathered.Count == kGather)
            break;
        const QByteArray &frame = pending.Frame;
        // Only the head frame can be partly written, so only its buffer starts past the bytes
        // already sent.
        const qsizetype skip = gathered.Count == 0 ? m_headOffset : 0;
        gathered.Buffers[gathered.Count++] = asio::buffer(frame.constData() + skip, std::size_t(frame.size() - skip));
    }
    m_inFlight = gathered.Count;
    m_writing = true;
    m_stream.AsyncWriteSome(gathered, [self = shared_from_this()](const asio::error_code &error,
                                                                     std::size_t bytes) { self->Wrote(error, bytes); });
}

void BlobLink::Wrote(const asio::error_code &error, std::size_t bytes)
{
    m_writing = false;
    m_inFlight = 0;
    if (m_finished)
        return;
    if (error) {
        Finish(QString());
        return;
    }
    m_unsent -= qint64(bytes);
    qsizetype left = qsizetype(bytes);
    // Example: a head of 100 bytes at offset 0, a next frame of 100 and 150 bytes written: the
    // head is popped and the offset becomes 50.
    while (left > 0) {
        const qsizetype headLeft = m_output.front().Frame.size() - m_headOffset;
        if (left < headLeft) {
            m_headOffset += left;
            break;
        }
        left -= headLeft;
        m_output.pop_front();
        m_headOffset = 0;
    }
    if (!m_output.empty())
        WriteMore();
}

void BlobLink::Close()
{
    Finish(QString());
}

void BlobLink::Finish(const QString &reason)
{
    if (m_finished)
        return;
    // Set first, so handlers that complete after the close return at once.
    m_finished = true;
    m_handshakeTimer.cancel();
    m_stream.Close();
    m_output.clear();
    m_partial = QByteArray();
    m_unsent = 0;
    if (m_onClosed)
        m_onClosed(reason);
}
