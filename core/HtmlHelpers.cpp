/*
 * Turns chat text into HTML and writes the local page templates. SmileysToHtml replaces the smiley
 * codes, in the fixed order of SmileyCodes, with image tags pointing at the site, and saves
 * missing local bitmaps. The Link functions wrap words that start with a marker in anchors, and
 * LinkImageUrls wraps picture file names in image tags. WriteHtmlTemplates writes the message and
 * chat pages anew and rewrites the body line of the smiley page and of the numbered Data pages,
 * all with one page colour.
 */
#include "HtmlHelpers.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace {

using SmileyCode = std::pair<QString, QString>; // code, picture number text

// The order matters: a code that contains an earlier one is already broken up when its
// turn comes, and the numbered codes "|01" to "|09" name pictures "1" to "9" while the
// text codes name "01" to "09".
const std::vector<SmileyCode> &SmileyCodes()
{
    // Built once, on first use: 24 numbered codes, two text codes for each of the 24 rows below,
    // then |25 to |72, so 120 pairs.
    static const std::vector<SmileyCode> codes = [] {
        std::vector<SmileyCode> list;
        // Padded code, plain number: n = 7 gives the code |07 and the picture 7.
        for (int n = 1; n <= 24; ++n)
            list.emplace_back(QStringLiteral("|%1").arg(n, 2, 10, QLatin1Char('0')), QString::number(n));
        // Each row holds the long form, the short form, and the picture number both of them stand
        // for.
        const char16_t *textCodes[][3] = {
            {u":-)", u":)", u"01"},   {u":-(", u":(", u"02"},   {u";-)", u";)", u"03"},
            {u":-D", u":D", u"04"},   {u";;-)", u";;)", u"05"}, {u">:-D<", u">:D<", u"06"},
            {u":-?", u":?", u"07"},   {u":-x", u":x", u"08"},   {u":-\">", u":\">", u"09"},
            {u":-P", u":P", u"10"},   {u":-*", u":*", u"11"},   {u"==((", u"=((", u"12"},
            {u":-O", u":O", u"13"},   {u"X-(", u"X(", u"14"},   {u":->", u":>", u"15"},
            {u"B-)", u"B)", u"16"},   {u":-S", u":S", u"17"},   {u"O:-)", u"O:)", u"18"},
            {u">:-)", u">:)", u"19"}, {u":-((", u":((", u"20"}, {u":-))", u":))", u"21"},
            {u":-|", u":|", u"22"},   {u"#:-S", u"#:S", u"23"}, {u"=))", u"==))", u"24"},
        };
        for (const auto &code : textCodes) {
            list.emplace_back(QString::fromUtf16(code[0]), QString::fromUtf16(code[2]));
            list.emplace_back(QString::fromUtf16(code[1]), QString::fromUtf16(code[2]));
        }
        for (const int n : {25, 26, 28, 27})
            list.emplace_back(QStringLiteral("|%1").arg(n), QString::number(n));
        for (int n = 29; n <= 72; ++n)
            list.emplace_back(QStringLiteral("|%1").arg(n), QString::number(n));
        return list;
    }();
    return codes;
}

// Escapes only the double quote, which keeps the value from closing the quoted attribute early.
QString AttributeValue(QString text)
{
    return text.replace(u'"', QStringLiteral("&quot;"));
}

