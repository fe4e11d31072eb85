#pragma once

#include <QString>

class ContactModel;
class LocalTable;
struct TIMData;

// The contact row of a member in one group of the tree, with what the group's table
// knows of it: the first row of the group (online or offline) whose name part is the
// name and whose display text begins, letter case ignored, the Name of a row of the
// group's table (`AUserTable` or `PUserTable`), which is how a row that shows a
// message ("bob[at lunch]") is matched. A tree row without such a table row is passed
// over. The table row's id, and online also its status, are copied into the tree row.
// Null when no row qualifies.
TIMData *FindContactRow(ContactModel &tree, const LocalTable &table, bool online, const QString &name);
