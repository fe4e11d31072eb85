/*
 * Lays out the bookmark table's text fields and turns the tab-indented folder lines into depths.
 */
#include "BookmarkFiles.h"

LocalTable MakeBookmarkTable()
{
    return LocalTable(
        {LocalField::Text(QStringLiteral("Name"), 100), LocalField::Text(QStringLiteral("URL"), 250),
         LocalField::Text(QStringLiteral("Descr"), 250), LocalField::Text(QStringLiteral("Img"), 250),
         LocalField::Text(QStringLiteral("ID"), 100)},
        true);
}

QList<BookmarkFolderLine> ParseBookmarkFolderLines(const QStringList &lines)
{
    QList<BookmarkFolderLine> folders;
    folders.reserve(lines.size());
    int deepest = -1; // the depth of the line before
    for (const QString &line : lines) {
        int tabs = 0;
        while (tabs < line.size() && line.at(tabs) == u'\t')
            ++tabs;
        // The clamp keeps each depth at most one below the line before. Lines with 0, 3 and 1 tabs
        // get depths 0, 1 and 1, and a first line with tabs gets 0.
        const int depth = qMin(tabs, deepest + 1);
        // Only the leading tabs are dropped from the text.
        folders.append({depth, line.mid(tabs)});
        deepest = depth;
    }
    return folders;
}
