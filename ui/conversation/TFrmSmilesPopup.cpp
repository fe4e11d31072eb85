/*
 * Builds the smiley picker window. Open creates a picker, places it above the button and shows it.
 * The constructor lays out one flat tool button per picture in an 8-column grid. A click goes
 * through ImageClick, which appends the picture's code to the send box and closes the picker.
 * Losing activation closes it too, and WA_DeleteOnClose makes every close free it.
 */
#include "TFrmSmilesPopup.h"

#include "TResForm.h"

#include <QEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The picker's colour as the design gives it, a Windows colour value 0x00BBGGRR.
constexpr unsigned PickerColour = 15915713;

QColor FromBgr(unsigned value)
{
    // The low byte is red, the next is green, the third is blue, and the top byte is ignored:
    // 0x00112233 gives red 0x33, green 0x22, blue 0x11.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

TFrmSmilesPopup *TFrmSmilesPopup::Open(const TResForm &res, QTextEdit *sendBox, QWidget *button)
{
    // With no button the picker has no parent and keeps the position the system gives it.
    auto *picker = new TFrmSmilesPopup(res, sendBox, button ? button->window() : nullptr);
    if (button) {
        const QPoint buttonTop = button->mapToGlobal(QPoint(0, 0));
        // height() is already the fixed 250 here, because the constructor set it.
        picker->move(buttonTop.x(), buttonTop.y() - picker->height());
    }
    picker->show();
    picker->raise();
    picker->activateWindow();
    return picker;
}

TFrmSmilesPopup::TFrmSmilesPopup(const TResForm &res, QTextEdit *sendBox, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_sendBox(sendBox)
{
    setObjectName(QStringLiteral("TFrmSmilesPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(232, 250);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, FromBgr(PickerColour));
    setPalette(colours);
    setAutoFillBackground(true);

    for (int number = 1; number <= Columns * Rows; ++number) {
        // Picture 10 gives row (10 - 1) / 8 = 1 and column 1, placed at x 4 + 28 = 32 and y 4 + 27
        // = 31.
        const int row = (number - 1) / Columns;
        const int column = (number - 1) % Columns;
        auto *image = new QToolButton(this);
        image->setObjectName(QStringLiteral("Image%1").arg(number, 2, 10, QLatin1Char('0')));
        image->setAutoRaise(true);
        image->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        image->setIconSize(QSize(24, 24));
        image->setIcon(QIcon(QPixmap::fromImage(res.SmileyPicture(number))));
        image->setGeometry(4 + column * 28, 4 + row * 27, 24, 24);
        image->setCursor(Qt::PointingHandCursor);
        // number is captured by value, so each button reports its own picture.
        connect(image, &QToolButton::clicked, this, [this, number] { ImageClick(number); });
    }
}

void TFrmSmilesPopup::ImageClick(int number)
{
    // Always two digits: picture 7 gives "|07" and picture 72 gives "|72".
    const QString code = u'|' + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    // The picker is hidden first, so event(), which closes only a visible picker, does not act on
    // a deactivation during the insert.
    hide();
    // The QPointer is null once the send box is gone, and then nothing is inserted.
    if (m_sendBox) {
        QTextCursor end(m_sendBox->document());
        end.movePosition(QTextCursor::End);
        end.insertText(code);
        m_sendBox->setTextCursor(end);
        m_sendBox->setFocus();
    }
    // Hidden, the picker is of no more use.
    close();
}

bool TFrmSmilesPopup::event(QEvent *event)
{
    // The visibility check stops a second close after ImageClick has hidden the picker.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        close();
    return QWidget::event(event);
}
