#include "VideoFrames.h"

#include "WireText.h"

namespace VideoFrames {

// Builds and cuts the video-link blob: the JPEG bytes followed by the sender's name, padded with
// blanks to 16 bytes.
QByteArray NameTrailer(const QString &name)
{
    // The name travels as wire text, as every other field naming a member does.
    QByteArray bytes = TextToWire(name);
    // Short names are padded with blanks; a longer name is left whole.
    if (bytes.size() < TrailerBytes)
        bytes.append(QByteArray(TrailerBytes - bytes.size(), ' '));
    return bytes;
}

QByteArray MakeFrameBlob(JpegCodec &codec, const QImage &grabbed, const QString &ownName)
{
    const QByteArray full = codec.Encode(grabbed, GrabQuality);
    const QImage half = codec.Decode(full, 2);
    QByteArray blob = codec.Encode(half, SendQuality);
    if (blob.isEmpty())
        return {};
    blob.append(NameTrailer(ownName));
    return blob;
}

ReceivedFrame SplitFrameBlob(const QByteArray &blob)
{
    ReceivedFrame frame;
    // A shorter blob gives an empty frame. A blob of exactly 16 bytes gives a sender with an empty
    // Jpeg.
    if (blob.size() < TrailerBytes)
        return frame;
    QByteArray name = blob.right(TrailerBytes);
    while (name.endsWith(' '))
        name.chop(1);
    frame.Sender = WireToText(name);
    frame.Jpeg = blob.left(blob.size() - TrailerBytes);
    return frame;
}

} // namespace VideoFrames
