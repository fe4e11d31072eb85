#include "ContactActions.h"

#include "ContactModel.h"
#include "Dialogs.h"
#include "TComClient.h"
#include "TDM.h"
#include "WireMessage.h"

void ContactActions::DeleteBuddy(const QString &name)
{
    if (name == u"Host")
        return;
    if (m_dialogs.AskYesNo(Dialogs::Kind::Information,
                           QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("? ")))
        m_dm.SendRequest(u"DelCList", {m_dm.OwnName, name});
}

void ContactActions::BlockBuddy(const QString &name)
{
    if (name == m_dm.OwnName)
        return;
    m_dm.SendRequest(u"RAddBlockUsers", {m_dm.OwnName, name});
}

void ContactActions::UnblockBuddy(const QString &name, bool online)
{
    if (online) {
        if (name == m_dm.OwnName)
            return;
        if (!m_dialogs.AskYesNo(Dialogs::Kind::Information,
                                QStringLiteral("Are you sure you want to remove from Block List") + name))
            return;
    }
    m_dm.SendRequest(u"RDelBLists", {m_dm.OwnName, name});
}

bool ContactActions::ViewProfile(const QString &name, bool online)
{
    if (name.isEmpty())
        return false;
    const LocalTable &table = online ? m_dm.AUserTable : m_dm.PUserTable;
    const QString kind = online ? QStringLiteral("AIMU") : QStringLiteral("PIMU");
    // The first row of the menu's group whose text holds the name and whose text begins
    // a row of the group's table; a row without such a table row is passed over.
    TIMData *found = nullptr;
    for (const QModelIndex &index : m_tree.RowsInTreeOrder()) {
        TIMData *row = m_tree.Row(index);
        if (!row || row->Kind != kind || !row->DisplayText.contains(name))
            continue;
        const int tableRow =
            table.IndexOf(u"Name", row->DisplayText, LocalTable::CaseInsensitive | LocalTable::PartialKey);
        if (tableRow < 0)
            continue;
        row->Id = table.TextAt(tableRow, u"id").toInt();
        found = row;
        break;
    }
    if (!found)
        return false;
    m_dm.ProfileId = QString::number(found->Id);
    if (!m_dm.MainClient->Active())
        return true;
    // Online, the photo request travels in the same envelope as the profile request.
    QByteArray request = BuildWireMessage(u"GetInfo", {name});
    if (online)
        request += BuildWireMessage(u"GetPhoto", {name});
    m_dm.MainClient->SendRequest(request);
    return true;
}
