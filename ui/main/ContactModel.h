#pragma once

#include "TIMData.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

// The contact tree's rows: two groups at the root (online, then offline) with their
// contacts as children. Contacts stay sorted by display text, letter case ignored, so
// that a renamed or added contact lands where a reader looks for it.
class ContactModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The row's kind word ("AIM", "PIM", "AIMU", "PIMU").
    static constexpr int KindRole = Qt::UserRole + 1;

    explicit ContactModel(QObject *parent = nullptr);
    ~ContactModel() override;

    // Replaces every row with the two empty groups, with these captions.
    void BuildContactGroups(const QString &onlineCaption, const QString &offlineCaption);

    // The group row of a kind word ("AIM" or "PIM"); invalid when there is none.
    QModelIndex GroupIndex(const QString &kind) const;
    // Adds a contact under a group and returns its index.
    QModelIndex AddContact(const QModelIndex &group, const TIMData &row);
    void RemoveRow(const QModelIndex &index);

    // The row record behind an index; nullptr for an invalid index. The painter refreshes
    // a contact's status through it.
    TIMData *Row(const QModelIndex &index) const;
    // Changes the display text and moves the row to its sorted place.
    void SetDisplayText(const QModelIndex &index, const QString &text);
    void SetColour(const QModelIndex &index, int colour);

    // Every row in tree order: each group followed by its contacts.
    QModelIndexList RowsInTreeOrder() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node
    {
        TIMData Data;
        Node *Parent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;
    };

    Node *NodeOf(const QModelIndex &index) const;
    int RowOf(const Node *node) const;
    // The place among the siblings where a contact with this text belongs.
    static int SortedPlace(const Node &parent, const QString &text, const Node *skip = nullptr);

    Node m_root;
};
