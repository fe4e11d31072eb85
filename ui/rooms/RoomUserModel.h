#pragma once

#include "RoomUser.h"

#include <QAbstractListModel>

#include <vector>

// The rows of a room's user list, always in the list's order: the microphone holder
// first, then the users with raised hands in the order they raised them, then everyone
// else in the order they came. Every change puts the row where that order wants it, so
// the view never has to move rows while it paints.
class RoomUserModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit RoomUserModel(QObject *parent = nullptr);

    // Adds a row where the order puts it: a microphone holder first, a raised hand after
    // the hands already raised, anyone else at the end. Returns its row.
    int Add(const RoomUser &user);
    // False when there is no such row.
    bool Remove(const QString &name);
    void Clear();

    // The row of a name (exact), or -1.
    int RowOf(const QString &name) const;
    // The record of a row, or null.
    const RoomUser *At(int row) const;
    const RoomUser *At(const QModelIndex &index) const { return index.isValid() ? At(index.row()) : nullptr; }
    const RoomUser *Find(const QString &name) const { return At(RowOf(name)); }
    int Count() const { return int(m_rows.size()); }
    QStringList Names() const;

    // Marks that do not move the row. False when there is no such row.
    bool SetColour(const QString &name, int colour);
    bool SetWebcam(const QString &name, bool on);
    bool SetSpeaking(const QString &name, bool speaking);

    // Marks that move the row to keep the order. Giving the microphone takes it from
    // whoever held it (that row goes back among the others, or the hands if still
    // raised); an empty name only takes it away.
    void SetMicHolder(const QString &name);
    // Raising puts the row after the last raised hand; lowering puts it first among the
    // others.
    bool SetHand(const QString &name, bool raised);

    // QAbstractListModel
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // Where a row with these marks belongs, counted among the rows other than itself.
    int PlaceFor(const RoomUser &user) const;
    // Takes the row out and puts it back where the order wants it.
    void Reposition(int row);
    void Changed(int row);

    std::vector<RoomUser> m_rows;
};
