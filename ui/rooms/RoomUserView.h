#pragma once

#include <QListView>

// The room's user list (one level, whole-row selection), whose rows the delegate draws.
// It reports the mouse to the window, which applies the list's rules.
class RoomUserView : public QListView
{
    Q_OBJECT

public:
    explicit RoomUserView(QWidget *parent = nullptr);

Q_SIGNALS:
    // Any button released over the list; `index` is invalid off the rows.
    void MouseReleased(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos);
    void RowDoubleClicked(const QModelIndex &index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
