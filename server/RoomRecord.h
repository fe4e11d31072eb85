#pragma once

#include <QList>
#include <QString>

// The room directory as stored: categories, their sub-categories and the rooms in
// them. Names are what the client matches its fixed category tree against.
struct RoomCategory
{
    qint64 Id = 0;
    QString Name;
    int Position = 0;
};

struct RoomSubCategory
{
    qint64 Id = 0;
    qint64 CategoryId = 0;
    QString Name;
    int Position = 0;
};

struct RoomRecord
{
    qint64 Id = 0;
    qint64 Number = 0; // the number the directory shows and the locked-room panel sends
    QString Name;      // unique without regard to letter case
    qint64 SubCategoryId = 0;
    qint64 OwnerId = 0; // 0: no owner
    QString Owner;      // the owner's name, read with the room
    QString LockWord;   // empty: not locked
    QString AdminCode;  // empty: none
    QString Codec = QStringLiteral("Speex8");
    QString Welcome;
    QString StaticText;
    QString Rating = QStringLiteral("G");
    qint64 Colour = 0;
    int MinUsers = 0;
    int MaxUsers = 0; // 0: no maximum
    QString Url;
    bool Featured = false;
    bool Live = false;
    QString Comment;
    QString BannedText;
    QString Status = QStringLiteral("1");
    QString VoiceMode = QStringLiteral("1"); // "1" free, "2" admin controlled, "3" auto voice

    bool Locked() const { return !LockWord.trimmed().isEmpty(); }
};

struct DirectoryContents
{
    QList<RoomCategory> Categories;
    QList<RoomSubCategory> SubCategories;
    QList<RoomRecord> Rooms;
};
