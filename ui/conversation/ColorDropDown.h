#pragma once

#include <QColor>
#include <QToolButton>

class QMenu;

// A colour drop-down: a button showing the chosen colour with a palette below it, and
// "Other..." for any colour. Each palette entry carries its colour as the action's data,
// so that a caller (or a test) can choose one by triggering it.
class ColorDropDown : public QToolButton
{
    Q_OBJECT

public:
    explicit ColorDropDown(QWidget *parent = nullptr);

    QColor Colour() const { return m_colour; }
    // Changes the colour without telling anyone.
    void SetColour(const QColor &colour);
    QMenu *Palette() const { return m_palette; }

Q_SIGNALS:
    // The user chose a colour.
    void ColourChanged(const QColor &colour);

private:
    void Choose(const QColor &colour);

    QMenu *m_palette;
    QColor m_colour = QColor(Qt::black);
};
