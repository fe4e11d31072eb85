#pragma once

#include <QString>

class ContactModel;
class Dialogs;
class TDM;

// The contact actions of the contact tree's two pop-up menus: delete, block, unblock
// and view a profile. Each sends its request; the tree changes only when the server
// answers.
class ContactActions
{
public:
    ContactActions(TDM &dm, Dialogs &dialogs, ContactModel &tree) : m_dm(dm), m_dialogs(dialogs), m_tree(tree)
    {
    }

    // After asking; never for the service's "Host".
    void DeleteBuddy(const QString &name);
    // At once, never the user himself.
    void BlockBuddy(const QString &name);
    // From the online menu after asking and never the user himself; from the offline
    // menu at once.
    void UnblockBuddy(const QString &name, bool online);
    // Finds the contact's row and user id, makes it the profile to show and asks the
    // server for it. False (nothing sent) when no row qualifies.
    bool ViewProfile(const QString &name, bool online);

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
    ContactModel &m_tree;
};