QString LinkWords(const QString &text, const QString &marker)
{
    QString result = text;
    qsizetype from = 0;
    // At most 100 links per call; any further marker stays plain text.
    for (int linked = 0; linked < 100; ++linked) {
        const qsizetype start = result.indexOf(marker, from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        // The word runs to the next space or the end of the text, punctuation included.
        qsizetype end = result.indexOf(u' ', start);
        if (end < 0)
            end = result.size();
        const QString word = result.mid(start, end - start);
        const QString link = QStringLiteral("<a href=\"") + AttributeValue(word) + QStringLiteral("\">") +
                             word + QStringLiteral("</a>");
        result.replace(start, end - start, link);
        // Scanning resumes after the inserted anchor, whose href and text both contain the marker;
        // resuming at start would link the same word again and again.
        from = start + link.size();
    }
    return result;
}

bool EndsWithPictureExtension(const QString &word)
{
    static const QString extensions[] = {QStringLiteral(".gif"), QStringLiteral(".jpg"),
                                         QStringLiteral(".png"), QStringLiteral(".jpeg"),
                                         QStringLiteral(".pcx"), QStringLiteral(".bmp")};
    for (const QString &extension : extensions) {
        if (word.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// The image source is always the site's /smiles/ folder. The local bitmap is written only when
// pictures is set and the file is missing; :) and |01 both call pictures(1) but are saved as
// 01.bmp and 1.bmp.
QString SmileysToHtml(const QString &text, const QString &siteAddress, const QString &programFolder,
                      const SmileyPictures &pictures)
{
    QString result = text;
    const QString images = programFolder + Folder::WebImages + u'/';
    for (const auto &[code, number] : SmileyCodes()) {
        if (!result.contains(code))
            continue;
        // The picture is the same every time: a copy already saved is not written again
        // (a line with smileys would otherwise rewrite files on every message).
        const QString file = images + number + QStringLiteral(".bmp");
        if (pictures && !QFileInfo::exists(file)) {
            const QImage picture = pictures(number.toInt());
            // A null image, or a folder that cannot be made, leaves no file, but the code is still
            // replaced.
            if (!picture.isNull() && QDir().mkpath(images))
                picture.save(file, "BMP");
        }
        result.replace(code, QStringLiteral("<img src=\"http://") + siteAddress + QStringLiteral("/smiles/") +
                                 number + QStringLiteral(".bmp\">"));
    }
    return result;
}

QString LinkHttpUrls(const QString &text)
{
    return LinkWords(text, QStringLiteral("http://"));
}

QString LinkWwwUrls(const QString &text)
{
    return LinkWords(text, QStringLiteral("www."));
}

QString LinkFtpUrls(const QString &text)
{
    return LinkWords(text, QStringLiteral("ftp://"));
}

QString LinkMailtoUrls(const QString &text)
{
    return LinkWords(text, QStringLiteral("mailto:"));
}

QString LinkImageUrls(const QString &text)
{
    // Split at single spaces keeping empty parts, so join restores the spacing; "a.gif," does not
    // end with the extension and stays text.
    QStringList words = text.split(u' ');
    for (QString &word : words) {
        if (EndsWithPictureExtension(word))
            word = QStringLiteral("<img src=\"") + AttributeValue(word) + QStringLiteral("\">");
    }
    return words.join(u' ');
}

QString PageBodyLine(const QString &pageColourText)
{
    return QStringLiteral("<BODY bgcolor=\"") + pageColourText + QStringLiteral("\" topmargin=\"0\">");
}

void WriteHtmlTemplates(const QString &programFolder, const QString &pageColourText)
{
    const QString page = QStringLiteral("<HTML>") + PageBodyLine(pageColourText);
    WriteTextLines(programFolder + LocalFile::MsgPage, {page});
    WriteTextLines(programFolder + LocalFile::ChatPage, {page});

    // Only pages that already exist are touched; a missing one is skipped, not created.
    QStringList refreshed = {LocalFile::SmilePage};
    for (int n = 1; n <= 20; ++n)
        refreshed << Folder::Data + u'/' + QString::number(n) + QStringLiteral(".html");
    for (const QString &name : refreshed) {
        const QString path = programFolder + name;
        std::optional<QStringList> lines = ReadTextLines(path);
        if (!lines)
            continue;
        // A page of fewer than two lines gets its body line as the second one.
        while (lines->size() < 2)
            lines->append(QString());
        (*lines)[1] = PageBodyLine(pageColourText);
        WriteTextLines(path, *lines);
    }
}
