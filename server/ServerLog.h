#pragma once

#include <QString>

// One line to standard error per connection event and per refusal. Nothing that could
// be a password is ever passed here.
void LogLine(const QString &line);

// A text a client sent, made fit for one log line: control characters escaped, cut
// to a readable length.
QString LogSafe(const QString &text);
