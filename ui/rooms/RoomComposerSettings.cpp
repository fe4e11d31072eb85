/*
 * Reads and writes the room composer's three saved values in an INI file under the program folder,
 * all inside one fixed group. Read leaves a field empty when its key is missing or, for the two
 * numbers, when the value is not an integer, so the caller keeps its default. Write sets only the
 * fields that hold a value and leaves the file's other keys as they were. A colour is stored as
 * one integer by ColourNumber and restored by ColourOfNumber.
 */
#include "RoomComposerSettings.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QSettings>

namespace {

const QString Group = QStringLiteral("Software/Parlomex");
const QString FontNameKey = QStringLiteral("FontName");
const QString FontSizeKey = QStringLiteral("FontSize");
const QString FontColorKey = QStringLiteral("FontColor");

QString SettingsFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(LocalFile::UserSettings);
}

std::optional<int> ReadNumber(const QSettings &settings, const QString &key)
{
    if (!settings.contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

RoomComposerSettings RoomComposerSettings::Read(const QString &programFolder)
{
    QSettings settings(SettingsFile(programFolder), QSettings::IniFormat);
    settings.beginGroup(Group);
    RoomComposerSettings read;
    if (settings.contains(FontNameKey))
        read.fontName = settings.value(FontNameKey).toString();
    read.fontSize = ReadNumber(settings, FontSizeKey);
    if (const std::optional<int> colour = ReadNumber(settings, FontColorKey))
        read.fontColor = ColourOfNumber(*colour);
    return read;
}

void RoomComposerSettings::Write(const QString &programFolder) const
{
    QSettings settings(SettingsFile(programFolder), QSettings::IniFormat);
    settings.beginGroup(Group);
    if (fontName)
        settings.setValue(FontNameKey, *fontName);
    if (fontSize)
        settings.setValue(FontSizeKey, *fontSize);
    if (fontColor)
        settings.setValue(FontColorKey, ColourNumber(*fontColor));
}

int RoomComposerSettings::ColourNumber(const QColor &colour)
{
    // Red goes in bits 0 to 7, green in bits 8 to 15 and blue in bits 16 to 23. For example, red
    // 0x12, green 0x34 and blue 0x56 give 0x563412. Alpha is not stored.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor RoomComposerSettings::ColourOfNumber(int number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}
