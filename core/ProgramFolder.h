#pragma once

#include <QString>

// The program folder is the root of every local file. Paths below it are written with
// "/" and one spelling per folder; the root itself always ends with "/".

namespace Folder {
inline const QString Data = QStringLiteral("Data");
inline const QString WebPages = QStringLiteral("WebPages");
inline const QString WebImages = QStringLiteral("WebPages/Images");
inline const QString Sound = QStringLiteral("Data/Sound");
inline const QString Lang = QStringLiteral("Data/Lang");
inline const QString Temp = QStringLiteral("Data/Temp");
inline const QString Favorites = QStringLiteral("Favorites");
// The program's own HTTP cache (see ClearUrlCache).
inline const QString Cache = QStringLiteral("Data/Cache");
} // namespace Folder

namespace LocalFile {
inline const QString InitIp = QStringLiteral("init_ip.ini");
inline const QString Options = QStringLiteral("Data/opt.dat");
inline const QString Font = QStringLiteral("Data/font.dat");
inline const QString HotKey = QStringLiteral("Data/hotkey.dat");
inline const QString Users = QStringLiteral("Data/user.dat");
inline const QString Countries = QStringLiteral("Data/country.dat");
inline const QString Favorite = QStringLiteral("Data/favorite.dat");
inline const QString EchoPreset = QStringLiteral("Data/EchoPreset.dat");
inline const QString CamConfig = QStringLiteral("Data/cam.cfg");
inline const QString CaptureRate = QStringLiteral("Data/vspeed.dat");
inline const QString MsgPage = QStringLiteral("Data/msg.html");
inline const QString ChatPage = QStringLiteral("Data/chat.html");
inline const QString SmilePage = QStringLiteral("Data/smile.html");
inline const QString Services = QStringLiteral("Data/services.ini");
// Where the main window and the conversation windows were last (WindowPositions).
inline const QString WindowPositions = QStringLiteral("Data/windows.ini");
// The user's settings that have no file of their own (INI).
inline const QString UserSettings = QStringLiteral("Data/settings.ini");
} // namespace LocalFile

// The installed defaults a fresh program folder is seeded from (Qt resources mirroring
// the program folder: ":/defaults/Data/country.dat", ...).
inline const QString DefaultsRoot = QStringLiteral(":/defaults");

// Picks the program folder:
// - `dataDir` when given;
// - else `executableFolder` when it is writable and holds init_ip.ini or Data (a
//   portable install);
// - else `<dataHome>/parlomex`.
// The result is absolute, cleaned and ends with "/". Nothing is created.
QString ChooseProgramFolder(const QString &dataDir, const QString &executableFolder, const QString &dataHome);

// ChooseProgramFolder with this executable's folder and the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share).
QString ProgramFolder(const QString &dataDir);

// Creates the folder when missing. A folder without a Data folder is new: the files
// under `defaultsRoot` are copied into it, keeping their relative paths; files that
// already exist are never overwritten. False when the folder cannot be created.
bool PrepareProgramFolder(const QString &folder, const QString &defaultsRoot = DefaultsRoot);
