#pragma once

#include <QStyledItemDelegate>

class ContactModel;
class ContactRowPainter;
class TResForm;

// Draws the contact tree's rows by carrying out the painter's steps. Row height and
// selection follow the tree's look: 18-pixel rows, a light grey selection with a black
// border (medium grey while the tree has no focus).
class ContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ContactDelegate(ContactModel &model, ContactRowPainter &painter, const TResForm &res, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // A drawn row asks for the whole tree to be expanded (the first showing of the tree).
    // Emitted during painting: connect it queued.
    void ExpandAllRequested();

private:
    ContactModel &m_model;
    ContactRowPainter &m_painter;
    const TResForm &m_res;
};
