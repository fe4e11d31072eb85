#pragma once

#include "LocalTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// The web bookmarks' files without their window: Favorites/base.dat is a local table
// file of these fields, Favorites/tree.dat one line per folder in tree order, a tab
// per level of depth.
LocalTable MakeBookmarkTable();

struct BookmarkFolderLine
{
    int depth = 0; // 0: a top-level folder; never more than one below the line before
    QString text;
    bool operator==(const BookmarkFolderLine &) const = default;
};

// A line deeper than its predecessor allows hangs under the deepest folder there is.
QList<BookmarkFolderLine> ParseBookmarkFolderLines(const QStringList &lines);
