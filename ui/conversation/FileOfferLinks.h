#pragma once

#include <QString>

#include <optional>

// The offer line of an incoming file and its two links, "SAVEFILE#sender@file name"
// and "CANCELFILE#sender". Names come from the network: in the links they are
// percent-encoded (a plain name stays as it is), so that no quote ends the attribute
// and no "@" or "#" moves the parts; in the text every character that could be markup or a smiley code is a character
// reference.
namespace FileOfferLinks {

QString SaveLink(const QString &sender, const QString &fileName);
QString CancelLink(const QString &sender);

// "Incoming file transfer. File NAME (SIZE).<br> You can <a href=SAVE>Save as...</a> or
// <a href=CANCEL>Cancel</a>"
QString OfferLine(const QString &sender, const QString &fileName, const QString &sizeText);

struct SaveOffer
{
    QString sender;
    QString fileName;
};
// The parts of a clicked link, or nothing when it is not that kind of link.
std::optional<SaveOffer> ParseSave(const QString &link);
std::optional<QString> ParseCancel(const QString &link);

} // namespace FileOfferLinks
