/*
 * Tests TBBClient against a LoopbackPeer on the local host. Blobs sent each way are framed by a
 * 4-byte little-endian length. Incoming blobs are rebuilt from partial writes with progress
 * reports, and an HTTP CONNECT proxy tunnel must get a proper answer before the client counts as
 * active. A handler that throws must not break framing, and a disconnect drops only the unfinished
 * blob. Each test attaches Events before SetActive, so every callback from the first connect on is
 * recorded.
 */
#include "LoopbackPeer.h"
#include "TBBClient.h"

#include <QTest>
#include <QtEndian>

#include <stdexcept>

namespace {

// Produces the same wire form the client sends. For example, "abc" becomes 03 00 00 00 'a' 'b'
// 'c'.
QByteArray Blob(const QByteArray &bytes)
{
    QByteArray prefix(4, Qt::Uninitialized);
    qToLittleEndian(quint32(bytes.size()), prefix.data());
    return prefix + bytes;
}

struct Events
{
    QStringList log;
    QList<QByteArray> blobs;
    QStringList progress;

    void Attach(TBBClient &client)
    {
        client.OnConnect = [this] { log << "connect"; };
        client.OnDisconnect = [this] { log << "disconnect"; };
        client.OnError = [this] { log << "error"; };
        client.OnRead = [this](const QByteArray &blob) { blobs << blob; };
        // Each report is logged as "total/received"; the third argument is ignored.
        client.OnProgress = [this](quint32 all, quint32 cur, const QByteArray &) {
            progress << QStringLiteral("%1/%2").arg(all).arg(cur);
        };
    }
    int Count(const char *event) const { return int(log.count(QString::fromLatin1(event))); }
};

// Address and port must be set before SetActive(true), because that call starts the connection.
void Open(TBBClient &client, quint16 port)
{
    client.SetAddress("127.0.0.1");
    client.SetPort(port);
    client.SetActive(true);
}

} // namespace

class TestTBBClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blobsBothWays();
    void blobOverSeveralChunks();
    void proxyTunnel_data();
    void proxyTunnel();
    void handlerErrorKeepsFraming();
    void disconnectMidBlobLosesItOnly();
};

void TestTBBClient::blobsBothWays()
{
    LoopbackPeer peer;
    TBBClient client;
    Events events;
    events.Attach(client);
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    // Active only turns true after the event loop has run, so QTRY_VERIFY keeps polling.
    QTRY_VERIFY(client.Active());

    client.SendBlob("abc");
    client.SendBlob(QByteArray()); // sends nothing
    client.SendBlob(QByteArray("\0\xFF", 2));
    // 7 bytes are the 4-byte length of 3 plus "abc". The next 6 bytes are a length of 2 and the
    // two bytes, which shows the empty blob wrote nothing between them.
    QCOMPARE(peer.Receive(7), QByteArray("\x03\0\0\0abc", 7));
    QCOMPARE(peer.Receive(6), QByteArray("\x02\0\0\0\0\xFF", 6));

    // Both blobs come in one write and must produce two OnRead calls in order.
    peer.Send(Blob("voice") + Blob(QByteArray(3000, 'j')));
    QTRY_COMPARE(events.blobs.size(), 2);
    QCOMPARE(events.blobs, (QList<QByteArray>{"voice", QByteArray(3000, 'j')}));
}

void TestTBBClient::blobOverSeveralChunks()
{
    LoopbackPeer peer;
    TBBClient client;
    Events events;
    events.Attach(client);
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    const QByteArray frame = Blob("0123456789");
    peer.Send(frame.left(2)); // the length itself is split
    // The wait lets the client read the 2 length bytes on their own, so it has to keep a partial
    // length.
    QTest::qWait(30);
    // This completes the length and adds 4 data bytes, giving the reports "10/0" when the length
    // is known and "10/4" after the data.
    peer.Send(frame.mid(2, 6));
    QTRY_COMPARE(events.progress.size(), 2);
    peer.Send(frame.mid(8));
    QTRY_COMPARE(events.blobs, QList<QByteArray>{"0123456789"});
    QCOMPARE(events.progress, (QStringList{"10/0", "10/4", "10/10"}));
}

