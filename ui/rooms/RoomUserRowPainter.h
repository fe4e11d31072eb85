#pragma once

#include "RoomUser.h"
#include "TResForm.h"

#include <QColor>
#include <QList>
#include <QString>

// One thing a user-list row draws, relative to the row's top left corner: a named
// picture, a country flag or the name. The delegate carries the steps out; tests read
// them.
struct RoomUserDrawStep
{
    enum class Kind
    {
        Picture,
        Flag,
        Text
    };

    Kind StepKind = Kind::Text;
    int X = 0;
    int Y = 0;
    int Width = 0; // pictures and flags are drawn at this size
    int Height = 0;
    TResForm::Picture Picture = TResForm::Picture::TextOff;
    int FlagNumber = 0;
    QString Text;
    QColor Colour;
    QString FontName;
    bool Bold = true;

    bool operator==(const RoomUserDrawStep &) const = default;
};

// What a row of the room's user list draws, without a widget: the red dot of a
// restricted user, video, voice or microphone or hand, the country flag, then the name
// with "@" and the colour of the user's level.
class RoomUserRowPainter
{
public:
    static QList<RoomUserDrawStep> Draw(const RoomUser &user, const QString &fontName);

    // The name as the row writes it: "@" in front for a room admin and for levels "2",
    // "3" and "4".
    static QString NameText(const RoomUser &user);
    // Level "3" is red whatever the name colour; every other level the name colour.
    static QColor NameColour(const RoomUser &user);
    // The flag number a flag index stands for, or -1 when no flag is drawn.
    static int FlagNumberOf(const QString &flagIndex);

    static constexpr int RowHeight = 18;
    static constexpr int NameX = 40;
};
