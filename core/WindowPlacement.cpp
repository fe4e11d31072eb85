#include "WindowPlacement.h"

#include "ProgramFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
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
