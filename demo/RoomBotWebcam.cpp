/*
 * Publishes a generated test pattern as a webcam over a TBBClient link. Start points the link at
 * the video port and activates it. On each connect, OnConnect sends SetRoom with the room and
 * name, runs the announce callback, starts the frame timer and sends one frame at once. Each tick
 * builds the next frame, encodes it as JPEG with TurboJPEG and sends it with the name trailer
 * appended. A disconnect or Stop halts the timer, while m_frame keeps counting across restarts.
 */
#include "RoomBotWebcam.h"

#include "TBBClient.h"
#include "WireMessage.h"

#include <QTimer>

#include <turbojpeg.h>

#include <array>
#include <memory>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kQuality = 50;

// Colour bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<std::array<unsigned char, 3>, 8> kBars = {{{235, 235, 235},
                                                                {235, 235, 16},
                                                                {16, 235, 235},
                                                                {16, 235, 16},
                                                                {235, 16, 235},
                                                                {235, 16, 16},
                                                                {16, 16, 235},
                                                                {16, 16, 16}}};

} // namespace

RoomBotWebcam::RoomBotWebcam(const QString &host, int frameMs, QObject *parent)
    : QObject(parent), m_host(host), m_link(new TBBClient(this)), m_frameTimer(new QTimer(this))
{
    // The timer only paces frames: it is started from OnConnect, never here, so no frame is built
    // before the link is up.
    m_frameTimer->setInterval(frameMs);
    connect(m_frameTimer, &QTimer::timeout, this, &RoomBotWebcam::SendFrame);
    // SetRoom goes out before the announce and before any frame, so the room is known when the
    // first picture arrives.
    m_link->OnConnect = [this] {
        m_link->SendBlob(BuildWireMessage(u"SetRoom", {m_room, m_name}));
        if (m_announce)
            m_announce();
        m_frameTimer->start();
        SendFrame();
    };
    m_link->OnDisconnect = [this] { m_frameTimer->stop(); };
}

RoomBotWebcam::~RoomBotWebcam() = default;

void RoomBotWebcam::Start(quint16 videoPort, const QString &name, const QString &room, std::function<void()> announce)
{
    Stop();
    m_name = name;
    m_room = room;
    m_announce = std::move(announce);
    m_link->SetHost(m_host);
    m_link->SetPort(videoPort);
    m_link->SetActive(true);
}

void RoomBotWebcam::Stop()
{
    m_frameTimer->stop();
    m_link->SetActive(false);
}

bool RoomBotWebcam::Publishing() const
{
    return m_link->Active();
}

QByteArray RoomBotWebcam::Trailer(const QString &name)
{
    // With no truncation asked for, a name of 16 UTF-8 bytes or more is not cut; "Ann" becomes
    // "Ann" plus 13 blanks.
    return name.toUtf8().leftJustified(16, ' ');
}

void RoomBotWebcam::SendFrame()
{
    // A tick queued just before the link dropped still arrives, so an inactive link skips the
    // frame.
    if (!m_link->Active())
        return;
    const QByteArray picture = TestPattern(kWidth, kHeight, m_frame++);
    if (!picture.isEmpty())
        m_link->SendBlob(picture + Trailer(m_name));
}

QByteArray RoomBotWebcam::TestPattern(int width, int height, int n)
{
    if (width <= 0 || height <= 0)
        return {};
    QByteArray rgb(qsizetype(width) * height * 3, Qt::Uninitialized);
    // The band drops 4 rows per frame and wraps at height: with 120 rows, frame 31 gives 124 % 120
    // = 4. The band is height/8 rows (15 here), and near the bottom it is cut off rather than
    // wrapped, so top 116 shows only rows 116 to 119.
    const int bandTop = (n * 4) % height;
    for (int y = 0; y < height; ++y) {
        const bool inBand = y >= bandTop && y < bandTop + height / 8;
        for (int x = 0; x < width; ++x) {
            // Each bar is width/8 columns wide: with width 160, x = 0..19 is white and x = 159
            // gives 159*8/160 = 7, black.
            const auto &bar = kBars[size_t(x * int(kBars.size()) / width)];
            unsigned char *pixel = reinterpret_cast<unsigned char *>(rgb.data()) + (qsizetype(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                pixel[c] = inBand ? static_cast<unsigned char>(255 - bar[size_t(c)]) : bar[size_t(c)];
        }
    }
    // The deleter is tjDestroy, so the encoder is released on every return below.
    const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    if (!encoder)
        return {};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means rows packed at width*3 bytes, as the buffer above was filled; tjCompress2
    // allocates the JPEG buffer itself.
    const int failed = tjCompress2(encoder.get(), reinterpret_cast<const unsigned char *>(rgb.constData()), width, 0,
                                   height, TJPF_RGB, &jpeg, &size, TJSAMP_420, kQuality, 0);
    QByteArray picture;
    if (failed == 0)
        picture = QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    // The bytes were already copied into picture, so the buffer TurboJPEG allocated can be
    // released on both the success and failure paths.
    tjFree(jpeg);
    return picture;
}
