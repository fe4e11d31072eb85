/*
 * Paints each user-list row by asking the model for the row's record and carrying out the steps
 * that RoomUserRowPainter::Draw lists for it. Pictures and flags come from the resource form, and
 * the name is drawn in the data module's font. A selected row first gets a translucent grey box,
 * lighter when the list widget has focus. The row height is fixed by the row painter, and the
 * width comes from the base delegate.
 */
#include "RoomUserDelegate.h"

#include "RoomUserModel.h"
#include "RoomUserRowPainter.h"
#include "TDM.h"
#include "TResForm.h"

#include <QPainter>

RoomUserDelegate::RoomUserDelegate(const RoomUserModel &model, const TResForm &res, const TDM &dm,
                                   QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_res(res)
    , m_dm(dm)
{
}

void RoomUserDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index the model has no record for draws nothing, not even the selection box.
    const RoomUser *user = m_model.At(index);
    if (!user)
        return;

    // Saved and restored around the row so that the pen, brush and font set here do not carry into
    // the next row painted.
    painter->save();
    if (option.state & QStyle::State_Selected) {
        const bool focused = option.widget && option.widget->hasFocus();
        QColor fill = focused ? QColor(221, 221, 221) : QColor(160, 160, 164);
        fill.setAlpha(160);
        painter->setPen(Qt::black);
        painter->setBrush(fill);
        // Shrunk by one pixel on the right and bottom so that the outline stays inside the row's
        // rectangle.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }

    const QPoint origin = option.rect.topLeft();
    for (const RoomUserDrawStep &step : RoomUserRowPainter::Draw(*user, m_dm.FontName)) {
        const QRect box(origin + QPoint(step.X, step.Y), QSize(step.Width, step.Height));
        switch (step.StepKind) {
        case RoomUserDrawStep::Kind::Picture:
            // The picture is requested at the larger side of the step's box, then drawn into that
            // box.
            painter->drawPixmap(box, m_res.Pixmap(step.Picture, std::max(step.Width, step.Height)));
            break;
        case RoomUserDrawStep::Kind::Flag:
            painter->drawPixmap(box, m_res.FlagPicture(step.FlagNumber));
            break;
        case RoomUserDrawStep::Kind::Text: {
            QFont font(step.FontName);
            font.setPointSize(8);
            font.setBold(step.Bold);
            painter->setFont(font);
            painter->setPen(step.Colour);
            // The text box runs from the step's point to the row's bottom right, so a step with Y
            // 0 is centred in the full 18-pixel height.
            const QRect text(origin + QPoint(step.X, step.Y), QPoint(option.rect.right(), option.rect.bottom()));
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, step.Text);
            break;
        }
        }
    }
    painter->restore();
}

QSize RoomUserDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), RoomUserRowPainter::RowHeight};
}
