/*
 * Implements mono 16-bit capture and playback on Qt Multimedia and picks which device set to use.
 * Capture opens a QAudioSource in push mode and turns each readyRead into PcmReady. Playback gives
 * a QAudioSink a pull device that asks the caller's source for bytes, and stops itself when the
 * sink runs idle.
 */
#include "QtAudio.h"

#include "SyntheticAudio.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

constexpr int kBufferMs = 60;

QAudioFormat MonoFormat(int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

qsizetype BufferBytes(int sampleRate)
{
    // Sixty milliseconds of samples: at 48000 Hz that is 48000 * 60 / 1000 = 2880 samples, 5760
    // bytes. Multiplying by the sample size last keeps the count a whole number of samples.
    return qsizetype(sampleRate) * kBufferMs / 1000 * qsizetype(sizeof(qint16));
}

// Hands the sink what the source gives, read on the sink's thread.
class PullFeed : public QIODevice
{
public:
    explicit PullFeed(AudioPlayback::Source source) : m_source(std::move(source)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const QByteArray got = m_source(maxSize);
        // Anything beyond maxSize is dropped so the copy stays inside the sink's buffer; an empty
        // answer reads as 0 bytes, which lets the sink go idle.
        const qint64 n = qMin<qint64>(got.size(), maxSize);
        std::memcpy(data, got.constData(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    AudioPlayback::Source m_source;
};

// An id that matches no listed device gives the fallback, the system's default device.
QAudioDevice FindDevice(const QList<QAudioDevice> &devices, const QByteArray &id, const QAudioDevice &fallback)
{
    for (const QAudioDevice &device : devices)
        if (device.id() == id)
            return device;
    return fallback;
}

class QtAudioDevices : public AudioDevices
{
public:
    QtAudioDevices(const QByteArray &inputId, const QByteArray &outputId) : m_inputId(inputId), m_outputId(outputId) {}
    std::unique_ptr<AudioCapture> CreateCapture() override
    {
        return std::make_unique<QtAudioCapture>(
            FindDevice(QMediaDevices::audioInputs(), m_inputId, QMediaDevices::defaultAudioInput()));
    }
    std::unique_ptr<AudioPlayback> CreatePlayback() override
    {
        return std::make_unique<QtAudioPlayback>(
            FindDevice(QMediaDevices::audioOutputs(), m_outputId, QMediaDevices::defaultAudioOutput()));
    }

private:
    QByteArray m_inputId;
    QByteArray m_outputId;
};

} // namespace

QtAudioCapture::QtAudioCapture(const QAudioDevice &device, QObject *parent) : AudioCapture(parent), m_device(device) {}

QtAudioCapture::~QtAudioCapture() = default;

bool QtAudioCapture::Start(int sampleRate)
{
    // A second Start keeps the running source rather than making a new one.
    if (Running())
        return true;
    // No sound server: no device, and capture simply does not start.
    if (m_device.isNull())
        return false;
    m_source = std::make_unique<QAudioSource>(m_device, MonoFormat(sampleRate));
    m_source->setBufferSize(BufferBytes(sampleRate));
    // m_io belongs to the source and is cleared alongside it in Stop.
    m_io = m_source->start();
    if (!m_io) {
        m_source.reset();
        return false;
    }
    // Reads everything waiting at each readyRead; an empty read emits nothing.
    connect(m_io, &QIODevice::readyRead, this, [this] {
        const QByteArray pcm = m_io->readAll();
        if (!pcm.isEmpty())
            Q_EMIT PcmReady(pcm);
    });
    return true;
}

void QtAudioCapture::Stop()
{
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_io = nullptr;
}

bool QtAudioCapture::Running() const
{
    // A source that has reported an error counts as stopped, so the next Start replaces it.
    return m_source && m_io && m_source->error() == QAudio::NoError;
}

QtAudioPlayback::QtAudioPlayback(const QAudioDevice &device, QObject *parent)
    : AudioPlayback(parent), m_device(device)
{
}

QtAudioPlayback::~QtAudioPlayback()
{
    if (m_sink)
        m_sink->stop();
}

bool QtAudioPlayback::Start(int sampleRate, Source source)
{
    if (Running())
        return true;
    if (m_device.isNull())
        return false;
    // The feed is made before the sink, and Stop resets the sink first so the feed outlives it.
    m_feed = std::make_unique<PullFeed>(std::move(source));
    m_feed->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(m_device, MonoFormat(sampleRate));
    m_sink->setBufferSize(BufferBytes(sampleRate));
    // The sink goes idle when the feed has nothing: that ends playback until the next
    // cushion has arrived.
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState)
            QMetaObject::invokeMethod(this, &QtAudioPlayback::Stop, Qt::QueuedConnection);
    });
    m_sink->start(m_feed.get());
    if (m_sink->error() != QAudio::NoError) {
        m_sink.reset();
        return false;
    }
    return true;
}

void QtAudioPlayback::Stop()
{
    if (!m_sink)
        return;
    m_sink->stop();
    m_sink.reset();
    m_feed.reset();
    // Emitted only when a sink existed, so a second Stop is silent.
    Q_EMIT Stopped();
}

bool QtAudioPlayback::Running() const
{
    // An idle sink still counts as running until the queued Stop has run.
    return m_sink != nullptr;
}

std::unique_ptr<AudioDevices> MakeAudioDevices(const QString &kind, const QByteArray &inputId,
                                               const QByteArray &outputId)
{
    // Once set, the environment variable overrides the setting whatever its value, so any value
    // but "synthetic" selects the Qt devices.
    const QString chosen = qEnvironmentVariableIsSet("PARLOMEX_AUDIO")
                               ? qEnvironmentVariable("PARLOMEX_AUDIO")
                               : kind;
    if (chosen == QStringLiteral("synthetic"))
        return std::make_unique<SyntheticAudioDevices>(true);
    return std::make_unique<QtAudioDevices>(inputId, outputId);
}
