#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// Keeping windows where the user can see them.

// The frame moved (never resized) so that it lies inside `available`; a frame larger
// than `available` keeps its top left corner inside, so that its title bar can be
// reached.
QRect FitInside(const QRect &frame, const QRect &available);

// Moves a shown top-level window into the available geometry of the screen that holds
// most of it (the primary screen when none does).
void KeepOnScreen(QWidget &window);

// KeepOnScreen for a window just shown, now and again for a moment while the window
// manager places it: on X11 the title bar arrives after show(), above the place the
// window was given, and can push the frame past the screen's top (also when a hidden
// window is shown again).
void KeepOnScreenAfterShow(QWidget &window);

// Widens a window that is too narrow for its title (as the title bar shows it, with the
// program's name after it and the frame's buttons beside it), so that the title is not
// cut. Run before showing.
void WidenForTitle(QWidget &window);

// Puts a window that is about to be shown with its centre on the centre of `over` (a
// window of the program that it belongs to), then inside the screen.
void CentreOver(QWidget &window, const QWidget &over);

// Where windows were when they closed, kept in the program folder's Data/windows.ini
// between runs: by a kind ("main", "conversation") and, for conversations, the peer.
class WindowPositions
{
public:
    struct Place
    {
        QPoint position; // of the frame, as QWidget::pos() gives it
        QSize size;      // of the window without its frame, as QWidget::size() gives it
    };

    explicit WindowPositions(const QString &programFolder);

    std::optional<Place> Read(const QString &kind, const QString &name = {}) const;
    void Write(const QString &kind, const QString &name, const QWidget &window);

    // Puts a window where it was, if it was anywhere; false when nothing is kept.
    bool Restore(QWidget &window, const QString &kind, const QString &name = {}) const;

private:
    QString m_path;
};
