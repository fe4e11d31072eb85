/*
 * Wraps one TurboJPEG compressor and one decompressor, made together in Handles when the codec is
 * built and destroyed with it. Encode hands the picture's 32-bit pixels straight to tjCompress2.
 * Decode reads the header through PictureSize, allocates a picture of the scaled size and has
 * TurboJPEG decode into its pixels. Each method gives an empty or null result when its handle is
 * missing or the library reports an error.
 */
#include "JpegCodec.h"

#include <turbojpeg.h>

#include <algorithm>

struct JpegCodec::Handles
{
    tjhandle compressor = tjInitCompress();
    tjhandle decompressor = tjInitDecompress();
    ~Handles()
    {
        if (compressor)
            tjDestroy(compressor);
        if (decompressor)
            tjDestroy(decompressor);
    }
};

JpegCodec::JpegCodec() : m_handles(std::make_unique<Handles>()) {}

JpegCodec::~JpegCodec() = default;

QByteArray JpegCodec::Encode(const QImage &picture, int quality)
{
    if (picture.isNull() || !m_handles->compressor)
        return {};
    // Both formats keep four bytes a pixel in the order TJPF_BGRX reads, which ignores the fourth,
    // so ARGB32 needs no conversion.
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // The line stride is passed as the pitch so padded lines are read right, and the quality is
    // clamped, so 0 encodes as 1 and 150 as 100.
    const int result = tjCompress2(m_handles->compressor, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()),
                                   rgb.height(), TJPF_BGRX, &out, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                                   TJFLAG_FASTDCT);
    QByteArray jpeg;
    if (result == 0 && out)
        jpeg = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    // The library's buffer is copied into the QByteArray first, then released here on every path.
    tjFree(out);
    return jpeg;
}

QSize JpegCodec::PictureSize(const QByteArray &jpeg)
{
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (jpeg.isEmpty() || !m_handles->decompressor ||
        tjDecompressHeader3(m_handles->decompressor, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colourspace) != 0)
        return {};
    return {width, height};
}

QImage JpegCodec::Decode(const QByteArray &jpeg, int denominator)
{
    const QSize full = PictureSize(jpeg);
    if (full.isEmpty())
        return {};
    // An odd width would otherwise make TurboJPEG pick another factor without a word.
    const tjscalingfactor factor{1, denominator};
    // TJSCALED rounds up, so a 641-pixel width at denominator 2 gives 321.
    const int width = TJSCALED(full.width(), factor);
    const int height = TJSCALED(full.height(), factor);
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    // Decodes straight into the picture's own pixels, with its stride as the pitch.
    if (tjDecompress2(m_handles->decompressor, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                      static_cast<unsigned long>(jpeg.size()), picture.bits(), width, int(picture.bytesPerLine()),
                      height, TJPF_BGRA, TJFLAG_FASTDCT) != 0)
        return {};
    return picture;
}
