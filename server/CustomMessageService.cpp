/*
 * Checks and stores the status messages a member keeps on the server, and lists and deletes them.
 * Make validates the trimmed text here, hands the insert to m_writes and answers from the Saved
 * result. List reads m_contacts directly. Remove writes through m_writes and answers only on
 * failure. Field 2 of the message carries the text for Make and Remove.
 */
#include "CustomMessageService.h"

#include "ClientConnection.h"
#include "ContactStore.h"
#include "DatabaseFailure.h"
#include "MemberWrites.h"
#include "ServerLog.h"
#include "WireMessage.h"

bool CustomMessageService::IsReserved(const QString &text)
{
    // The text is compared in upper case, so "away now" and "Away Now" are reserved alike. A
    // single "-", "[" or "]" anywhere is enough, as in "back-soon".
    const QString upper = text.toUpper();
    if (upper.startsWith(u"I AM IN THE ROOM"))
        return true;
    for (const QStringView word : {u"DONOT DISTRUB ME", u"-", u"[", u"]", u"AWAY NOW"})
        if (upper.contains(word))
            return true;
    return false;
}

void CustomMessageService::Make(ClientConnection &connection, const WireMessage &message)
{
    const QString text = message.Field(2).trimmed();
    auto refuse = [&](const QString &reason, const QString &shown) {
        connection.Log(QStringLiteral("refused: MakeCustomMessage %1: %2").arg(reason, LogSafe(text)));
        connection.Send(BuildWireMessage(u"RSysShowMsg", {shown}));
    };
    bool control = false;
    // Any control character, such as a line break, makes the text invalid.
    for (const QChar c : text)
        control = control || c.category() == QChar::Other_Control;
    // The length is counted in UTF-16 units after trimming, so a text of 101 characters is
    // refused.
    if (text.isEmpty() || text.size() > kMaxLength || control) {
        refuse(QStringLiteral("empty, too long or with control characters"),
               QStringLiteral("A custom message is 1 to %1 characters.").arg(kMaxLength));
        return;
    }
    if (IsReserved(text)) {
        refuse(QStringLiteral("reserved words"),
               QStringLiteral("Error: This Custom Message is reserved, or disallowed words.\rPlease try again!"));
        return;
    }
    const qint64 own = connection.CurrentSession()->Account.Id;
    struct Result
    {
        ContactStore::Saved Saved = ContactStore::Saved::Failed;
        QString Error;
    };
    m_writes.Run<Result>(
        connection,
        [own, text](DatabaseThread::Stores &stores) {
            const ContactStore::Saved saved = stores.Contacts.AddCustomMessage(own, text, kMaxMessages);
            // The error text is taken only for Failed; the other outcomes carry an empty one.
            return Result{saved, saved == ContactStore::Saved::Failed ? stores.Contacts.Error() : QString()};
        },
        [text](ClientConnection *member, const Result &result) {
            if (!member)
                return;
            switch (result.Saved) {
            case ContactStore::Saved::Added:
            // A text that is already saved is answered as a success, the same as a new one.
            case ContactStore::Saved::AlreadyThere:
                member->Send(BuildWireMessage(u"RMakeCustomMessage", {}));
                break;
            case ContactStore::Saved::Full:
                member->Log(QStringLiteral("refused: MakeCustomMessage over the limit of %1: %2")
                                .arg(kMaxMessages)
                                .arg(LogSafe(text)));
                member->Send(BuildWireMessage(
                    u"RSysShowMsg", {QStringLiteral("You can keep at most %1 custom messages.").arg(kMaxMessages)}));
                break;
            case ContactStore::Saved::Failed:
                DatabaseFailure::Answer(*member, QStringLiteral("MakeCustomMessage"), result.Error);
                break;
            }
        });
}

void CustomMessageService::List(ClientConnection &connection, const WireMessage &message)
{
    bool read = false;
    const QStringList texts = m_contacts.CustomMessages(connection.CurrentSession()->Account.Id, &read);
    if (!read) {
        DatabaseFailure::Answer(connection, message.Command, m_contacts.Error());
        return;
    }
    QByteArray text;
    for (const QString &saved : texts)
        text += BuildWireMessage(u"RGetCustomMessage", {saved});
    if (!text.isEmpty())
        connection.Send(text);
}

void CustomMessageService::Remove(ClientConnection &connection, const WireMessage &message)
{
    const qint64 own = connection.CurrentSession()->Account.Id;
    m_writes.Run<WriteOutcome>(
        connection,
        [own, text = message.Field(2)](DatabaseThread::Stores &stores) {
            return WriteOutcome::Of(stores.Contacts.RemoveCustomMessage(own, text), stores.Contacts);
        },
        [](ClientConnection *member, const WriteOutcome &outcome) {
            // A successful removal sends nothing back to the client.
            if (member && !outcome.Ok)
                DatabaseFailure::Answer(*member, QStringLiteral("removeCustomMessage"), outcome.Error);
        });
}
