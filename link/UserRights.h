#pragma once

#include <QString>

// Rank colours, as the server sends them (Windows colour values 0x00BBGGRR).
namespace RankColor {
constexpr quint32 Basic = 0x000000;
constexpr quint32 Plus = 0xFF0000;
constexpr quint32 Extream = 0x008000;
constexpr quint32 ExtreamAlt = 0xFF00FF;
constexpr quint32 Vip = 0xFF0080;
constexpr quint32 Gold = 0x00D5FF;
constexpr quint32 Help = 0x0000A9;
constexpr quint32 Staff = 0x0000AA; // Support, Tech and Sales share it
constexpr quint32 CoAdmin = 0x0000AB;
constexpr quint32 FullAdmin = 0x0000AC;
constexpr quint32 TopAdmin = 0x0000AD;
} // namespace RankColor

// The own user's rights: rank and the limits that follow from it. Zero-filled until the
// login answer sets it.
struct AUserDataPer
{
    int userId = 0;
    QString name;
    int accountType = 0;
    quint32 colour = 0;
    int roomLimit = 0;
    int webcamLimit = 0;
    int contactLimit = 0;
    bool topAdmin = false;
    QString rankName;
};

// Fills the record. The colour is first brought in line with the account type (a basic
// account cannot wear a staff colour), then rank name and limits follow the colour; a
// colour of no rank leaves the limits as they were.
void SetUserRights(AUserDataPer &rights, int userId, int accountType, const QString &name, quint32 colour);

// Staff ranks have no limits; every other rank may reach its limit and no further.
bool MayOpenRooms(const AUserDataPer &rights, int count);
bool MayViewWebcams(const AUserDataPer &rights, int count);
bool MayHaveContacts(const AUserDataPer &rights, int count);
