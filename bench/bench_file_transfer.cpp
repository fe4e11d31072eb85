// File transfer throughput between the two components of a direct transfer on
// loopback: TSFileClient sends a 64 MiB file from disk to TSFileServer, which writes it
// to disk, with the exchange exactly as the clients speak it (Begin, From, File,
// SRReady, a chunk of 32,768 bytes per POK, EndOK). The floor is the same bytes copied
// over a plain loopback socket in the same run (read from disk, written to disk, no
// exchange), so that the figure says what the chunk exchange costs.
//
// Usage: bench_file_transfer [runs] [MiB]
#include "BenchFigures.h"
#include "TSFileClient.h"
#include "TSFileServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include <cstdio>

namespace {

// Runs the event loop until the condition holds (false after the time-out). Unlike
// QTest::qWaitFor, which sleeps 10 ms between its turns, the loop waits on the sockets.
bool RunUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

QByteArray HashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Seconds for one transfer through the components, or a negative value on failure.
double TransferOnce(const QString &source, const QString &folder, qint64 size, const QByteArray &hash)
{
    TSFileServer receiver;
    receiver.Folder = folder;
    if (!receiver.Listen(QHostAddress::LocalHost))
        return -1;
    QString landed;
    bool failed = false;
    receiver.OnGetFile = [&](const QString &path, const QString &, const QString &) { landed = path; };
    receiver.OnTCPError = [&](const QString &error) {
        std::fprintf(stderr, "receiver: %s\n", qPrintable(error));
        failed = true;
    };
    TSFileClient sender;
    bool confirmed = false;
    sender.OnSend = [&] { confirmed = true; };
    sender.OnTCPError = [&](const QString &error) {
        std::fprintf(stderr, "sender: %s\n", qPrintable(error));
        failed = true;
    };
    sender.Address = QStringLiteral("127.0.0.1");
    sender.Port = receiver.Port();
    sender.FileName = source;
    QElapsedTimer clock;
    clock.start();
    if (!sender.SendFile())
        return -1;
    if (!RunUntil([&] { return (confirmed && !landed.isEmpty()) || failed; }, 600000) || failed)
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool whole = QFile(landed).size() == size && HashOf(landed) == hash;
    QFile::remove(landed);
    return whole ? seconds : -1;
}

// Seconds for the same bytes over a plain loopback connection: read from disk in
// 32,768-byte pieces, written as fast as the socket takes them, written to disk.
double PlainCopyOnce(const QString &source, const QString &target, qint64 size)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return -1;
    QTcpSocket out;
    QFile in(source), sink(target);
    if (!in.open(QIODevice::ReadOnly) || !sink.open(QIODevice::WriteOnly))
        return -1;
    QTcpSocket *receiving = nullptr;
    qint64 received = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        receiving = listener.nextPendingConnection();
        QObject::connect(receiving, &QTcpSocket::readyRead, [&] {
            const QByteArray bytes = receiving->readAll();
            sink.write(bytes);
            received += bytes.size();
        });
    });
    const auto feed = [&] {
        // Keep a few pieces queued, as a sender that never waits would.
        while (out.bytesToWrite() < 4 * 32768 && !in.atEnd())
            out.write(in.read(32768));
    };
    QObject::connect(&out, &QTcpSocket::connected, feed);
    QObject::connect(&out, &QTcpSocket::bytesWritten, feed);
    QElapsedTimer clock;
    clock.start();
    out.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!RunUntil([&] { return received >= size; }, 600000))
        return -1;
    sink.close();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(target);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const qint64 mebibytes = argc > 2 ? qMax(1, atoi(argv[2])) : 64;
    const qint64 size = mebibytes * 1024 * 1024;

    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source.bin");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0; left -= piece.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
            file.write(piece);
        }
    }
    const QByteArray hash = HashOf(source);
    const QString folder = dir.path() + QStringLiteral("/received");

    std::vector<double> transfer, plain;
    for (int run = 0; run < runs; ++run) {
        const double plainSeconds = PlainCopyOnce(source, dir.path() + QStringLiteral("/plain.bin"), size);
        const double seconds = TransferOnce(source, folder, size, hash);
        if (seconds < 0 || plainSeconds < 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        transfer.push_back(double(size) / 1e6 / seconds);
        plain.push_back(double(size) / 1e6 / plainSeconds);
        std::printf("run %d: transfer %.1f MB/s, plain copy %.1f MB/s\n", run + 1, transfer.back(), plain.back());
    }
    const double median = Median(transfer), floor = Median(plain);
    std::printf("file transfer: %.1f MB/s (median of %d runs of %lld MiB)\n", median, runs, mebibytes);
    std::printf("plain loopback copy (floor): %.1f MB/s; transfer / floor = %.2f\n", floor, median / floor);
    std::printf("goal: at least 100 MB/s: %s\n", median >= 100 ? "met" : "NOT met");
    return 0;
}
