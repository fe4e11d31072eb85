/*
 * Handles the server's contact-list commands by changing the online table AUserTable and the
 * offline table PUserTable, then bringing the main window's tree into line. Register wraps every
 * handler, so the tree is repainted after each command whatever Flow it returns. The handlers read
 * WireMessage fields by number. Moving a contact means appending it to one table and deleting the
 * row that Locate made current in the other. An id that cannot be read as a number abandons the
 * message.
 */
#include "ContactCommands.h"

#include "ContactTreeOps.h"
#include "FieldNumbers.h"
#include "MainWindowOps.h"
#include "TDM.h"
#include "TextHelpers.h"

namespace {

// Group words the tree understands for the online and offline groups.
const QString OnlineGroup = QStringLiteral("AIM");
const QString OfflineGroup = QStringLiteral("PIM");
// Here the sent name only has to begin a row's Name, and case is ignored.
constexpr LocalTable::LocateOptions kPrefix = LocalTable::CaseInsensitive | LocalTable::PartialKey;

} // namespace

void ContactCommands::Register(Dispatcher &dispatcher)
{
    // The registered lambdas keep this, so this object must outlive the dispatcher's entries;
    // dispatcher itself is captured by reference only while Register runs.
    const auto row = [&](const char16_t *command, Flow (ContactCommands::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command), [this, handler](const WireMessage &m) {
            const Flow flow = (this->*handler)(m);
            Tree().Repaint();
            return flow;
        });
    };
    row(u"OnLine", &ContactCommands::OnLine);
    row(u"CLOnLine", &ContactCommands::CLOnLine);
    row(u"CLOffLine", &ContactCommands::CLOffLine);
    row(u"OffLine", &ContactCommands::OffLine);
    row(u"RDelCList", &ContactCommands::RDelCList);
    row(u"RSET_STATUS", &ContactCommands::RSET_STATUS);
    row(u"changeMeMessage", &ContactCommands::changeMeMessage);
    row(u"SetUColor", &ContactCommands::SetUColor);
}

ContactTreeOps &ContactCommands::Tree() const
{
    return m_services.window->ContactTree();
}

// Fields 1 to 4 sit in fixed places, while OnLine takes icon and id from fields 11 and 13 and
// CLOnLine from 11 and 12. Status is left empty here.
void ContactCommands::AppendOnline(const WireMessage &m, int iconField, int idField)
{
    LocalTable &online = m_dm.AUserTable;
    online.Append();
    online.SetText(u"Name", m.Field(1));
    online.SetText(u"Country", m.Field(2));
    online.SetText(u"Sex", m.Field(3));
    online.SetText(u"Age", m.Field(4));
    online.SetText(u"iconindex", m.Field(iconField));
    online.SetText(u"id", m.Field(idField));
}

