#include "WindowPlacement.h"

#include "ProgramFolder.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

QScreen *ScreenHolding(const QRect &frame)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

// A peer's name comes from the network: as a key it must not make groups ("/") or
// reach QSettings' escapes.
QString KeyOf(const QString &kind, const QString &name)
{
    if (name.isEmpty())
        return kind;
    return kind + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

QRect FitInside(const QRect &frame, const QRect &available)
{
    QRect fitted = frame;
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

void KeepOnScreen(QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QScreen *screen = ScreenHolding(frame);
    if (!screen)
        return;
    const QRect fitted = FitInside(frame, screen->availableGeometry());
    if (fitted.topLeft() != frame.topLeft())
        window.move(fitted.topLeft());
}

void CentreOver(QWidget &window, const QWidget &over)
{
    const QRect target = over.frameGeometry();
    QRect frame(QPoint(0, 0), window.frameGeometry().size());
    frame.moveCenter(target.center());
    window.move(frame.topLeft());
    KeepOnScreen(window);
}

void WidenForTitle(QWidget &window)
{
    // The desktop shows "title — program" (Qt adds the program's display name), in its
    // own font, usually bold; the icon and three buttons take about this much beside it.
    constexpr int kTitleBarButtons = 140;
    QString shown = window.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.endsWith(program))
        shown += QStringLiteral(" \u2014 ") + program;
    QFont font = window.font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(shown) + kTitleBarButtons;
    if (window.width() < needed)
        window.resize(needed, window.height());
}

namespace {

// Watches a window for a second after it is shown, while the window manager places it
// and puts its frame around it, and keeps it on the screen meanwhile.
class FrameSettleWatcher : public QObject
{
public:
    static inline const QString Name = QStringLiteral("FrameSettleWatcher");

    explicit FrameSettleWatcher(QWidget &window) : QObject(&window), m_window(window)
    {
        setObjectName(Name);
        window.installEventFilter(this);
        // The frame can also grow around a window that does not move (a window shown
        // again after hiding is put where its frame was, and the title bar is added
        // above it): no event tells that, so the place is looked at a few times too.
        auto *look = new QTimer(this);
        look->setInterval(100);
        connect(look, &QTimer::timeout, this, [this] {
            KeepOnScreen(m_window);
            if (++m_looks >= 10)
                deleteLater();
        });
        look->start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            KeepOnScreen(m_window);
        return false;
    }

private:
    QWidget &m_window;
    int m_looks = 0;
};

} // namespace

void KeepOnScreenAfterShow(QWidget &window)
{
    KeepOnScreen(window);
    // One watcher at a time: a window shown again within the moment keeps the first.
    if (!window.findChild<QObject *>(FrameSettleWatcher::Name, Qt::FindDirectChildrenOnly))
        new FrameSettleWatcher(window);
}

WindowPositions::WindowPositions(const QString &programFolder)
    : m_path(programFolder + LocalFile::WindowPositions)
{
}

std::optional<WindowPositions::Place> WindowPositions::Read(const QString &kind, const QString &name) const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    const QString key = KeyOf(kind, name);
    const QVariant position = ini.value(key + QStringLiteral("/position"));
    const QVariant size = ini.value(key + QStringLiteral("/size"));
    if (!position.canConvert<QPoint>() || !size.canConvert<QSize>())
        return std::nullopt;
    const Place place{position.toPoint(), size.toSize()};
    if (!place.size.isValid() || place.size.isEmpty())
        return std::nullopt;
    return place;
}

void WindowPositions::Write(const QString &kind, const QString &name, const QWidget &window)
{
    QSettings ini(m_path, QSettings::IniFormat);
    const QString key = KeyOf(kind, name);
    ini.setValue(key + QStringLiteral("/position"), window.pos());
    ini.setValue(key + QStringLiteral("/size"), window.size());
}

bool WindowPositions::Restore(QWidget &window, const QString &kind, const QString &name) const
{
    const std::optional<Place> place = Read(kind, name);
    if (!place)
        return false;
    window.resize(place->size);
    window.move(place->position);
    return true;
}
