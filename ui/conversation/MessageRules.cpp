/*
 * Holds the window-free text rules a private message passes through. SendMessage calls
 * BreakLongWords first, then IsBlank, then PrepareSendText, then ComposeMessageHtml on the result.
 * All of them work on CR LF line breaks.
 */
#include "MessageRules.h"

#include "HtmlHelpers.h"
#include "TextHelpers.h"

namespace MessageRules {

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

QString BreakLongWords(const QString &text, int width)
{
    if (width < 1 || text.size() <= width || text.contains(u' '))
        return text;
    // Width 70 and a 150-character word: a pair goes in at index 69 (152 characters), then at 139
    // (154 characters), then the loop stops because 154 < 210.
    QString result = text;
    // "Before character n" (counted from 1) is index n - 1; the inserted pairs count as
    // characters of the growing text.
    for (qsizetype n = width; result.size() >= n; n += width)
        result.insert(n - 1, CrLf);
    return result;
}

bool IsBlank(const QString &text)
{
    // Only these exact forms count: four CR LF pairs, or a single blank, are not blank.
    return text.isEmpty() || text == CrLf || text == CrLf + CrLf || text == CrLf + CrLf + CrLf;
}

std::optional<QString> PrepareSendText(const QString &text, bool enterBreak)
{
    QString body = text;
    QString trailer;
    // The pair is set aside before the bracket rule runs and is put back before the cut, so it
    // counts toward MaxMessageCharacters.
    if (enterBreak && body.endsWith(CrLf)) {
        body.chop(2);
        trailer = CrLf;
    }
    QString stripped = StripAngleBrackets(body);
    if (stripped.isEmpty())
        return std::nullopt;
    stripped = CutToCharacters(stripped + trailer, MaxMessageCharacters);
    // The bracket rule removes at most 100 of each; the rest must not become markup at
    // the peer.
    stripped.replace(u'<', QStringLiteral("&lt;"));
    stripped.replace(u'>', QStringLiteral("&gt;"));
    // Links are made after escaping, so their own anchor tags stay markup. The order is web, then
    // FTP, then mail.
    return LinkMailtoUrls(LinkFtpUrls(LinkHttpUrls(stripped)));
}

QString ComposeMessageHtml(const MessageStyle &style, const QString &text)
{
    QString html;
    if (style.bold)
        html += QStringLiteral("<b>");
    if (style.italic)
        html += QStringLiteral("<i>");
    if (style.underline)
        html += QStringLiteral("<u>");
    html += QStringLiteral("<font size=\"") + QString::number(style.size) + QStringLiteral("\" color=\"") +
            style.colour.name(QColor::HexRgb).toUpper() + QStringLiteral("\">") + text;
    // The replacement runs before the closing tags are added; the opening tags hold no CR LF.
    html.replace(CrLf, QStringLiteral("<br>"));
    html += QStringLiteral("</font>");
    if (style.underline)
        html += QStringLiteral("</u>");
    if (style.italic)
        html += QStringLiteral("</i>");
    if (style.bold)
        html += QStringLiteral("</b>");
    return html;
}

int SizePoints(int size)
{
    // Out-of-range sizes are clamped: 0 gives 8 points and 9 gives 16.
    return 6 + 2 * qBound(1, size, 5);
}

} // namespace MessageRules
