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
    return QStringLiteral("Incoming file transfer. File ") + fileName.toHtmlEscaped() + QStringLiteral(" (") +
           sizeText.toHtmlEscaped() + QStringLiteral(").<br> You can <a href=\"") + SaveLink(sender, fileName) +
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
