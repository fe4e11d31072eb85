#include "TextLink.h"

#include "LinkMailbox.h"
#include "ServerSettings.h"
#include "EnvelopeKeys.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <array>
#include <chrono>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Reads per turn: a fast sender gives way to the other connections of its thread.
constexpr int kReadsPerTurn = 4;
// Frames gathered into one write (well under IOV_MAX).
constexpr std::size_t kGather = 64;
constexpr qsizetype kKeptOutputSlots = 64;
// Written output is reported at least this often while a long queue drains, and
// whenever the queue empties.
constexpr qint64 kReportEveryBytes = 64 * 1024;
// The longest a closing link waits for its peer to take what is queued for it.
constexpr std::chrono::seconds kDrainLimit(5);

// A fixed array used as a buffer sequence of Count buffers.
struct Gathered
{
    std::array<asio::const_buffer, kGather> Buffers;
    std::size_t Count = 0;

    const asio::const_buffer *begin() const { return Buffers.data(); }
    const asio::const_buffer *end() const { return Buffers.data() + Count; }
};

} // namespace

TextLink::TextLink(NetStream stream, quint64 id, int thread, std::string address,
                   const ServerSettings &settings, LinkMailbox &mailbox,
                   std::function<void(const std::string &)> onClosed)
    : m_stream(std::move(stream)), m_timer(m_stream.Executor()), m_id(id), m_thread(thread),
      m_address(std::move(address)), m_settings(settings), m_mailbox(mailbox), m_onClosed(std::move(onClosed)),
      m_budget(settings.RequestsPerSecond, settings.RequestBurst),
      m_watchBudget(settings.WatchRequestsPerSecond, settings.WatchRequestsPerSecond)
{
    m_frames.SetMaxBody(settings.MaxFrameBytes);
}

qint64 TextLink::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TextLink::Start()
{
    asio::error_code ignored;
    m_stream.Lowest().set_option(asio::ip::tcp::no_delay(true), ignored);
    m_timer.expires_after(std::chrono::milliseconds(qint64(m_settings.HandshakeTimeoutSeconds * 1000)));
    m_timer.async_wait([self = shared_from_this()](const asio::error_code &error) {
        if (!error && !self->m_handshakeDone && self->m_state == State::Open)
            self->Finish(QStringLiteral("refused: no handshake in time"));
    });
    if (!m_stream.IsTls()) {
        m_stream.Lowest().non_blocking(true, ignored);
        WaitForInput();
        return;
    }
    // The TLS handshake is this link's alone, on its thread, within the same deadline.
    m_tlsChunk = std::make_unique<std::array<char, 16 * 1024>>();
    m_stream.AsyncHandshake([self = shared_from_this()](const asio::error_code &error) {
        if (self->m_state != State::Open)
            return;
        if (error) {
            self->Finish(QStringLiteral("refused: TLS handshake failed (%1)").arg(QString::fromStdString(error.message())));
            return;
        }
        self->WaitForInput();
    });
}

void TextLink::HandshakeDone()
{
    if (m_handshakeDone)
        return;
    m_handshakeDone = true;
    if (m_state == State::Open)
        m_timer.cancel();
}

void TextLink::Resume()
{
    m_awaitingMain = false;
    WaitForInput();
}

