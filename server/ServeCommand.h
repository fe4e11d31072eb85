#pragma once

#include <QString>

struct CommandLine;

// "parlomexd serve": runs the server until SIGTERM, SIGINT or SIGHUP. Returns the exit status.
int RunServe(const CommandLine &line, const QString &dataDir);
