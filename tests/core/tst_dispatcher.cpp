#include "Dispatcher.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QTest>

// The framing rules of one frame body: opening, order, the handshake answers first,
// commands that end the body and errors that abandon it.
class TestDispatcher : public QObject
{
    Q_OBJECT

private:
    using Flow = Dispatcher::Flow;

    // "CMD" or "CMD:field" per message, joined in one wire text.
    static QByteArray Wire(const QStringList &messages)
    {
        QByteArray text;
        for (const QString &m : messages)
            text += BuildWireMessage(m.section(u':', 0, 0),
                                     m.contains(u':') ? QStringList{m.section(u':', 1)} : QStringList{});
        return text;
    }

    // A dispatcher that records "CMD" or "CMD:field" of what it handled. "END" ends the
    // body, "ERR" abandons it; the handshake answer is handled first and ends the body
    // unless its field is "ok".
    QStringList Run(const QByteArray &body)
    {
        QStringList handled;
        Dispatcher dispatcher;
        const auto record = [&handled](Flow flow) {
            return [&handled, flow](const WireMessage &m) {
                handled << (m.Field(1).isEmpty() ? m.Command : m.Command + u':' + m.Field(1));
                return flow;
            };
        };
        for (const char *word : {"A", "B", "C"})
            dispatcher.Register(QString::fromLatin1(word), record(Flow::Next));
        dispatcher.Register(QStringLiteral("END"), record(Flow::EndBody));
        dispatcher.Register(QStringLiteral("ERR"), record(Flow::Abandon));
        dispatcher.RegisterFirst(QStringLiteral("R_CLIENT_SHAKE_HAND"), [&handled](const WireMessage &m) {
            handled << QStringLiteral("R_CLIENT_SHAKE_HAND:") + m.Field(1);
            return m.Field(1) == u"ok" ? Flow::Next : Flow::EndBody;
        });
        dispatcher.HandleBody(body);
        return handled;
    }

private Q_SLOTS:
    void body_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("handled");

        QTest::newRow("in order") << QStringList{"A:1", "B:2", "C:3"} << QStringList{"A:1", "B:2", "C:3"};
        QTest::newRow("unknown word ignored") << QStringList{"A", "Unknown", "B"} << QStringList{"A", "B"};
        QTest::newRow("ends body") << QStringList{"A", "END", "B"} << QStringList{"A", "END"};
        QTest::newRow("error abandons the rest")
            << QStringList{"A", "ERR", "B", "C"} << QStringList{"A", "ERR"};
        QTest::newRow("handshake answer first") << QStringList{"A", "B", "R_CLIENT_SHAKE_HAND:ok", "C"}
                                                << QStringList{"R_CLIENT_SHAKE_HAND:ok", "A", "B", "C"};
        QTest::newRow("wrong handshake drops the whole body")
            << QStringList{"A", "B", "R_CLIENT_SHAKE_HAND:bad", "C"}
            << QStringList{"R_CLIENT_SHAKE_HAND:bad"};
        QTest::newRow("case matters") << QStringList{"a", "A"} << QStringList{"A"};
    }

    void body()
    {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, handled);
        QCOMPARE(Run(SealEnvelope(Wire(messages))), handled);
    }

    void bodyOfSeveralEnvelopes()
    {
        // Each envelope is opened and the texts are joined: a message ending the body
        // in the first envelope drops those of the second too.
        QCOMPARE(Run(SealEnvelope(Wire({"A"})) + SealEnvelope(Wire({"B"}))), (QStringList{"A", "B"}));
        QCOMPARE(Run(SealEnvelope(Wire({"END"})) + SealEnvelope(Wire({"B"}))), QStringList{"END"});
    }

    void shortBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("handled");
        QTest::newRow("short wire text as it stands") << QByteArray("\x9A"
                                                                    "A\x9C")
                                                      << QStringList{"A"};
        QTest::newRow("no message start") << QByteArray("ABC") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void shortBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, handled);
        QCOMPARE(Run(body), handled);
    }

    void unopenableBodyIsDropped()
    {
        // A valid shift ("PT" is 04) and then key characters that are not digits: the
        // body cannot be trusted at all, even wire text that stands in it as it is.
        const QByteArray body = QByteArray("PT") + QByteArray(40, 'x') + Wire({"A"});
        QVERIFY(!OpenEnvelopes(body).has_value());
        QCOMPARE(Run(body), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
