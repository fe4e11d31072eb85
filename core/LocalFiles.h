#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// Writes to the small option files that several windows share.

// Separates the account name from the room text in a favourite-room line of
// Data/favorite.dat ("ann" + U+00E6 + "General(Lobby)").
inline constexpr QChar FavoriteSeparator = QChar(0x00E6);

// Sets line `index` (0-based) of Data/opt.dat to `value`, keeping the other lines. A
// file that is missing or too short is first filled up with empty lines.
void SetOptionLine(int index, const QString &value, const QString &programFolder);

// Data/favorite.dat: line 1 the automatic-login switch, then one line per favourite
// room of an account: name, the single byte 0xE6, the room text. The rest of each line
// is UTF-8. In memory the byte is FavoriteSeparator. A byte 0xE6 that starts a UTF-8
// character (two continuation bytes follow) is that character, not the separator.
std::optional<QStringList> ReadFavoriteLines(const QString &path);
bool WriteFavoriteLines(const QString &path, const QStringList &lines);
QByteArray EncodeFavoriteLine(const QString &line);
QString DecodeFavoriteLine(const QByteArray &bytes);

// One favourite-room line taken apart: the owner is the text before the first
// separator, the room the text after it, both trimmed; a line without the separator
// has an empty owner.
struct FavoriteLine
{
    QString owner;
    QString room;
};
FavoriteLine ParseFavoriteLine(const QString &line);

// Sets line 1 (the automatic-login switch) of Data/favorite.dat, keeping every other
// line as it is; a missing or empty file gets the one line.
bool SetAutoLoginLine(const QString &value, const QString &programFolder);

// Appends the favourite-room line of the account and room to Data/favorite.dat unless
// a line equal to it (blanks around ignored) is there already. Without the file nothing
// happens. True when the line was appended.
bool AddFavoriteRoom(const QString &room, const QString &ownName, const QString &programFolder);
