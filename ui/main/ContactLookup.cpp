/*
 * Walks the tree in tree order and copies the id, and online also the status, from the matching
 * table row into the first qualifying tree row.
 */
#include "ContactLookup.h"

#include "ContactModel.h"
#include "ContactTreeRules.h"
#include "LocalTable.h"
#include "TIMData.h"

TIMData *FindContactRow(ContactModel &tree, const LocalTable &table, bool online, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Contacts have these kind words; the groups ("AIM", "PIM") never match, so they are skipped.
    const QString kind = online ? QStringLiteral("AIMU") : QStringLiteral("PIMU");
    for (const QModelIndex &index : tree.RowsInTreeOrder()) {
        TIMData *row = tree.Row(index);
        // The name part, not any text holding the name: "abob" is not bob's row.
        if (!row || row->Kind != kind || ContactTreeRules::NamePart(row->DisplayText) != name)
            continue;
        // The whole display text is looked up with the case-insensitive partial-key options, so a
        // row with a message attached can still match.
        const int tableRow =
            table.IndexOf(u"Name", row->DisplayText, LocalTable::CaseInsensitive | LocalTable::PartialKey);
        if (tableRow < 0)
            continue;
        // The tree row is changed here; callers read the id from the returned row.
        row->Id = table.TextAt(tableRow, u"id").toInt();
        if (online)
            row->Status = table.TextAt(tableRow, u"Status");
        return row;
    }
    return nullptr;
}
