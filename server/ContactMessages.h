#pragma once

#include "AccountRecord.h"
#include "Session.h"

#include <QByteArray>

// The wire text that brings a contact row in a client from what it holds to what it
// should hold.
//
// The client finds a row by its whole text in OffLine, CLOffLine and RDelCList, and by
// prefix in RSET_STATUS and changeMeMessage, and changeMeMessage also rewrites the
// receiving member's own status box. So rows of other members are changed only by
// removing the old text and adding the new one, each named exactly as the client
// holds it; changeMeMessage goes to the member whose own row it is.
namespace ContactMessages {

QByteArray OnLine(const AccountRecord &account);
QByteArray CLOnLine(const AccountRecord &account, const QString &display);
QByteArray CLOffLine(const AccountRecord &account);
QByteArray OffLine(const QString &display);
QByteArray SetStatus(const QString &display, const QString &status);

// To a member who lists account: from the row it holds to the row it should hold.
QByteArray ForWatcher(const AccountRecord &account, const ShownPresence &from, const ShownPresence &to);

// The answer for one listed contact (GetAllOnLine, GetCList, AddCList). It also clears
// an offline row that the client kept from an earlier session.
QByteArray Listed(const AccountRecord &account, const ShownPresence &shown);

// To the member itself: its own row from one text to another.
QByteArray OwnRow(const QString &name, const QString &from, const QString &to);

} // namespace ContactMessages
