/*
 * Reads cells straight from the table each time a view asks, so the grid shows whatever the table
 * holds at that moment.
 */
#include "LocalTableModel.h"

#include "LocalTable.h"

LocalTableModel::LocalTableModel(const LocalTable &table, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
}

void LocalTableModel::Reload()
{
    // An empty reset is enough: nothing is cached here, so the views simply ask again for counts
    // and cells.
    beginResetModel();
    endResetModel();
}

int LocalTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.RecordCount();
}

int LocalTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LocalTableModel::data(const QModelIndex &index, int role) const
{
    // Guards against rows past the table's count, since the table can shrink before Reload is
    // called.
    if (!index.isValid() || index.row() >= m_table.RecordCount() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_table.TextAt(index.row(), m_columns.at(index.column()).Field);
    if (role == Qt::BackgroundRole && index.column() == 0 && m_tint.isValid())
        return m_tint;
    return {};
}

QVariant LocalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? QVariant(m_columns.at(section).Title) : QVariant();
    // Vertical headers number the rows from 1, so row 0 shows "1".
    return section + 1;
}
