#include "ContactTreeView.h"

#include <QHeaderView>
#include <QMouseEvent>

ContactTreeView::ContactTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    // Group rows draw their own arrow and open on any click, so the tree's own branch
    // buttons and double-click expansion would only toggle them a second time.
    setRootIsDecorated(false);
    setIndentation(0);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QTreeView { background: white; }"));
}

void ContactTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    Q_EMIT MouseReleased(indexAt(event->position().toPoint()), event->button(),
                         event->globalPosition().toPoint());
}

void ContactTreeView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    Q_EMIT PointerMoved(indexAt(event->position().toPoint()));
}

void ContactTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    Q_EMIT DoubleClicked();
}
