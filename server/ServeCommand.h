#pragma once

#include <QString>
#include <QStringList>

struct CommandLine;

// "parlomexd serve": runs the server until SIGTERM, SIGINT or SIGHUP. Returns the exit status.
int RunServe(const CommandLine &line, const QString &dataDir);
// The options serve takes, --data-dir and --config among them.
QStringList ServeOptions();
