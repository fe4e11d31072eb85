#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

class LocalTable;

// A read-only view model over some fields of a local table, one row per record, for a
// grid. The table stays the data; Reload tells the grid that it changed.
class LocalTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString Field;
        QString Title;
    };

    LocalTableModel(const LocalTable &table, QList<Column> columns, QObject *parent = nullptr);

    // The first column's cells are drawn on this colour (none: the grid's own).
    void SetFirstColumnTint(const QColor &colour) { m_tint = colour; }
    void Reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const LocalTable &m_table;
    QList<Column> m_columns;
    QColor m_tint;
};