ContactCommands::Flow ContactCommands::OnLine(const WireMessage &m)
{
    const QString name = m.Field(1);
    LocalTable &offline = m_dm.PUserTable;
    // Only a contact already in the offline table moves, and the user's own name is ignored. The
    // Locate leaves PUserTable on the row that Delete removes further down, and the work in
    // between touches only AUserTable and the tree.
    if (name == m_dm.OwnName || !offline.Locate(u"Name", name))
        return Flow::Next;
    if (m_dm.AUserTable.IndexOf(u"Name", name) < 0) {
        AppendOnline(m, 11, 13);
        // This path gives id 0 and flag "0", where CLOnLine passes the parsed id and "1"; field 9
        // is the colour text.
        Tree().AddContactNode(OnlineGroup, name, 0, QStringLiteral("0"), m.Field(9));
    }
    offline.Delete();
    Tree().RemoveContactNode(OfflineGroup, name);
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::CLOnLine(const WireMessage &m)
{
    const QString name = m.Field(1);
    if (name.isEmpty() || m_dm.AUserTable.IndexOf(u"Name", name) >= 0)
        return Flow::Next;
    // A hidden contact stays where it is.
    if (m.Field(10) == u"1")
        return Flow::Next;
    // A field 12 that FieldInt cannot read abandons the message before any table changes.
    const std::optional<int> id = FieldInt(m.Field(12), 0);
    if (!id)
        return Flow::Abandon;
    AppendOnline(m, 11, 12);
    Tree().AddContactNode(OnlineGroup, name, *id, QStringLiteral("1"), m.Field(9));
    if (m_dm.PUserTable.Locate(u"Name", name)) {
        m_dm.PUserTable.Delete();
        Tree().RemoveContactNode(OfflineGroup, name);
    }
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::CLOffLine(const WireMessage &m)
{
    const QString name = m.Field(1);
    if (name.isEmpty())
        return Flow::Next;
    // The online row goes first, so a message abandoned below still leaves the contact removed
    // from the online group.
    if (m_dm.AUserTable.Locate(u"Name", name)) {
        m_dm.AUserTable.Delete();
        Tree().RemoveContactNode(OnlineGroup, name);
    }
    // A text with "[" is a name with its status message, never an offline row.
    LocalTable &offline = m_dm.PUserTable;
    // A name already offline, or one carrying "[", adds no offline row.
    if (offline.IndexOf(u"Name", name) >= 0 || name.contains(u'['))
        return Flow::Next;
    const std::optional<int> id = FieldInt(m.Field(2), 0);
    if (!id)
        return Flow::Abandon;
    offline.Append();
    offline.SetText(u"Name", name);
    offline.SetInteger(u"id", *id);
    Tree().AddContactNode(OfflineGroup, name, *id, QStringLiteral("1"), QString());
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::OffLine(const WireMessage &m)
{
    const QString name = m.Field(1);
    if (!name.isEmpty() && m_dm.AUserTable.Locate(u"Name", name)) {
        m_dm.AUserTable.Delete();
        Tree().RemoveContactNode(OnlineGroup, name);
    }
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::RDelCList(const WireMessage &m)
{
    const QString name = m.Field(1);
    // The offline table is searched first, so a name is removed from at most one table.
    if (m_dm.PUserTable.Locate(u"Name", name)) {
        m_dm.PUserTable.Delete();
        Tree().RemoveContactNode(OfflineGroup, name);
    } else if (m_dm.AUserTable.Locate(u"Name", name)) {
        m_dm.AUserTable.Delete();
        Tree().RemoveContactNode(OnlineGroup, name);
    }
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::RSET_STATUS(const WireMessage &m)
{
    // This changes only the table's Status, which is 10 characters wide in MakeAUserTable; the
    // tree is not told.
    if (m_dm.AUserTable.Locate(u"Name", m.Field(1), kPrefix))
        m_dm.AUserTable.SetText(u"Status", m.Field(2));
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::changeMeMessage(const WireMessage &m)
{
    const QString name = m.Field(1);
    if (name.isEmpty() || !m_dm.AUserTable.Locate(u"Name", name, kPrefix))
        return Flow::Next;
    const QString displayName = m.Field(3);
    // With name "bob", field 2 " [away]" and field 3 empty, the row and node become "bob [away]"
    // and the status box gets " [away]". With field 3 "Bob B", both become "Bob B" and the status
    // box is cleared.
    const QString text = displayName.isEmpty() ? name + m.Field(2) : displayName;
    m_dm.AUserTable.SetText(u"Name", text);
    Tree().RenameContactNode(name, text);
    m_services.window->SetStatusBoxText(displayName.isEmpty() ? m.Field(2) : QString());
    return Flow::Next;
}

ContactCommands::Flow ContactCommands::SetUColor(const WireMessage &m)
{
    // Only the tree changes; field 2's digits become the colour.
    Tree().SetContactColor(m.Field(1), DigitsToInt(m.Field(2)));
    return Flow::Next;
}
