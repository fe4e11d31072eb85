#pragma once

#include "JpegCodec.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A webcam frame on the video link: the JPEG picture followed by the sender's name as a
// 16-byte trailer (the name padded with blanks; a longer name is written whole, and the
// receiver reads the last 16 bytes as the name).
namespace VideoFrames {

constexpr int TrailerBytes = 16;
// The grabbed picture is first coded at the codec's usual quality, halved by decoding at
// half scale, and sent at this lower one.
constexpr int GrabQuality = 90;
constexpr int SendQuality = 50;

QByteArray NameTrailer(const QString &name);

// The blob for one grabbed picture: encode at 90, decode at half scale, encode at 50,
// the trailer appended. Empty when the picture cannot be coded.
QByteArray MakeFrameBlob(JpegCodec &codec, const QImage &grabbed, const QString &ownName);

struct ReceivedFrame
{
    QByteArray Jpeg;
    QString Sender; // trailing blanks removed
};

// Cuts a received blob; a blob no longer than the trailer holds no picture (an empty Jpeg).
ReceivedFrame SplitFrameBlob(const QByteArray &blob);

} // namespace VideoFrames
