#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The room windows' composing settings kept between runs: "FontName", "FontSize" (the
// size list's index) and "FontColor" (a colour number, red in the low byte) under
// "Software/Parlomex" in Data/settings.ini, the user's settings file. A key that is not
// there reads as nothing, so the window keeps its default.
struct RoomComposerSettings
{
    std::optional<QString> fontName;
    std::optional<int> fontSize;
    std::optional<QColor> fontColor;

    static RoomComposerSettings Read(const QString &programFolder);
    // Writes the keys that hold a value.
    void Write(const QString &programFolder) const;

    // The colour number of a colour and back: 0x00BBGGRR.
    static int ColourNumber(const QColor &colour);
    static QColor ColourOfNumber(int number);
};
