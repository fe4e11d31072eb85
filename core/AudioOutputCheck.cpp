/*
 * Probes the default audio output by starting a sink on one frame of silence and reading back its
 * error state.
 */
#include "AudioOutputCheck.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

bool HasAudioOutput()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

std::optional<QString> AudioOutputProblem()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return std::nullopt;

    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    // 44.1 kHz stereo Int16 is tried first; a device that refuses it is opened in its own
    // preferred format, so the probe fails on the device and not on the format.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();

    QBuffer silence;
    // One frame of zeros, for example 4 bytes for stereo Int16.
    silence.setData(QByteArray(format.bytesPerFrame(), '\0'));
    silence.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    sink.start(&silence);
    const QAudio::Error error = sink.error();
    sink.stop();
    if (error == QAudio::NoError)
        return std::nullopt;
    // The code shown is the QAudio::Error value as an integer.
    return QStringLiteral("Can't initialize device\n(error code: %1)").arg(int(error));
}
