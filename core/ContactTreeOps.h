#pragma once

#include <QString>

// What the dispatcher may do to the main window's contact tree. The local tables
// (AUserTable, PUserTable) are the truth; these operations bring the tree in line with
// them. Group words: "AIM" the online group, "PIM" the offline group.
class ContactTreeOps
{
public:
    virtual ~ContactTreeOps() = default;

    // Adds a contact row under a group from the row of that name in the group's table;
    // nothing when the table has no such row or the group word is unknown.
    virtual void AddContactNode(const QString &group, const QString &name, int id, const QString &flagText,
                                const QString &colourText) = 0;
    // Deletes the first contact row of the group whose display text equals name.
    virtual void RemoveContactNode(const QString &group, const QString &name) = 0;
    // The first online contact row whose display text contains name gets newText.
    virtual void RenameContactNode(const QString &name, const QString &newText) = 0;
    // The first row of any kind whose display text equals name gets the colour.
    virtual void SetContactColor(const QString &name, int colour) = 0;
    // Redraws the tree after a change.
    virtual void Repaint() = 0;
};
