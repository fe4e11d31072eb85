#pragma once

#include <QStyledItemDelegate>

class RoomUserModel;
class TDM;
class TResForm;

// Draws the room's user-list rows by carrying out the row painter's steps, 18 pixels
// high, with the same selection look as the contact tree.
class RoomUserDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    RoomUserDelegate(const RoomUserModel &model, const TResForm &res, const TDM &dm, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const RoomUserModel &m_model;
    const TResForm &m_res;
    const TDM &m_dm;
};
