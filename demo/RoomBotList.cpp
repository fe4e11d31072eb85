/*
 * Parses a tab-separated account list, one account per line. The first bad line empties the list
 * and sets Error with its 1-based number, so callers get all accounts or none. Read decodes a file
 * as UTF-8 for Parse, or reports the file's error.
 */
#include "RoomBotList.h"

#include <QFile>

#include <algorithm>

RoomBotList RoomBotList::Parse(const QString &text)
{
    RoomBotList list;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Drops the carriage return of files with CRLF line ends.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A '#' counts only in the first column; "  #x" is parsed as an account.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        // A fifth field is accepted only when it is "webcam"; any other fifth field, or any blank
        // field, fails the line.
        const bool webcam = fields.size() == 5 && fields.at(4).trimmed() == u"webcam";
        if ((fields.size() != 4 && !webcam) || std::any_of(fields.begin(), fields.end(), [](const QString &field) {
                return field.trimmed().isEmpty();
            })) {
            list.Accounts.clear();
            list.Error = QStringLiteral("line %1: four fields separated by tabs are needed "
                                        "(name, password, category, room), and \"webcam\" as a fifth for a "
                                        "member that publishes one")
                             .arg(i + 1);
            return list;
        }
        // The password keeps its surrounding spaces; the other fields are trimmed.
        list.Accounts.append(
            {fields.at(0).trimmed(), fields.at(1), fields.at(2).trimmed(), fields.at(3).trimmed(), webcam});
    }
    return list;
}

RoomBotList RoomBotList::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RoomBotList list;
        list.Error = file.errorString();
        return list;
    }
    return Parse(QString::fromUtf8(file.readAll()));
}
