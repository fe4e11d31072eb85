#pragma once

#include <QTreeView>

// The contact tree's view (`VTS` of the main window): a plain tree without header,
// branch decorations or indentation, whose rows the delegate draws whole. It reports
// the mouse to its owner, which applies the contact rules.
class ContactTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit ContactTreeView(QWidget *parent = nullptr);

Q_SIGNALS:
    // Any button released over the tree; `index` is invalid off the rows.
    void MouseReleased(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos);
    // The pointer moved over the tree; `index` is invalid off the rows.
    void PointerMoved(const QModelIndex &index);
    void DoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
