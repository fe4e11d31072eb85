/*
 * Keeps the contact tree as Nodes owned through unique_ptr, and each model index carries a pointer
 * to its Node. The root Node stands for the invalid index and holds the groups; each group holds
 * its contacts. AddContact and SetDisplayText use SortedPlace to keep each group's children
 * sorted, and every structural change is wrapped in Qt's begin and end calls so attached views
 * stay consistent. Row hands out the record behind an index for the painter and the lookup to
 * change in place.
 */
#include "ContactModel.h"

#include <algorithm>

namespace {

// The order ignores case, and ties are broken by case, so the order is fixed: "Bob" against "bob"
// compares equal when folded, then 'B' (66) before 'b' (98) puts "Bob" first.
bool SortsBefore(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

ContactModel::ContactModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

ContactModel::~ContactModel() = default;

void ContactModel::BuildContactGroups(const QString &onlineCaption, const QString &offlineCaption)
{
    // The reset drops every index the views held, since every old Node is destroyed.
    beginResetModel();
    m_root.Children.clear();
    // The online group is always added first, at row 0, and the offline group at row 1.
    for (const auto &[caption, kind] : {std::pair{onlineCaption, QStringLiteral("AIM")},
                                        std::pair{offlineCaption, QStringLiteral("PIM")}}) {
        auto group = std::make_unique<Node>();
        group->Data.DisplayText = caption;
        group->Data.Kind = kind;
        group->Parent = &m_root;
        m_root.Children.push_back(std::move(group));
    }
    endResetModel();
}

QModelIndex ContactModel::GroupIndex(const QString &kind) const
{
    for (size_t i = 0; i < m_root.Children.size(); ++i) {
        if (m_root.Children[i]->Data.Kind == kind)
            return createIndex(int(i), 0, m_root.Children[i].get());
    }
    return {};
}

QModelIndex ContactModel::AddContact(const QModelIndex &group, const TIMData &row)
{
    Node *parentNode = NodeOf(group);
    // The invalid index (the root) and indexes of other models are refused, returning an invalid
    // index.
    if (!parentNode || parentNode == &m_root)
        return {};
    // The place is computed before beginInsertRows because Qt must be told the row number in
    // advance.
    const int place = SortedPlace(*parentNode, row.DisplayText);
    beginInsertRows(group, place, place);
    auto node = std::make_unique<Node>();
    node->Data = row;
    node->Parent = parentNode;
    Node *added = node.get();
    parentNode->Children.insert(parentNode->Children.begin() + place, std::move(node));
    endInsertRows();
    return createIndex(place, 0, added);
}

void ContactModel::RemoveRow(const QModelIndex &index)
{
    Node *node = NodeOf(index);
    if (!node || node == &m_root)
        return;
    Node *parentNode = node->Parent;
    const int row = RowOf(node);
    // The parent index is taken before the erase, while the node still exists.
    beginRemoveRows(parent(index), row, row);
    // Erasing the unique_ptr destroys the node and any children it holds.
    parentNode->Children.erase(parentNode->Children.begin() + row);
    endRemoveRows();
}

TIMData *ContactModel::Row(const QModelIndex &index) const
{
    Node *node = NodeOf(index);
    return node && node != &m_root ? &node->Data : nullptr;
}

void ContactModel::SetDisplayText(const QModelIndex &index, const QString &text)
{
    Node *node = NodeOf(index);
    if (!node || node == &m_root)
        return;
    node->Data.DisplayText = text;
    Q_EMIT dataChanged(index, index);
    // Group rows keep their place; only contacts are resorted.
    if (node->Data.IsGroup())
        return;

    Node *parentNode = node->Parent;
    const int from = RowOf(node);
    // Leaving the node out gives its place among the other rows. For example, in [ann, bob, carl]
    // with bob renamed to "dave", from is 1 and to is 2; Qt is told 3, and erasing then inserting
    // at 2 gives [ann, carl, dave].
    const int to = SortedPlace(*parentNode, text, node); // place among the others
    if (to == from)
        return;
    const QModelIndex parentIndex = parent(index);
    // Qt counts the destination before the row leaves its old place.
    beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
    auto moving = std::move(parentNode->Children[size_t(from)]);
    parentNode->Children.erase(parentNode->Children.begin() + from);
    parentNode->Children.insert(parentNode->Children.begin() + to, std::move(moving));
    endMoveRows();
}

void ContactModel::SetColour(const QModelIndex &index, int colour)
{
    if (TIMData *row = Row(index)) {
        row->Colour = colour;
        Q_EMIT dataChanged(index, index);
    }
}

QModelIndexList ContactModel::RowsInTreeOrder() const
{
    QModelIndexList rows;
    // Only two levels are walked, the groups and their direct children.
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        rows << group;
        for (int c = 0; c < rowCount(group); ++c)
            rows << index(c, 0, group);
    }
    return rows;
}

QModelIndex ContactModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *parentNode = parent.isValid() ? NodeOf(parent) : &m_root;
    // Any column other than 0 or a row out of range gives an invalid index.
    if (!parentNode || column != 0 || row < 0 || row >= int(parentNode->Children.size()))
        return {};
    return createIndex(row, 0, parentNode->Children[size_t(row)].get());
}

QModelIndex ContactModel::parent(const QModelIndex &child) const
{
    const Node *node = NodeOf(child);
    // Groups sit directly under the root, so their parent is the invalid index.
    if (!node || node == &m_root || node->Parent == &m_root)
        return {};
    return createIndex(RowOf(node->Parent), 0, node->Parent);
}

int ContactModel::rowCount(const QModelIndex &parent) const
{
    const Node *node = parent.isValid() ? NodeOf(parent) : &m_root;
    return node ? int(node->Children.size()) : 0;
}

int ContactModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ContactModel::hasChildren(const QModelIndex &parent) const
{
    // A group can always be opened, even while it is empty.
    if (!parent.isValid())
        return !m_root.Children.empty();
    const Node *node = NodeOf(parent);
    return node && node->Data.IsGroup();
}

QVariant ContactModel::data(const QModelIndex &index, int role) const
{
    const TIMData *row = Row(index);
    if (!row)
        return {};
    switch (role) {
    // The tooltip repeats the display text, which can be wider than the row.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row->DisplayText;
    case KindRole:
        return row->Kind;
    default:
        return {};
    }
}

Qt::ItemFlags ContactModel::flags(const QModelIndex &index) const
{
    const TIMData *row = Row(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Marking contacts as childless lets the view skip asking for their children.
    if (!row->IsGroup())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

ContactModel::Node *ContactModel::NodeOf(const QModelIndex &index) const
{
    // The invalid index maps to the root, which is why the callers compare against m_root.
    if (!index.isValid())
        return const_cast<Node *>(&m_root);
    // An index from another model does not carry one of these Nodes, so it gives nullptr.
    if (index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

int ContactModel::RowOf(const Node *node) const
{
    // The node must have a parent, so this is never called for the root; the search is linear in
    // the sibling count.
    const auto &siblings = node->Parent->Children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<Node> &n) { return n.get() == node; });
    return int(it - siblings.begin());
}

int ContactModel::SortedPlace(const Node &parent, const QString &text, const Node *skip)
{
    int place = 0;
    // The scan stops at the first sibling that sorts after the text, so equal texts go after
    // existing ones. For example, with [ann, carl] and "bob", ann counts, carl stops the scan and
    // the place is 1.
    for (const auto &child : parent.Children) {
        if (child.get() == skip)
            continue;
        if (SortsBefore(text, child->Data.DisplayText))
            break;
        ++place;
    }
    return place;
}
