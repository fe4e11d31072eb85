#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// The rules of a room's text chat that need no window: how the input line's text
// becomes the HTML of a ChatMsg, and how what the server relays becomes lines of the
// pane. Line breaks are CR LF, as the other members expect them on the wire.
namespace RoomMessageRules {

// A word without blanks gets a line break every this many characters.
inline constexpr int BreakWidth = 50;
// The longest text a message may carry before links and style markup are added.
inline constexpr int MaxMessageCharacters = 51200;
// The colour of the own name in the message HTML (the other members never see it: the
// received line is cut after the name's font element).
inline const QString NameColourText = QStringLiteral("#000000");
// The font name until the user chooses or restores one.
inline const QString DefaultFontName = QStringLiteral("Arabic Transparent");

// What the user chose for the look of the next room message.
struct RoomStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString fontName = DefaultFontName;
    QString sizeText = QStringLiteral("2"); // the size list's text
    QColor colour = QColor(Qt::black);
};

// A text longer than 50 characters without a blank gets CR LF inserted at character
// positions 50, 100, 150, ... (1-based, counting the inserted pairs).
QString BreakLongWords(const QString &text);

// True for a text that sends nothing: empty, or one to three CR LF pairs only.
bool IsBlank(const QString &text);

// The text as it goes into the markup: angle brackets stripped, cut to
// MaxMessageCharacters, 0x1A made a blank, any bracket left over escaped as "&gt " or
// "&lt ", then either image words made pictures (when the text mentions a picture
// extension) or addresses made links, and trailing CR LF pairs removed. Nothing when the
// stripped text is empty.
std::optional<QString> PrepareText(const QString &text);

// The message HTML: the own name in the name colour, the style markup around the text;
// every CR LF becomes <br>.
QString ComposeMessageHtml(const QString &ownName, const RoomStyle &style, const QString &text);

// The input line's point size for the size list's text: "1" to "5" give 6, 8, 10, 14,
// 16; "6" 18 and "7" 24; another number that point size; anything else 8.
int SizePoints(const QString &sizeText);

// The line a relayed message becomes: the sender's name (green for the own user, blue
// for any other) in front of the HTML after its first "</font>" (without one, after its
// sixth character), trimmed. Nothing when the HTML is blank.
std::optional<QString> ReceivedLine(const QString &sender, const QString &ownName, const QString &html);

// TechMsg1's line.
QString TechNoticeLine(const QString &text);
// RWhisper's line: the own name in red when the text is the own name, else in blue.
QString WhisperLine(const QString &text, const QString &ownName);
// RWhisperSuccess's line.
QString WhisperSuccessLine(const QString &text, const QString &ownName);
// RNotWhisperMsg's line.
QString WhisperRefusedLine(const QString &user);

// The bytes of a picture field. The wire conversion has already turned the field's
// escapes (A9 AE B1 B5, A7 A4 B0 AC) back into 0x9A and 0x9C, and a picture travels as
// one character per byte (U+0000 to U+00FF), so the bytes are the characters' Latin-1
// codes. Nothing for an empty field or one with a character beyond U+00FF (that is text,
// not a picture).
std::optional<QByteArray> PictureBytes(const QString &pictureText);
// The field text of a picture's bytes, the inverse of PictureBytes.
QString PictureText(const QByteArray &bytes);

// Where a received picture is saved: Data/Temp/<TimestampText>.gif under the program
// folder; when that file exists already (two pictures in one second), "_2", "_3", ... is
// put before ".gif", so that no picture overwrites another.
QString PictureFilePath(const QString &programFolder, const QDateTime &moment = QDateTime::currentDateTime());

// The history line of a message with a picture: the received line, then the picture
// from its file.
QString PictureLine(const QString &received, const QString &filePath);

} // namespace RoomMessageRules
