#pragma once

#include <QChar>
#include <QString>

// Writes to the small option files that several windows share.

// Separates the account name from the room text in a favourite-room line of
// Data/favorite.dat ("ann" + U+00E6 + "General(Lobby)").
inline constexpr QChar FavoriteSeparator = QChar(0x00E6);

// Sets line `index` (0-based) of Data/opt.dat to `value`, keeping the other lines. A
// file that is missing or too short is first filled up with empty lines.
void SetOptionLine(int index, const QString &value, const QString &programFolder);

// Appends the favourite-room line of the account and room to Data/favorite.dat unless
// a line equal to it (blanks around ignored) is there already. Without the file nothing
// happens. True when the line was appended.
bool AddFavoriteRoom(const QString &room, const QString &ownName, const QString &programFolder);
