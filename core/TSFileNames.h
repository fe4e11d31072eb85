#pragma once

#include <QString>

// Where received files go, and the names they get there. A file name that came from
// the network never names a folder: it is reduced to a plain base name first.
namespace ReceivedFiles {

// The user's documents folder + "/parlomex/Received Files".
QString DefaultFolder();

// The last part of a name after any "/" or "\", without control characters; a name
// that is nothing, "." or ".." becomes "received file". At most 200 characters
// (keeping the extension), so that the name fits every file system with room for a
// numbered variant.
QString SafeBaseName(const QString &name);

// `folder` + "/" + `name`, or "name (2).ext", "name (3).ext", ... when that exists.
QString FreePath(const QString &folder, const QString &name);

// Moves a completely received file to the target the user chose. When that fails (no
// target, the target exists, the folder cannot be written) the file goes to a free
// name in `folder` instead. The path where the file ended, or empty when it could be
// moved nowhere (it is then left where it was).
QString Place(const QString &receivedPath, const QString &target, const QString &folder, const QString &name);

} // namespace ReceivedFiles
