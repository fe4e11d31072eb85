#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// TurboJPEG, one compressor and one decompressor kept for the life of the codec (a
// window's frames reuse them). Pictures go in and come out as 32-bit RGB (QImage's
// Format_RGB32, the byte order B, G, R, X).
class JpegCodec
{
public:
    JpegCodec();
    ~JpegCodec();
    JpegCodec(const JpegCodec &) = delete;
    JpegCodec &operator=(const JpegCodec &) = delete;

    // The JPEG of the picture at quality 1..100 (4:2:0); empty when it cannot be made.
    QByteArray Encode(const QImage &picture, int quality);
    // The picture, scaled by 1/denominator (1, 2, 4 or 8) as TurboJPEG scales, with the
    // size TJSCALED gives; a null image when the bytes are no JPEG it can read.
    QImage Decode(const QByteArray &jpeg, int denominator = 1);
    // The size the picture has without decoding it; empty when unreadable.
    QSize PictureSize(const QByteArray &jpeg);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};
