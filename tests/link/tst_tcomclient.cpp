/*
 * Tests TComClient against a LoopbackPeer. Lifecycle callbacks come in a fixed order, and incoming
 * frames are delivered as bodies whatever the write boundaries. Outgoing requests are sealed, and
 * the peer unpacks them with FrameAssembler, OpenEnvelopes and NextWireMessage. Other cases cover
 * an HTTP CONNECT proxy with and without Basic authorization and a refused tunnel. They also cover
 * handler exceptions, closing the link from inside OnRead, and a refused connection that reports
 * only an error.
 */
#include "FrameAssembler.h"
#include "LoopbackPeer.h"
#include "TComClient.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QTest>

#include <stdexcept>

namespace {

// Everything the link reported to its owner, in order.
struct Events
{
    // Callback names in the order they fired, so tests can check both order and counts.
    QStringList log;
    QList<QByteArray> bodies;

    void Attach(TComClient &client)
    {
        client.OnLookup = [this] { log << "lookup"; };
        client.OnConnecting = [this] { log << "connecting"; };
        client.OnConnect = [this] { log << "connect"; };
        client.OnDisconnect = [this] { log << "disconnect"; };
        client.OnError = [this] { log << "error"; };
        client.OnRead = [this](const QByteArray &body) { bodies << body; };
    }
    int Count(const char *event) const { return int(log.count(QString::fromLatin1(event))); }
};

// Server-side writes use the library's own FrameText, so they match what the client parses.
QByteArray Frame(const QByteArray &body)
{
    return FrameText(body);
}

void Open(TComClient &client, quint16 port)
{
    client.SetHost("127.0.0.1");
    client.SetPort(port);
    client.SetActive(true);
}

} // namespace

class TestTComClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectsAndExchangesFrames();
    void requestWhileDownIsDropped();
    void disconnectMidBodyLosesItOnly();
    void proxyTunnel_data();
    void proxyTunnel();
    void proxyRefusal();
    void handlerErrorIsContained();
    void closingInsideOnReadStopsTheChunk();
    void refusedConnectionIsQuiet();
};

void TestTComClient::connectsAndExchangesFrames()
{
    LoopbackPeer peer;
    TComClient client;
    Events events;
    events.Attach(client);
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());
    // A direct connection reports lookup, then connecting, then connect.
    QCOMPARE(events.log, (QStringList{"lookup", "connecting", "connect"}));

    // Server to client: two frames in one write, then one frame in three writes.
    const QByteArray first = BuildWireMessage(u"R_CLIENT_SHAKE_HAND", {QStringLiteral("ok")});
    const QByteArray second = BuildWireMessage(u"p", {});
    // SealRequest already returns a complete frame; the body the client delivers is everything
    // after its first 8 bytes.
    const QByteArray third = SealRequest(QByteArray(500, 'q'));
    peer.Send(Frame(first) + Frame(second));
    QTRY_COMPARE(events.bodies.size(), 2);
    // A 5-byte first piece leaves the header incomplete. The short waits make each piece arrive as
    // a separate read.
    peer.Send(third.left(5));
    QTest::qWait(20);
    peer.Send(third.mid(5, 100));
    QTest::qWait(20);
    peer.Send(third.mid(105));
    QTRY_COMPARE(events.bodies.size(), 3);
    QCOMPARE(events.bodies, (QList<QByteArray>{first, second, third.mid(8)}));

    // Client to server: one sealed frame the peer can open and cut.
    const QByteArray request =
        BuildWireMessage(u"Login", {QStringLiteral("ann"), QStringLiteral("\u041A\u041C")}) +
        BuildWireMessage(u"p", {});
    // SendRequest returns true while connected.
    QVERIFY(client.SendRequest(request));
    FrameAssembler peerFrames;
    QList<QByteArray> received;
    // Each retry reads whatever has arrived and feeds it to a peer-side assembler, until one whole
    // frame has come out.
    QTRY_VERIFY(([&] {
        peerFrames.Feed(peer.Socket()->readAll(), [&](const QByteArray &body) {
            received << body;
            return true;
        });
        return !received.isEmpty();
    }()));
    // Opening the sealed body must give back exactly the bytes that were passed to SendRequest.
    std::optional<QByteArray> opened = OpenEnvelopes(received.first());
    QVERIFY(opened.has_value());
    QCOMPARE(*opened, request);
    WireMessage message;
    QVERIFY(NextWireMessage(*opened, message));
    // Field 2 is the second argument after the message name. It checks that non-ASCII text
    // survives the round trip.
    QCOMPARE(message.Field(2), QStringLiteral("\u041A\u041C"));
}

void TestTComClient::requestWhileDownIsDropped()
{
    LoopbackPeer peer;
    TComClient client;
    // Sending before any connection is refused with false.
    QVERIFY(!client.SendRequest(BuildWireMessage(u"p", {})));

    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());
    client.SetActive(false);
    QTRY_VERIFY(!client.Active());
    // After SetActive(false), sending is refused as well. Once the peer's socket has closed with
    // nothing waiting, no data was queued and sent later.
    QVERIFY(!client.SendRequest(BuildWireMessage(u"p", {})));
    QTRY_COMPARE(peer.Socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(peer.Socket()->bytesAvailable(), 0);
}

