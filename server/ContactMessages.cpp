/*
 * Builds the wire text that moves a contact row in a client from one shown presence to another.
 * Small builders each make one command (OnLine, CLOnLine, CLOffLine, OffLine, RSET_STATUS).
 * ForWatcher, Listed and OwnRow join them in the order the client needs, removing a row by its
 * exact old text before adding the new one. Every function returns bytes to send and keeps no
 * state.
 */
#include "ContactMessages.h"

#include "WireMessage.h"

namespace ContactMessages {

namespace {

// An age of 0 or below goes out as an empty field rather than a number.
QString AgeText(const AccountRecord &account)
{
    return account.Age > 0 ? QString::number(account.Age) : QString();
}

// A plain row shows the bare name with no message; for example, name "ann" with display
// "ann[busy]" is not plain.
bool IsPlain(const AccountRecord &account, const QString &display)
{
    return display == account.Name;
}

// A row the client has just added has no status: it draws that as online.
QByteArray StatusOfNewRow(const ShownPresence &shown)
{
    return shown.Status == u"ONLINE" ? QByteArray() : SetStatus(shown.Display, shown.Status);
}

} // namespace

QByteArray OnLine(const AccountRecord &account)
{
    // The thirteen fields sit where the client reads them, with the unused ones sent blank and the
    // id last.
    return BuildWireMessage(u"OnLine", {account.Name,
                                        account.Country,
                                        account.Sex,
                                        AgeText(account),
                                        {},
                                        {},
                                        {},
                                        {},
                                        QString::number(account.Colour),
                                        {},
                                        account.IconIndex,
                                        {},
                                        QString::number(account.Id)});
}

QByteArray CLOnLine(const AccountRecord &account, const QString &display)
{
    // There are twelve fields here against OnLine's thirteen: the tenth is a literal 0, and the id
    // follows the icon index directly.
    return BuildWireMessage(u"CLOnLine", {display,
                                          account.Country,
                                          account.Sex,
                                          AgeText(account),
                                          {},
                                          {},
                                          {},
                                          {},
                                          QString::number(account.Colour),
                                          QStringLiteral("0"),
                                          account.IconIndex,
                                          QString::number(account.Id)});
}

QByteArray CLOffLine(const AccountRecord &account)
{
    return BuildWireMessage(u"CLOffLine", {account.Name, QString::number(account.Id)});
}

QByteArray OffLine(const QString &display)
{
    return BuildWireMessage(u"OffLine", {display});
}

QByteArray SetStatus(const QString &display, const QString &status)
{
    return BuildWireMessage(u"RSET_STATUS", {display, status});
}

QByteArray ForWatcher(const AccountRecord &account, const ShownPresence &from, const ShownPresence &to)
{
    // On going offline, the online row is removed by the text it showed and the offline row is
    // added by name; an account that was already offline gets nothing.
    if (!to.Online)
        return from.Online ? OffLine(from.Display) + CLOffLine(account) : QByteArray();
    if (!from.Online) {
        // OnLine moves the plain name from the offline group; a row with a message
        // then replaces the plain one.
        QByteArray text = OnLine(account);
        if (!IsPlain(account, to.Display))
            text += OffLine(account.Name) + CLOnLine(account, to.Display);
        return text + StatusOfNewRow(to);
    }
    // A display change while online, such as "ann" to "ann[busy]", removes "ann" and adds
    // "ann[busy]", because OffLine matches by whole text.
    if (from.Display != to.Display)
        return OffLine(from.Display) + CLOnLine(account, to.Display) + StatusOfNewRow(to);
    // RSET_STATUS finds the row by prefix, so a status change alone needs no removal. Equal
    // presences give empty bytes.
    if (from.Status != to.Status)
        return SetStatus(to.Display, to.Status);
    return {};
}

QByteArray Listed(const AccountRecord &account, const ShownPresence &shown)
{
    if (!shown.Online)
        return CLOffLine(account);
    // CLOnLine of the plain name takes it out of the offline group, where a client
    // that lost its link still has it.
    QByteArray text = CLOnLine(account, account.Name);
    if (!IsPlain(account, shown.Display))
        text += OffLine(account.Name) + CLOnLine(account, shown.Display);
    return text + StatusOfNewRow(shown);
}

QByteArray OwnRow(const QString &name, const QString &from, const QString &to)
{
    // Going back to the bare name takes one changeMeMessage from the old text, for example from
    // "ann[busy]" to "ann".
    if (to == name)
        return BuildWireMessage(u"changeMeMessage", {from, {}, name});
    // mid skips name.size() characters, so to must begin with name; "ann" and "ann[busy]" give
    // "[busy]".
    const QString message = to.mid(name.size()); // "[" message "]"
    QByteArray text;
    // A row that carried a message is first reset to the bare name and then given the new one;
    // from "ann", only the second message is sent.
    if (from != name)
        text = BuildWireMessage(u"changeMeMessage", {from, {}, name});
    return text + BuildWireMessage(u"changeMeMessage", {name, message, {}});
}

} // namespace ContactMessages
