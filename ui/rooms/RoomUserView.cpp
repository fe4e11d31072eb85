/*
 * Shows the room's users as a read-only, single-selection list of whole rows and turns mouse
 * releases and double-clicks into signals that carry the model index, so the window applies every
 * list rule itself.
 */
#include "RoomUserView.h"

#include <QMouseEvent>

RoomUserView::RoomUserView(QWidget *parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListView { background: white; }"));
}

void RoomUserView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the view has finished its own handling of the release before
    // the window hears of it.
    QListView::mouseReleaseEvent(event);
    Q_EMIT MouseReleased(indexAt(event->position().toPoint()), event->button(), event->globalPosition().toPoint());
}

void RoomUserView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click off the rows emits nothing, so the window only ever gets valid indexes from
    // this signal.
    if (index.isValid())
        Q_EMIT RowDoubleClicked(index);
}
