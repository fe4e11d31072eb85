#pragma once

#include <QString>

class ClientConnection;

// A request the database could not serve is an error, never an empty or "not found"
// answer: it is logged with the database's reason, and a member who waits for the
// answer is told in a box (RSysShowMsg) to try again.
namespace DatabaseFailure {

void Log(ClientConnection &connection, const QString &request, const QString &error);
void Answer(ClientConnection &connection, const QString &request, const QString &error);

} // namespace DatabaseFailure
