/*
 * Holds the chat's text functions, none of which keeps state. PrepareText and ComposeMessageHtml
 * turn the input line's text into the HTML of an outgoing message. ReceivedLine, the whisper and
 * notice builders and the picture helpers turn what the server relays into pane lines and saved
 * files. Names placed into markup are HTML-escaped, while message text and notice text are
 * inserted as given.
 */
#include "RoomMessageRules.h"

#include "HtmlHelpers.h"
#include "MessageRules.h"
#include "ProgramFolder.h"
#include "TextHelpers.h"

#include <QFileInfo>
#include <QUrl>

namespace RoomMessageRules {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString FontEnd = QStringLiteral("</font>");

// The test is a case-insensitive substring match, so "photo.GIF" counts, and so does any word that
// merely contains ".png" anywhere in the text.
bool MentionsPicture(const QString &text)
{
    const QString lower = text.toLower();
    static const QString extensions[] = {QStringLiteral(".gif"), QStringLiteral(".jpg"),
                                         QStringLiteral(".png"), QStringLiteral(".jpeg"),
                                         QStringLiteral(".pcx"), QStringLiteral(".bmp")};
    for (const QString &extension : extensions) {
        if (lower.contains(extension))
            return true;
    }
    return false;
}

} // namespace

QString BreakLongWords(const QString &text)
{
    return MessageRules::BreakLongWords(text, BreakWidth);
}

bool IsBlank(const QString &text)
{
    return MessageRules::IsBlank(text);
}

std::optional<QString> PrepareText(const QString &text)
{
    // Stripping comes first so that the emptiness test sees what is left; a text that the strip
    // empties gives nothing.
    QString result = StripAngleBrackets(text);
    if (result.isEmpty())
        return std::nullopt;
    // The cut is made before the escapes and links are added, so the result can be longer than
    // MaxMessageCharacters.
    result = CutToCharacters(result, MaxMessageCharacters);
    result.replace(QChar(0x1A), u' ');
    // Brackets beyond the hundred that the strip removes stay text at the other
    // members, written the room's way: with a blank, without a semicolon.
    result.replace(u'>', QStringLiteral("&gt "));
    result.replace(u'<', QStringLiteral("&lt "));
    // With a picture extension only image words are linked; no http, ftp, mailto or www link is
    // made for that text.
    if (MentionsPicture(result)) {
        result = LinkImageUrls(result);
    } else {
        result = LinkMailtoUrls(LinkFtpUrls(LinkHttpUrls(result)));
        if (result.contains(QStringLiteral("www.")) && !result.contains(QStringLiteral("http://")))
            result = LinkWwwUrls(result);
    }
    // Every trailing pair is removed, so "hi" followed by two CR LF pairs becomes "hi". A lone
    // trailing CR or LF stays.
    while (result.endsWith(CrLf))
        result.chop(2);
    return result;
}

QString ComposeMessageHtml(const QString &ownName, const RoomStyle &style, const QString &text)
{
    QString html = QStringLiteral("<font size=\"3\" color=\"") + NameColourText + QStringLiteral("\"><b>") +
                   ownName.toHtmlEscaped() + QStringLiteral(": </b></font>");
    // The style tags open in the order bold, italic, underline and close in reverse order below,
    // so they nest.
    if (style.bold)
        html += QStringLiteral("<b>");
    if (style.italic)
        html += QStringLiteral("<i>");
    if (style.underline)
        html += QStringLiteral("<u>");
    // The colour is written as upper-case #RRGGBB. For red, name() gives "#ff0000", mid(1) drops
    // the '#', and toUpper and prepend give "#FF0000". The text itself is not escaped here.
    html += QStringLiteral("<font face=\"") + style.fontName.toHtmlEscaped() + QStringLiteral("\" size=\"") +
            style.sizeText.toHtmlEscaped() + QStringLiteral("\" color=\"") +
            style.colour.name(QColor::HexRgb).mid(1).toUpper().prepend(u'#') + QStringLiteral("\">") + text +
            FontEnd;
    if (style.underline)
        html += QStringLiteral("</u>");
    if (style.italic)
        html += QStringLiteral("</i>");
    if (style.bold)
        html += QStringLiteral("</b>");
    html.replace(CrLf, QStringLiteral("<br>"));
    return html;
}

