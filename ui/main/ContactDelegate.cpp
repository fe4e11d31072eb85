/*
 * Paints each contact row by asking ContactRowPainter for a plan and drawing its picture and text
 * steps at offsets from the row's top left corner. The selection box is drawn under the steps. The
 * painter's ExpandAll answer is passed on as a signal once the row is drawn.
 */
#include "ContactDelegate.h"

#include "ContactModel.h"
#include "ContactRowPainter.h"
#include "TResForm.h"

#include <QPainter>
#include <QTreeView>

namespace {

constexpr int RowHeight = 18;

} // namespace

ContactDelegate::ContactDelegate(ContactModel &model, ContactRowPainter &painter, const TResForm &res,
                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_painter(painter)
    , m_res(res)
{
}

void ContactDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index with no row record, such as one from another model, draws nothing.
    TIMData *row = m_model.Row(index);
    if (!row)
        return;

    // Saving and restoring the painter keeps this row's pen, brush and font from carrying over to
    // the next row.
    painter->save();
    if (option.state & QStyle::State_Selected) {
        const bool focused = option.widget && option.widget->hasFocus();
        QColor fill = focused ? QColor(221, 221, 221) : QColor(160, 160, 164);
        fill.setAlpha(160);
        painter->setPen(Qt::black);
        painter->setBrush(fill);
        // Shrinking by one pixel keeps the one-pixel border inside the row rectangle, so
        // neighbouring rows do not cover it.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }

    const auto *view = qobject_cast<const QTreeView *>(option.widget);
    // A tree view reports the expanded state itself; any other widget falls back to the State_Open
    // flag of the option.
    const bool expanded = view ? view->isExpanded(index) : bool(option.state & QStyle::State_Open);
    const ContactRowPainter::Plan plan = m_painter.Draw(*row, expanded);
    const QPoint origin = option.rect.topLeft();
    for (const ContactDrawStep &step : plan.Steps) {
        const QPoint at = origin + QPoint(step.X, step.Y);
        if (step.StepKind == ContactDrawStep::Kind::Picture) {
            painter->drawPixmap(at, m_res.Pixmap(step.Picture, 16));
            continue;
        }
        QFont font(step.FontName);
        font.setPointSize(step.PointSize);
        font.setBold(step.Bold);
        painter->setFont(font);
        painter->setPen(step.Colour);
        // The text box runs from the step's position to the row's bottom right corner, so text
        // that is too long is clipped at the row's edge.
        const QRect box(at, QPoint(option.rect.right(), option.rect.bottom()));
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, step.Text);
    }
    painter->restore();

    // The signal is emitted after the painter is restored; const_cast is needed because paint is
    // const.
    if (plan.ExpandAll)
        Q_EMIT const_cast<ContactDelegate *>(this)->ExpandAllRequested();
}

QSize ContactDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the width comes from the base class; the height is always RowHeight (18).
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
}
