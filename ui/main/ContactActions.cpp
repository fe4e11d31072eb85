/*
 * Carries out the contact tree's menu actions by sending requests through TDM, each with the
 * user's own name and the contact's name. Some actions first check a guard or ask through Dialogs.
 * ViewProfile instead finds the contact's row with FindContactRow, records the row's id as the
 * profile to show, and sends through the main client only while it is active.
 */
#include "ContactActions.h"

#include "ContactLookup.h"
#include "ContactModel.h"
#include "Dialogs.h"
#include "TComClient.h"
#include "TDM.h"
#include "TIMData.h"
#include "WireMessage.h"

void ContactActions::DeleteBuddy(const QString &name)
{
    // The exact name "Host" returns before any question is asked.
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
    // From the offline menu both the self check and the question are skipped.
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
    const TIMData *found = FindContactRow(m_tree, online ? m_dm.AUserTable : m_dm.PUserTable, online, name);
    if (!found)
        return false;
    // ProfileId is set before the activity check, so an inactive client still gets the id, and the
    // method still returns true.
    m_dm.ProfileId = QString::number(found->Id);
    if (!m_dm.MainClient->Active())
        return true;
    // Online, the photo request travels in the same envelope as the profile request.
    QByteArray request = BuildWireMessage(u"GetInfo", {name});
    // Offline contacts get only the profile request, without a photo request.
    if (online)
        request += BuildWireMessage(u"GetPhoto", {name});
    m_dm.MainClient->SendRequest(request);
    return true;
}
