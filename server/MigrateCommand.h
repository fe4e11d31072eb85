#pragma once

#include <QString>
#include <QTextStream>

struct CommandLine;

// `parlomexd migrate-to URL`: copies the SQLite database of the data folder into the
// PostgreSQL database URL names, every table in the migrations' order, in one
// transaction, and checks that each table holds as many rows as the source; prints
// "TABLE ROWS" for each. The target must hold no data of its own.
int RunMigrateTo(const CommandLine &line, const QString &dataDir, QTextStream &out, QTextStream &err);
