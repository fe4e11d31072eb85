/*
 * Builds the contact tree widget. A ContactModel holds the group and contact rows, a
 * ContactTreeView shows them, and a ContactDelegate paints each row through the shared m_painter.
 * The view's mouse signals come back here: a release selects the clicked contact, after checking
 * it against the local user tables, and may pop up the online or offline menu; a move sets the
 * tooltip and the cursor; a double click opens a conversation with the stored selection. Menu
 * entries emit signals that read that stored selection when they fire, and the ContactTreeOps
 * methods change rows found by a scan of the model in tree order.
 */
#include "ContactTree.h"

#include "ContactDelegate.h"
#include "ContactModel.h"
#include "ContactTreeRules.h"
#include "ContactTreeView.h"
#include "DataTables.h"
#include "TDM.h"
#include "TextHelpers.h"

#include <QMenu>
#include <QVBoxLayout>

// Members are built in declaration order, so m_model and m_painter exist before m_delegate takes
// references to them; moving m_delegate above them in the class would hand it unset objects.
ContactTree::ContactTree(TDM &dm, const TResForm &res, RoomWindowOpen roomWindowOpen, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_painter(dm)
    , m_roomWindowOpen(std::move(roomWindowOpen))
    , m_model(new ContactModel(this))
    , m_view(new ContactTreeView(this))
    , m_delegate(new ContactDelegate(*m_model, m_painter, res, this))
    , m_onPopup(new QMenu(this))
    , m_offPopup(new QMenu(this))
{
    m_view->setObjectName(QStringLiteral("VTS"));
    m_view->setToolTip(QStringLiteral("Right Click to view contacts"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // A group opens when a contact is added to it.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_view,
            [this](const QModelIndex &parent) { m_view->expand(parent); });
    // Expanding while a row is being painted would relayout the view inside its paint.
    connect(m_delegate, &ContactDelegate::ExpandAllRequested, m_view, &QTreeView::expandAll, Qt::QueuedConnection);
    connect(m_view, &ContactTreeView::MouseReleased, this, &ContactTree::VTSMouseUp);
    connect(m_view, &ContactTreeView::PointerMoved, this, &ContactTree::VTSMouseMove);
    connect(m_view, &ContactTreeView::DoubleClicked, this, &ContactTree::VTSDblClick);
    // VTSMouseUp writes to m_inviteSeparator and m_inviteBuddy, which stay null until this call
    // creates them, so the menus must be built before any click can arrive.
    BuildMenus();
}

ContactTree::~ContactTree() = default;

void ContactTree::BuildContactGroups()
{
    // Pads the looked-up text with one blank on each side, so a text "X" becomes the caption " X
    // ".
    const auto caption = [this](int n) { return u' ' + m_dm.Text(n) + u' '; };
    m_model->BuildContactGroups(caption(74), caption(99));
}

void ContactTree::AddContactNode(const QString &group, const QString &name, int id, const QString & /*flagText*/,
                                 const QString &colourText)
{
    // Only the groups "AIM" (online) and "PIM" (offline) take contacts; any other group name makes
    // the call do nothing.
    const bool online = group == u"AIM";
    if (!online && group != u"PIM")
        return;
    // An invalid group index ends the call without adding anything.
    const QModelIndex groupIndex = m_model->GroupIndex(group);
    if (!groupIndex.isValid())
        return;
    // The contact must already be in the matching local table under its exact Name, or no row is
    // added.
    const LocalTable &table = online ? m_dm.AUserTable : m_dm.PUserTable;
    const int tableRow = table.IndexOf(u"Name", name);
    if (tableRow < 0)
        return;

    // Name, country, sex and age are copied for both kinds; the status, id and colour are set only
    // for online rows, so offline rows keep TIMData's defaults for them.
    TIMData row;
    row.DisplayText = table.TextAt(tableRow, u"Name");
    row.Country = CountryNameOfCode(m_dm.CountryTable, table.TextAt(tableRow, u"Country"));
    row.Sex = table.TextAt(tableRow, u"Sex");
    row.Age = table.TextAt(tableRow, u"Age");
    if (online) {
        row.Kind = QStringLiteral("AIMU");
        row.Status = table.TextAt(tableRow, u"Status");
        row.Id = id;
        row.Colour = DigitsToInt(colourText);
    } else {
        row.Kind = QStringLiteral("PIMU");
    }
    // The rowsInserted connection in the constructor expands the group as soon as this row lands.
    m_model->AddContact(groupIndex, row);
}

void ContactTree::RemoveContactNode(const QString &group, const QString &name)
{
    // Rebuilds the Kind that AddContactNode stored: group "AIM" gives "AIMU". Only the first match
    // in tree order is removed, so a duplicate row stays.
    const QString kind = group + u'U';
    const QModelIndex found
        = FindRow([&](const TIMData &row) { return row.Kind == kind && row.DisplayText == name; });
    if (found.isValid())
        m_model->RemoveRow(found);
}

void ContactTree::RenameContactNode(const QString &name, const QString &newText)
{
    // Matches online rows whose text contains the name, so "bob" also matches "bobby[away]"; the
    // first such row in tree order is renamed. The repaint below runs even when nothing matched.
    const QModelIndex found
        = FindRow([&](const TIMData &row) { return row.IsOnlineContact() && row.DisplayText.contains(name); });
    if (found.isValid())
        m_model->SetDisplayText(found, newText);
    Repaint();
}

void ContactTree::SetContactColor(const QString &name, int colour)
{
    // Exact comparison with the whole display text and no check of the row's kind, so an online
    // row shown as "bob[away]" is not found by "bob".
    const QModelIndex found = FindRow([&](const TIMData &row) { return row.DisplayText == name; });
    if (found.isValid())
        m_model->SetColour(found, colour);
}

void ContactTree::Repaint()
{
    // Schedules a repaint of the visible rows, not the model; nothing is recomputed.
    m_view->viewport()->update();
}

void ContactTree::VTSMouseUp(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos)
{
    const TIMData *row = m_model->Row(index);
    // A release off the rows keeps the previous selection, because this return comes before the
    // clearing below.
    if (!row)
        return;
    // Both selections are emptied first, so a click on a group, or on a contact missing from its
    // table, leaves nothing for a double click or a menu to act on.
    m_selectedOnline.clear();
    m_selectedOffline.clear();

    // A group click toggles it: an open group collapses, a closed one opens with everything
    // beneath it.
    if (row->IsGroup()) {
        if (m_view->isExpanded(index))
            m_view->collapse(index);
        else
            m_view->expandRecursively(index);
        return;
    }
    m_view->setToolTip(row->DisplayText);

    // An unset callback counts as no room window being open.
    const bool roomOpen = m_roomWindowOpen && m_roomWindowOpen();
    if (row->IsOnlineContact()) {
        // Online display texts may carry a bracketed message; only the part before the first "["
        // is kept, so "bob[away]" selects "bob".
        const QString name = ContactTreeRules::NamePart(row->DisplayText);
        const LocalTable &online = m_dm.AUserTable;
        if (online.IsEmpty() || online.IndexOf(u"Name", name, LocalTable::PartialKey) < 0)
            return;
        m_selectedOnline = name;
        // The invite entry and its separator are reset on every online click, before the menu can
        // show, so they follow the current room state and contact.
        const bool invite = ContactTreeRules::InviteBuddyVisible(roomOpen, name, m_dm.OwnName);
        m_inviteSeparator->setVisible(invite);
        m_inviteBuddy->setVisible(invite);
        m_inviteBuddy->setEnabled(invite);
        // A left click only selects; the menu pops up only for the right button.
        if (button == Qt::RightButton)
            m_onPopup->popup(globalPos);
    } else if (row->IsOfflineContact()) {
        const LocalTable &offline = m_dm.PUserTable;
        // Offline rows are looked up by their full display text, with no name splitting.
        if (offline.IsEmpty() || offline.IndexOf(u"Name", row->DisplayText) < 0)
            return;
        m_selectedOffline = row->DisplayText;
        if (button == Qt::RightButton)
            m_offPopup->popup(globalPos);
    }
}

void ContactTree::VTSMouseMove(const QModelIndex &index)
{
    const TIMData *row = m_model->Row(index);
    // Off the rows the tooltip keeps its last text, while the room-link flag and the cursor below
    // fall back to false and the arrow.
    if (row)
        m_view->setToolTip(row->DisplayText);
    m_roomLink = row && ContactTreeRules::IsRoomLink(*row);
    m_view->viewport()->setCursor(m_roomLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ContactTree::VTSDblClick()
{
    // VTSMouseUp sets at most one of the two selections, so at most one branch can apply.
    if (!m_selectedOnline.isEmpty())
        Q_EMIT OpenConversationRequested(m_selectedOnline, true);
    else if (!m_selectedOffline.isEmpty())
        Q_EMIT OpenConversationRequested(m_selectedOffline, false);
}

void ContactTree::BuildMenus()
{
    m_onPopup->setObjectName(QStringLiteral("OnPopup"));
    // Each entry's lambda reads m_selectedOnline or m_selectedOffline when it is triggered, not
    // when the menu is built.
    m_onPopup->addAction(QStringLiteral("View Profile"), this,
                         [this] { Q_EMIT ViewProfileRequested(m_selectedOnline, true); });
    m_onPopup->addSeparator();
    m_onPopup->addAction(QStringLiteral("Delete Buddy"), this,
                         [this] { Q_EMIT DeleteBuddyRequested(m_selectedOnline, true); });
    m_onPopup->addSeparator();
    // The same conversation as a double-click opens.
    m_onPopup->addAction(QStringLiteral("Open Private Pager"), this,
                         [this] { Q_EMIT OpenConversationRequested(m_selectedOnline, true); });
    m_sendFile = m_onPopup->addAction(QStringLiteral("Send a file"), this,
                                      [this] { Q_EMIT SendFileRequested(m_selectedOnline); });
    m_onPopup->addAction(QStringLiteral("Block List this Buddy"), this,
                         [this] { Q_EMIT BlockBuddyRequested(m_selectedOnline, true); });
    m_onPopup->addAction(QStringLiteral("UnBlock list this Buddy"), this,
                         [this] { Q_EMIT UnblockBuddyRequested(m_selectedOnline, true); });
    // The separator and the invite entry are kept so VTSMouseUp can show them; both start hidden
    // until a click allows them.
    m_inviteSeparator = m_onPopup->addSeparator();
    m_inviteBuddy = m_onPopup->addAction(QStringLiteral("Invite Buddy"), this,
                                         [this] { Q_EMIT InviteBuddyRequested(m_selectedOnline); });
    m_inviteSeparator->setVisible(false);
    m_inviteBuddy->setVisible(false);

    m_offPopup->setObjectName(QStringLiteral("OffPopup"));
    m_offPopup->addSeparator();
    m_offPopup->addAction(QStringLiteral("View Profile"), this,
                          [this] { Q_EMIT ViewProfileRequested(m_selectedOffline, false); });
    m_offPopup->addAction(QStringLiteral("Block List  this Buddy"), this,
                          [this] { Q_EMIT BlockBuddyRequested(m_selectedOffline, false); });
    m_offPopup->addAction(QStringLiteral("UnBlock List this Buddy"), this,
                          [this] { Q_EMIT UnblockBuddyRequested(m_selectedOffline, false); });
    m_offPopup->addSeparator();
    m_offPopup->addAction(QStringLiteral("Delete Buddy"), this,
                          [this] { Q_EMIT DeleteBuddyRequested(m_selectedOffline, false); });
    m_offPopup->addSeparator();
    m_offPopup->addAction(QStringLiteral("Open Private Pager"), this,
                          [this] { Q_EMIT OpenConversationRequested(m_selectedOffline, false); });
}

QModelIndex ContactTree::FindRow(const std::function<bool(const TIMData &)> &test) const
{
    // Returns the first row in tree order that passes the test, or a default QModelIndex, which is
    // invalid, when none does.
    for (const QModelIndex &index : m_model->RowsInTreeOrder()) {
        if (test(*m_model->Row(index)))
            return index;
    }
    return {};
}
