#pragma once

#include <QString>

// The server's data folder: settings, database.
namespace DataFolder {

// $XDG_DATA_HOME/parlomexd (by default ~/.local/share/parlomexd).
QString Default();

// Creates the folder when missing, readable by its owner alone (it holds the password
// hashes). False with the reason when it cannot be used.
bool Prepare(const QString &dir, QString *error);

} // namespace DataFolder