int SizePoints(const QString &sizeText)
{
    const QString text = sizeText.trimmed();
    static const int listed[] = {6, 8, 10, 14, 16, 18, 24};
    bool number = false;
    const int value = text.toInt(&number);
    // Non-numbers, zero and negative numbers give 8. For example, "3" gives listed[2] = 10, " 7 "
    // gives 24 after trimming, "12" gives 12 and "900" gives 500.
    if (!number || value <= 0)
        return 8;
    if (value <= 7)
        return listed[value - 1];
    // Beyond what a chat line needs; Qt would refuse larger sizes anyway.
    return qMin(value, 500);
}

std::optional<QString> ReceivedLine(const QString &sender, const QString &ownName, const QString &html)
{
    if (html.trimmed().isEmpty())
        return std::nullopt;
    const QString colour = sender == ownName ? QStringLiteral("green") : QStringLiteral("blue");
    // The sender's own name part ends with the first font element; a message without
    // one loses its first six characters all the same.
    const qsizetype end = html.indexOf(FontEnd);
    // For example, "<font size=3><b>ann: </b></font> hi " gives "hi"; end + FontEnd.size() points
    // just past the closing tag.
    const QString rest = html.mid(end < 0 ? 6 : end + FontEnd.size()).trimmed();
    return QStringLiteral("<b><font size=2 color=") + colour + u'>' + sender.toHtmlEscaped() +
           QStringLiteral(": </font></b>") + rest;
}

QString TechNoticeLine(const QString &text)
{
    return QStringLiteral("<font size=\"3\" color=\"Red\"><hr><b><p>") + text +
           QStringLiteral("<hr></p></b></font>");
}

QString WhisperLine(const QString &text, const QString &ownName)
{
    const QString colour = text == ownName ? QStringLiteral("red") : QStringLiteral("blue");
    return QStringLiteral("<font size=\"3\" color=\"") + colour + QStringLiteral("\">") + ownName.toHtmlEscaped() +
           QStringLiteral("</font>: <font size=\"3\" color=\"black\">") + text + FontEnd;
}

QString WhisperSuccessLine(const QString &text, const QString &ownName)
{
    return ownName.toHtmlEscaped() + QStringLiteral(": <font size=\"3\" color=\"black\">") + text + FontEnd;
}

QString WhisperRefusedLine(const QString &user)
{
    return QStringLiteral("<font size=\"3\" color=\"Red\">Your whisper does not send because: </font>"
                          "<font size=\"3\" color=\"Red\"><b>") +
           user.toHtmlEscaped() + QStringLiteral(" has not added you in his contact list</font></b>");
}

std::optional<QByteArray> PictureBytes(const QString &pictureText)
{
    if (pictureText.isEmpty())
        return std::nullopt;
    for (const QChar c : pictureText) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    return pictureText.toLatin1();
}

QString PictureText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QString PictureFilePath(const QString &programFolder, const QDateTime &moment)
{
    // The name comes from the clock, never from the network, and stays in Data/Temp.
    const QString stem = programFolder + Folder::Temp + u'/' + TimestampText(moment);
    QString path = stem + QStringLiteral(".gif");
    // Tries _2, _3 and so on until a name is free: with <stamp>.gif and <stamp>_2.gif present, the
    // result is <stamp>_3.gif. The name is only checked to be free; the caller writes the file
    // later.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + u'_' + QString::number(n) + QStringLiteral(".gif");
    return path;
}

QString PictureLine(const QString &received, const QString &filePath)
{
    // The path becomes a fully encoded file URL, so spaces and other characters in the program
    // folder stay valid inside the src attribute.
    return received + QStringLiteral("<img src=\"") + QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded) +
           QStringLiteral("\"><br> ");
}

} // namespace RoomMessageRules
