/*
 * Checks a room chat line against membership, text restrictions, size limits and a per-account
 * rate, then seals one ChatMsg frame and queues it for every member. Each refusal goes through
 * Refuse, which logs the reason and tells the sender with a TechMsg1 only for size and rate. Rate
 * budgets live in m_rates: one is created on an account's first message and dropped by Prune once
 * it has refilled, so the table shrinks only when Prune runs.
 */
#include "RoomChat.h"

#include "ClientConnection.h"
#include "EnvelopeKeys.h"
#include "RoomDirectory.h"
#include "ServerSettings.h"
#include "Session.h"
#include "WireMessage.h"

#include <QElapsedTimer>

// Creates the account's limiter on its first message, using the configured rate and burst; Take is
// given the shared clock's elapsed milliseconds.
bool RoomChat::TakeRate(qint64 member)
{
    auto it = m_rates.find(member);
    if (it == m_rates.end())
        it = m_rates.insert(member, RequestRateLimiter(m_settings.RoomMessagesPerSecond, m_settings.RoomMessageBurst));
    return it->Take(m_clock.elapsed());
}

void RoomChat::Prune()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_rates.begin(); it != m_rates.end();)
        it = it->Full(now) ? m_rates.erase(it) : std::next(it);
}

void RoomChat::Refuse(ClientConnection &connection, const QString &reason, const QString &notice)
{
    connection.Log(QStringLiteral("refused: ChatMsg %1").arg(reason));
    // An empty notice means the refusal is only logged and the sender gets no answer.
    if (!notice.isEmpty())
        connection.Send(BuildWireMessage(u"TechMsg1", {notice}));
}

void RoomChat::ChatMsg(ClientConnection &connection, const WireMessage &message)
{
    LiveRoom *room = m_directory.RoomNamed(message.Field(1));
    const RoomMember *sender = room ? room->Member(connection.Id()) : nullptr;
    if (!sender) {
        Refuse(connection, QStringLiteral("to a room the member is not in"), QString());
        return;
    }
    // A '1' in the first place of either of the member's restriction strings, or of the
    // server-wide Restrictions, blocks room text.
    if (sender->TextRestricted() || m_settings.Restrictions.startsWith(u'1')) {
        Refuse(connection, QStringLiteral("under a text restriction"), QString());
        return;
    }
    const QString &html = message.Fields[2];
    const QString &picture = message.Fields[3];
    if (html.size() > m_settings.MaxRoomMessageChars || picture.size() > m_settings.MaxRoomPictureBytes) {
        Refuse(connection, QStringLiteral("of %1 characters and a picture of %2").arg(html.size()).arg(picture.size()),
               QStringLiteral("Your message was not sent: it is too long."));
        return;
    }
    // The rate is taken only after the size check passes, so an oversized message does not use up
    // budget.
    if (!TakeRate(sender->AccountId)) {
        Refuse(connection, QStringLiteral("faster than the room message rate"),
               QStringLiteral("Your message was not sent: you are sending too fast. Wait a moment."));
        return;
    }
    QStringList fields{room->Record.Name, sender->Name, html};
    // The picture is appended only when present, so the frame carries three or four fields.
    if (!picture.isEmpty())
        fields << picture;
    const QByteArray frame = SealingKey::Shared().SealRequest(BuildWireMessage(u"ChatMsg", fields));
    // An empty result means sealing failed, logged as too long for one frame; no member gets
    // anything.
    if (frame.isEmpty()) {
        Refuse(connection, QStringLiteral("too long for one frame"), QString());
        return;
    }
    for (const RoomMember &member : room->Members)
        member.Connection->SendFrameSoon(frame);
}
