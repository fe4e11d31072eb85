#include "FileOfferLinks.h"

#include <QUrl>

namespace FileOfferLinks {

namespace {

const QString kSave = QStringLiteral("SAVEFILE#");
const QString kCancel = QStringLiteral("CANCELFILE#");

QString Encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Text shown as it is: every character but letters, digits, blanks, ".", "-" and "_"
// as a character reference, so that the transcript's smiley codes (the "B)" that every
// size text ends in) and markup find nothing in it.
QString Literal(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == u' ' || c == u'.' || c == u'-' || c == u'_'))
            out += c;
        else
            out += QStringLiteral("&#%1;").arg(c.unicode());
    }
    return out;
}

QString Decode(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QString SaveLink(const QString &sender, const QString &fileName)
{
    return kSave + Encode(sender) + u'@' + Encode(fileName);
}

QString CancelLink(const QString &sender)
{
    return kCancel + Encode(sender);
}

QString OfferLine(const QString &sender, const QString &fileName, const QString &sizeText)
{
    return QStringLiteral("Incoming file transfer. File ") + Literal(fileName) + QStringLiteral(" ") +
           Literal(QStringLiteral("(") + sizeText + QStringLiteral(")")) +
           QStringLiteral(".<br> You can <a href=\"") + SaveLink(sender, fileName) +
           QStringLiteral("\">Save as...</a> or <a href=\"") + CancelLink(sender) + QStringLiteral("\">Cancel</a>");
}

std::optional<SaveOffer> ParseSave(const QString &link)
{
    if (!link.startsWith(kSave, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = link.mid(kSave.size());
    const qsizetype at = rest.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    return SaveOffer{Decode(rest.left(at)), Decode(rest.mid(at + 1))};
}

std::optional<QString> ParseCancel(const QString &link)
{
    if (!link.startsWith(kCancel, Qt::CaseInsensitive))
        return std::nullopt;
    return Decode(link.mid(kCancel.size()));
}

} // namespace FileOfferLinks
