// File transfer throughput on loopback, 64 MiB from disk to disk with the exchange
// exactly as the clients speak it (Begin, From, File, SRReady, a chunk of 32,768 bytes
// per POK, EndOK):
// - between two whole clients (offscreen) through parlomexd: the offer, "Save as...",
//   the direct connection, the windows' gauges and lines, from the acceptance to the
//   sender's "File transfered sucessfully." (the headline figure);
// - between the two components alone (TSFileClient to TSFileServer).
// The floor is the same bytes copied over a plain loopback socket in the same run
// (read from disk, written to disk, no exchange), so that the figures say what the
// chunk exchange costs.
//
// Usage: bench_file_transfer [--runs N] [--mib M]
#include "BenchFigures.h"
#include "ClientBench.h"
#include "ConversationRegistry.h"
#include "ConversationWindows.h"
#include "MainFormClient.h"
#include "ServerProcess.h"
#include "TMsgForm.h"
#include "TranscriptView.h"
#include "TSFileClient.h"
#include "TSFileServer.h"

#include <QApplication>
#include <QTextDocument>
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

// The whole client of one member with its conversation windows.
struct Member
{
    Client client;
    std::unique_ptr<ConversationWindows> windows;

    Member(quint16 port, const QString &name, const QString &received) : client(port)
    {
        if (!client.WaitLinkUp())
            return;
        client.Login(name, QStringLiteral("secret-") + name);
        if (!client.WaitLoggedIn())
            return;
        windows = std::make_unique<ConversationWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                        *client.window, [](const QString &) { return false; });
        windows->SetReceivedFilesFolder(received);
    }
};

int LinesContaining(const TMsgForm *window, const QString &text)
{
    int count = 0;
    for (const QString &line : window->ChMemo->Lines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Seconds for one transfer between the two clients, or a negative value on failure.
double ClientTransferOnce(Member &alice, Member &bob, const QString &source, const QString &target, qint64 size,
                          const QByteArray &hash)
{
    TMsgForm *sending = alice.windows->OpenConversationWith(QStringLiteral("bob"), 0, true);
    if (!sending)
        return -1;
    const int doneBefore = LinesContaining(sending, QStringLiteral("File transfered sucessfully."));
    alice.client.dialogs.fileNames << source;
    sending->SendAFileClick();
    TMsgForm *receiving = nullptr;
    if (!RunUntil(
            [&] {
                receiving = bob.windows->Registry().WindowOfPeer(QStringLiteral("alice"));
                return receiving && !receiving->ChMemo->document()->find(QStringLiteral("Save as...")).isNull();
            },
            10000))
        return -1;
    // "Save as..." clicked, as the user does.
    TranscriptView *view = receiving->ChMemo;
    QTextCursor cursor(view->document());
    cursor.setPosition(view->document()->find(QStringLiteral("Save as...")).selectionStart() + 2);
    bob.client.dialogs.fileNames << target;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(cursor).center());
    if (!RunUntil([&] { return LinesContaining(sending, QStringLiteral("File transfered sucessfully.")) > doneBefore; },
                  600000))
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!RunUntil([&] { return QFile(target).size() == size; }, 10000) || HashOf(target) != hash)
        return -1;
    QFile::remove(target);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    PrintOnlyCriticalMessages();
    const int runs = PositiveOption(QStringLiteral("--runs"), 5);
    const qint64 mebibytes = PositiveOption(QStringLiteral("--mib"), 64);
    const qint64 size = mebibytes * 1024 * 1024;

    ServerProcess server;
    for (const QString &name : {QStringLiteral("alice"), QStringLiteral("bob")})
        server.AddAccount(name, QStringLiteral("secret-") + name);
    server.AddContact(QStringLiteral("alice"), QStringLiteral("bob"));
    server.AddContact(QStringLiteral("bob"), QStringLiteral("alice"));
    if (!server.Start()) {
        std::fprintf(stderr, "bench_file_transfer: parlomexd did not start: %s\n", qPrintable(server.Log()));
        return 1;
    }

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

    Member alice(server.TextPort(), QStringLiteral("alice"), folder);
    Member bob(server.TextPort(), QStringLiteral("bob"), folder);
    if (!alice.windows || !bob.windows) {
        std::fprintf(stderr, "bench_file_transfer: the clients could not log in\n");
        return 1;
    }

    const auto rate = [size](double seconds) { return double(size) / 1e6 / seconds; };
    std::vector<double> clients, components, plain;
    for (int run = 0; run < runs; ++run) {
        const double plainSeconds = PlainCopyOnce(source, dir.path() + QStringLiteral("/plain.bin"), size);
        const double componentSeconds = TransferOnce(source, folder, size, hash);
        const double clientSeconds =
            ClientTransferOnce(alice, bob, source, dir.path() + QStringLiteral("/chosen.bin"), size, hash);
        if (plainSeconds < 0 || componentSeconds < 0 || clientSeconds < 0) {
            std::fprintf(stderr, "bench_file_transfer: run %d failed\n", run + 1);
            return 1;
        }
        plain.push_back(rate(plainSeconds));
        components.push_back(rate(componentSeconds));
        clients.push_back(rate(clientSeconds));
        std::printf("run %d: clients %.1f MB/s, components %.1f MB/s, plain copy %.1f MB/s\n", run + 1,
                    clients.back(), components.back(), plain.back());
    }
    const double median = Median(clients), floor = Median(plain);
    std::printf("file transfer: %.1f MB/s (two clients through parlomexd, median of %d runs of %lld MiB; goal at "
                "least 100 MB/s: %s)\n",
                median, runs, mebibytes, median >= 100 ? "met" : "MISSED");
    std::printf("components alone: %.1f MB/s; plain loopback copy (floor): %.1f MB/s; clients / floor = %.2f\n",
                Median(components), floor, median / floor);
    return median >= 100 ? 0 : 2;
}
