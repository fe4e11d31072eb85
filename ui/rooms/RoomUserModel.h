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

    // Marks that move the row to keep the order. A grant takes the microphone (and the
    // speaking mark) from every other row, which goes back among the hands or the
    // others, and puts the grantee first with its hand lowered.
    void Grant(const QString &name);
    // The holder lets go: microphone, hand and speaking cleared, the row right after the
    // last raised hand (the end of the list when none is raised). False when there is no
    // such row.
    bool Release(const QString &name);
    // Raising puts the row after the last raised hand (after the holder, else first);
    // lowering puts it at the end of the list. A holder's row keeps its place.
    bool SetHand(const QString &name, bool raised);
    // Every hand lowered; the rows keep their places.
    void ClearHands();
    // The row takes a restriction text and its characters as flags. A raised hand that
    // `lowersHand` is lowered, the row going right after the last hand still raised (a
    // holder's row keeps its place). False when there is no such row.
    bool SetRestrictions(const QString &name, const QString &text, bool lowersHand);
    // The first row that holds the microphone is marked speaking; false when none does.
    bool MarkHolderSpeaking();
    // The first row with a raised hand (not the holder's), or null.
    const RoomUser *FirstHand() const;
    bool AnyHandRaised() const { return FirstHand() != nullptr; }
    bool AnyHolder() const;

    // QAbstractListModel
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // Where a row with these marks belongs, counted among the rows other than itself.
    int PlaceFor(const RoomUser &user) const;
    // Takes the row out and puts it back where the order wants it.
    void Reposition(int row);
    void Changed(int row);
    void MoveTo(int row, int place);

    std::vector<RoomUser> m_rows;
};
