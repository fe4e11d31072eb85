/*
 * Builds a tool button whose menu lists sixteen fixed swatches and an "Other..." entry. Choosing
 * an entry goes through Choose, which updates the button's icon and emits ColourChanged, while
 * SetColour alone changes the colour silently.
 */
#include "ColorDropDown.h"

#include <QColorDialog>
#include <QMenu>
#include <QPixmap>

namespace {

QIcon Swatch(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

ColorDropDown::ColorDropDown(QWidget *parent) : QToolButton(parent), m_palette(new QMenu(this))
{
    // The sixteen colours of the classic palette.
    static const QRgb colours[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (const QRgb rgb : colours) {
        const QColor colour(rgb);
        QAction *action = m_palette->addAction(Swatch(colour), colour.name(QColor::HexRgb).toUpper());
        action->setData(colour);
        // The colour is captured by value, so each action reports its own entry whatever the
        // button currently shows.
        connect(action, &QAction::triggered, this, [this, colour] { Choose(colour); });
    }
    m_palette->addSeparator();
    connect(m_palette->addAction(QStringLiteral("Other...")), &QAction::triggered, this, [this] {
        // The dialog opens on the current colour; cancelling gives an invalid colour, which leaves
        // the button unchanged and emits nothing.
        const QColor colour = QColorDialog::getColor(m_colour, this);
        if (colour.isValid())
            Choose(colour);
    });
    setMenu(m_palette);
    setPopupMode(QToolButton::InstantPopup);
    SetColour(m_colour);
}

void ColorDropDown::SetColour(const QColor &colour)
{
    m_colour = colour;
    setIcon(Swatch(colour));
}

void ColorDropDown::Choose(const QColor &colour)
{
    SetColour(colour);
    Q_EMIT ColourChanged(colour);
}