void TextLink::WaitForInput()
{
    if (m_state != State::Open || m_waiting || m_awaitingMain)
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

void TextLink::TlsReadable(const asio::error_code &error, std::size_t read)
{
    m_waiting = false;
    if (m_state != State::Open)
        return;
    LinkEvent batch;
    batch.What = LinkEvent::Kind::Received;
    batch.Id = m_id;
    QString cut;
    if (!error)
        Consume(m_tlsChunk->data(), read, batch, cut);
    // The peer's close_notify ends its input as a plain half-close does; a stream cut
    // without it is a peer gone.
    const bool inputEnded = error == asio::error::eof;
    EndTurn(batch, cut, bool(error) && !inputEnded, inputEnded);
}

bool TextLink::Consume(const char *data, std::size_t size, LinkEvent &batch, QString &cut)
{
    m_frames.Feed(QByteArray::fromRawData(data, qsizetype(size)),
                  [&](const QByteArray &body) { return TakeBody(body, batch, cut); });
    if (cut.isEmpty() && m_frames.Exceeded())
        cut = QStringLiteral("refused: a frame over %1 bytes").arg(m_settings.MaxFrameBytes);
    return cut.isEmpty();
}

void TextLink::EndTurn(LinkEvent &batch, const QString &cut, bool peerGone, bool inputEnded)
{
    if (!batch.Messages.empty() || !batch.Notes.isEmpty()) {
        m_awaitingMain = true;
        m_mailbox.Add(std::move(batch));
    }
    if (!cut.isEmpty() || peerGone) {
        Finish(cut);
        return;
    }
    if (inputEnded) {
        EndInput();
        return;
    }
    WaitForInput();
}

void TextLink::Readable(const asio::error_code &error)
{
    m_waiting = false;
    if (m_state != State::Open)
        return;
    if (error) {
        Finish(QString());
        return;
    }
    thread_local std::array<char, kReadChunk> chunk;
    LinkEvent batch;
    batch.What = LinkEvent::Kind::Received;
    batch.Id = m_id;
    QString cut;
    bool peerGone = false;
    bool inputEnded = false;
    for (int turn = 0; turn < kReadsPerTurn && cut.isEmpty(); ++turn) {
        asio::error_code readError;
        const std::size_t read = m_stream.Lowest().read_some(asio::buffer(chunk), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again)
            break;
        if (readError == asio::error::eof) {
            inputEnded = true;
            break;
        }
        if (readError) {
            peerGone = true;
            break;
        }
        if (!Consume(chunk.data(), read, batch, cut) || read < chunk.size())
            break;
    }
    EndTurn(batch, cut, peerGone, inputEnded);
}

void TextLink::EndInput()
{
    // The peer has sent all it will, but may still read (a half-close): what the main
    // thread handled before it hears of the end is still written, and the main thread
    // closes the link gracefully once it has. The limit holds should it never do so.
    m_state = State::InputEnded;
    ReportGone(QString());
    m_timer.cancel();
    m_timer.expires_after(kDrainLimit);
    m_timer.async_wait([self = shared_from_this()](const asio::error_code &error) {
        if (!error)
            self->Finish(QString());
    });
}

void TextLink::ReportGone(const QString &reason)
{
    if (m_goneReported)
        return;
    m_goneReported = true;
    LinkEvent gone;
    gone.What = LinkEvent::Kind::Gone;
    gone.Id = m_id;
    gone.Text = reason;
    m_mailbox.Add(std::move(gone));
}

bool TextLink::TakeBody(const QByteArray &body, LinkEvent &batch, QString &cut)
{
    // Opening an envelope costs a key schedule whatever it holds: the envelopes are
    // paid for before they are opened, and a frame that opens to nothing costs one.
    const qint64 now = NowMs();
    const int envelopes = qMax(1, CountEnvelopes(body));
    auto refuse = [&] {
        cut = QStringLiteral("refused: more requests than %1 a second").arg(m_settings.RequestsPerSecond);
        return false;
    };
    if (!m_budget.Take(now, envelopes))
        return refuse();
    std::optional<QByteArray> opened = OpeningCache::ThisThread().OpenFrameBody(body);
    if (!opened) {
        batch.Notes << QStringLiteral("refused: an envelope whose key is not digits; the frame is dropped");
        return true;
    }
    int messages = 0;
    WireMessage message;
    while (NextWireMessage(*opened, message)) {
        if (++messages > envelopes && !m_budget.Take(now))
            return refuse();
        batch.Messages.push_back(std::move(message));
    }
    // A viewer window asks to go on watching every 20 ms, one frame each: such a frame
    // is paid from a budget of its own, so that a few open viewers leave the request
    // budget to everything else.
    if (messages == 1 && envelopes == 1 && batch.Messages.back().Command == u"VCapFrom" &&
        m_watchBudget.Take(now))
        m_budget.Give(1);
    return true;
}

bool TextLink::Accepting() const
{
    return m_state == State::Open || m_state == State::InputEnded;
}

void TextLink::Enqueue(QByteArray frame)
{
    if (!Accepting() || frame.isEmpty())
        return;
    m_unsent += frame.size();
    m_output.append(std::move(frame));
    if (m_unsent > m_settings.MaxOutputBytes) {
        Finish(QStringLiteral("refused: more than %1 bytes unsent").arg(m_settings.MaxOutputBytes));
        return;
    }
    if (!m_writing)
        WriteMore();
}

bool TextLink::Hold(QByteArray frame)
{
    if (!Accepting() || frame.isEmpty())
        return false;
    m_unsent += frame.size();
    m_output.append(std::move(frame));
    if (m_unsent > m_settings.MaxOutputBytes) {
        Finish(QStringLiteral("refused: more than %1 bytes unsent").arg(m_settings.MaxOutputBytes));
        return false;
    }
    if (m_writing || m_holding)
        return false;
    m_holding = true;
    return true;
}

void TextLink::WriteHeld()
{
    m_holding = false;
    if (m_state != State::Finished && !m_writing && !m_output.isEmpty())
        WriteMore();
}

void TextLink::WriteMore()
{
    Gathered gathered;
    for (const QByteArray &frame : std::as_const(m_output)) {
        if (gathered.Count == kGather)
            break;
        const qsizetype skip = gathered.Count == 0 ? m_headOffset : 0;
        gathered.Buffers[gathered.Count++] = asio::buffer(frame.constData() + skip, std::size_t(frame.size() - skip));
    }
    m_writing = true;
    m_stream.AsyncWriteSome(gathered, [self = shared_from_this()](const asio::error_code &error,
                                                                     std::size_t bytes) { self->Wrote(error, bytes); });
}

void TextLink::Wrote(const asio::error_code &error, std::size_t bytes)
{
    m_writing = false;
    if (m_state == State::Finished)
        return;
    if (error) {
        Finish(QString());
        return;
    }
    m_written += qint64(bytes);
    m_unsent -= qint64(bytes);
    qsizetype left = qsizetype(bytes);
    while (left > 0) {
        const qsizetype headLeft = m_output.first().size() - m_headOffset;
        if (left < headLeft) {
            m_headOffset += left;
            break;
        }
        left -= headLeft;
        m_output.removeFirst();
        m_headOffset = 0;
    }
    if (m_output.isEmpty() || m_written - m_reportedWritten >= kReportEveryBytes)
        ReportWritten();
    if (!m_output.isEmpty()) {
        WriteMore();
        return;
    }
    // An idle connection keeps no more than a small queue's memory: a busy one does not
    // allocate it again for every write.
    if (m_output.capacity() > kKeptOutputSlots)
        m_output = QList<QByteArray>();
    else
        m_output.clear();
    if (m_state == State::Draining)
        Finish(QString());
}

void TextLink::ReportWritten()
{
    m_reportedWritten = m_written;
    LinkEvent event;
    event.What = LinkEvent::Kind::Written;
    event.Id = m_id;
    event.Written = m_written;
    m_mailbox.AddLate(std::move(event));
}

void TextLink::Close(bool graceful)
{
    if (!Accepting())
        return;
    if (!graceful || (m_output.isEmpty() && !m_writing)) {
        Finish(QString());
        return;
    }
    const bool limitArmed = m_state == State::InputEnded;
    m_state = State::Draining;
    // Frames held for the fan-out leave now: nothing else will follow them.
    if (!m_writing)
        WriteMore();
    if (limitArmed)
        return;
    // A peer that never reads would keep the socket forever.
    m_timer.cancel();
    m_timer.expires_after(kDrainLimit);
    m_timer.async_wait([self = shared_from_this()](const asio::error_code &error) {
        if (!error)
            self->Finish(QString());
    });
}

void TextLink::Finish(const QString &reason)
{
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    m_stream.Close();
    m_timer.cancel();
    m_output = QList<QByteArray>();
    m_unsent = 0;
    m_frames.Reset();
    ReportGone(reason);
    if (m_onClosed)
        m_onClosed(m_address);
}