void TestTComClient::disconnectMidBodyLosesItOnly()
{
    LoopbackPeer peer;
    TComClient client;
    Events events;
    events.Attach(client);
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    // The second frame is cut off before its end.
    peer.Send(Frame("complete") + Frame("never finished").left(12));
    peer.Close();
    // The disconnect is reported once and not as an error, and only the complete frame was
    // delivered.
    QTRY_COMPARE(events.Count("disconnect"), 1);
    QVERIFY(!client.Active());
    QCOMPARE(events.bodies, QList<QByteArray>{"complete"});
    QCOMPARE(events.Count("error"), 0);

    // The new connection must parse "fresh start" from its own header, so nothing from the cut
    // frame may be left over.
    client.SetActive(true);
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());
    peer.Send(Frame("fresh start"));
    QTRY_COMPARE(events.bodies.size(), 2);
    QCOMPARE(events.bodies.last(), QByteArray("fresh start"));
}

void TestTComClient::proxyTunnel_data()
{
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("without authorization")
        << false
        << QByteArray("CONNECT chat.example:20049 HTTP/1.0\r\n"
                      "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n");
    // "ann:s3cret:x" in Base64
    QTest::newRow("with Basic authorization")
        << true
        << QByteArray("CONNECT chat.example:20049 HTTP/1.0\r\n"
                      "Proxy-Authorization: Basic YW5uOnMzY3JldDp4\r\n"
                      "User-Agent: Mozilla/4.08 [en] (WinNT; U ;Nav)\r\n\r\n");
}

void TestTComClient::proxyTunnel()
{
    QFETCH(bool, auth);
    QFETCH(QByteArray, request);

    LoopbackPeer proxy;
    TComClient client;
    Events events;
    events.Attach(client);
    client.UseProxy = true;
    client.ProxyAuth = auth;
    client.ProxyUser = "ann";
    client.ProxyPassword = "s3cret:x";
    client.TargetHost = "chat.example";
    client.TargetPort = "20049";
    Open(client, proxy.Port());
    QVERIFY(proxy.Accept());

    QCOMPARE(proxy.ReceiveUntil("\r\n\r\n"), request);
    // Before the proxy answers, the client is neither Active nor has it fired connect.
    QVERIFY(!client.Active());
    QCOMPARE(events.Count("connect"), 0);

    proxy.Send("HTTP/1.0 200 Connection established\r\n\r\n");
    QTRY_VERIFY(client.Active());
    QCOMPARE(events.Count("connect"), 1);
    // The proxy's reply belongs to the tunnel setup and must not reach OnRead.
    QVERIFY(events.bodies.isEmpty());

    // Through the tunnel, frames flow as usual.
    proxy.Send(Frame("after the tunnel"));
    QTRY_COMPARE(events.bodies, QList<QByteArray>{"after the tunnel"});
}

void TestTComClient::proxyRefusal()
{
    LoopbackPeer proxy;
    TComClient client;
    Events events;
    events.Attach(client);
    client.UseProxy = true;
    client.TargetHost = "chat.example";
    client.TargetPort = "20049";
    Open(client, proxy.Port());
    QVERIFY(proxy.Accept());
    proxy.ReceiveUntil("\r\n\r\n");

    proxy.Send("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
    // A 407 answer gives one error and leaves the client's socket unconnected. It never fires
    // connect, and the proxy side sees the link closed.
    QTRY_COMPARE(events.Count("error"), 1);
    QVERIFY(!client.Active());
    QCOMPARE(client.Socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(events.Count("connect"), 0);
    QVERIFY(events.bodies.isEmpty());
    QTRY_COMPARE(proxy.Socket()->state(), QAbstractSocket::UnconnectedState);
}

void TestTComClient::handlerErrorIsContained()
{
    LoopbackPeer peer;
    TComClient client;
    QList<QByteArray> bodies;
    // The exception must be caught and logged with its message. The next frame in the same write,
    // and a later write, are still delivered, and the link stays Active.
    client.OnRead = [&](const QByteArray &body) {
        bodies << body;
        if (body == "boom")
            throw std::runtime_error("handler failed");
    };
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    QTest::ignoreMessage(QtWarningMsg, "TComClient: an event handler failed and was stopped: handler failed");
    peer.Send(Frame("boom") + Frame("after"));
    QTRY_COMPARE(bodies, (QList<QByteArray>{"boom", "after"}));
    peer.Send(Frame("later"));
    QTRY_COMPARE(bodies.size(), 3);
    QVERIFY(client.Active());
}

void TestTComClient::closingInsideOnReadStopsTheChunk()
{
    LoopbackPeer peer;
    TComClient client;
    Events events;
    events.Attach(client);
    // This replaces the OnRead set by Attach and shuts the link on the first body. The two frames
    // after it in the same chunk are never delivered, and the disconnect is reported once.
    client.OnRead = [&](const QByteArray &body) {
        events.bodies << body;
        client.SetActive(false);
    };
    Open(client, peer.Port());
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());

    peer.Send(Frame("one") + Frame("two") + Frame("three"));
    QTRY_COMPARE(events.Count("disconnect"), 1);
    QCOMPARE(events.bodies, QList<QByteArray>{"one"});
    QVERIFY(!client.Active());
}

void TestTComClient::refusedConnectionIsQuiet()
{
    TComClient client;
    Events events;
    events.Attach(client);
    // A port with no listener makes the connection fail. Only error fires, with neither connect
    // nor disconnect.
    Open(client, ClosedPort());
    QTRY_COMPARE(events.Count("error"), 1);
    QCOMPARE(events.Count("connect"), 0);
    QCOMPARE(events.Count("disconnect"), 0);
    QVERIFY(!client.Active());

    // A later attempt starts cleanly.
    LoopbackPeer peer;
    // The same client is reused with only its port changed, and it connects normally.
    client.SetPort(peer.Port());
    client.SetActive(true);
    QVERIFY(peer.Accept());
    QTRY_VERIFY(client.Active());
}

// A QCoreApplication is created, with the event loop the sockets and QTRY macros depend on.
QTEST_GUILESS_MAIN(TestTComClient)
#include "tst_tcomclient.moc"