void TestTBBClient::proxyTunnel_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("up");

    // Only an "HTTP/1.0 200" answer opens the tunnel. An HTTP/1.1 200 is treated the same as a
    // 403.
    QTest::newRow("HTTP/1.0 200 with a reason")
        << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << true;
    QTest::newRow("HTTP/1.1 200 is not accepted") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << false;
    QTest::newRow("refusal") << QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n") << false;
}

void TestTBBClient::proxyTunnel()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, up);

    LoopbackPeer proxy;
    TBBClient client;
    Events events;
    events.Attach(client);
    // Address and port point at the proxy. TargetHost and TargetPort go into the CONNECT line.
    client.UseProxy = true;
    client.ProxyAuth = true;
    client.ProxyUser = "media";
    client.ProxyPassword = "pw";
    client.TargetHost = "10.0.0.5";
    client.TargetPort = "20050";
    Open(client, proxy.Port());
    QVERIFY(proxy.Accept());
    // With ProxyAuth set, the request carries a Basic authorization header built from the user and
    // password.
    QCOMPARE(proxy.ReceiveUntil("\r\n\r\n"),
             QByteArray("CONNECT 10.0.0.5:20050 HTTP/1.0\r\n"
                        "Proxy-Authorization: Basic bWVkaWE6cHc=\r\n"
                        "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n"));
    // The client is not Active while the proxy has not answered.
    QVERIFY(!client.Active());

    proxy.Send(answer);
    if (up) {
        QTRY_VERIFY(client.Active());
        // OnConnect fires only once the tunnel is up, and only once.
        QCOMPARE(events.log, QStringList{"connect"});
        proxy.Send(Blob("through"));
        QTRY_COMPARE(events.blobs, QList<QByteArray>{"through"});
    } else {
        // After a refused tunnel, closing the proxy side gives exactly one disconnect and no
        // connect.
        proxy.Close();
        QTRY_COMPARE(events.Count("disconnect"), 1);
        QCOMPARE(events.Count("connect"), 0);
        QVERIFY(!client.Active());
    }
}

void TestTBBClient::handlerErrorKeepsFraming()
{
    LoopbackPeer peer;
    TBBClient client;
    QList<QByteArray> blobs;
    // The handler throws on "bad". The warning must name the exception's message, and the two
    // blobs after it in the same write must still be delivered, which shows the length framing
    // stays in step.
    client.OnRead = [&](const QByteArray &blob) {
        blobs << blob;
        if (blob == "bad")
            throw std::runtime_error("decoder failed");
    };
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    // ignoreMessage must come before the send, so the exact expected warning is matched when it is
    // logged.
    QTest::ignoreMessage(QtWarningMsg, "TBBClient: an event handler failed and was stopped: decoder failed");
    peer.Send(Blob("bad") + Blob("good") + Blob("also good"));
    QTRY_COMPARE(blobs, (QList<QByteArray>{"bad", "good", "also good"}));
}

void TestTBBClient::disconnectMidBlobLosesItOnly()
{
    LoopbackPeer peer;
    TBBClient client;
    Events events;
    events.Attach(client);
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    // Blob("cut short") is 13 bytes, and left(7) keeps its length and 3 data bytes. Only "kept"
    // can be delivered.
    peer.Send(Blob("kept") + Blob("cut short").left(7));
    peer.Close();
    QTRY_COMPARE(events.Count("disconnect"), 1);
    QCOMPARE(events.blobs, QList<QByteArray>{"kept"});

    // On reconnecting, the next blob must be read from its own length. This holds only if the
    // leftover 3 bytes were dropped at the disconnect.
    client.SetActive(true);
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());
    peer.Send(Blob("first after reconnect"));
    QTRY_COMPARE(events.blobs.size(), 2);
    QCOMPARE(events.blobs.last(), QByteArray("first after reconnect"));
}

// A QCoreApplication is created, with the event loop the sockets and QTRY macros need.
QTEST_GUILESS_MAIN(TestTBBClient)
#include "tst_tbbclient.moc"
