/*
 * Finds the open room window from the FormName in ChatFormTable's current row and closes it once
 * the user agrees to switch rooms.
 */
#include "CurrentRoomWindow.h"

#include "Dialogs.h"
#include "TDM.h"

#include <QApplication>
#include <QWidget>

QWidget *CurrentRoomWindow(const TDM &dm)
{
    const LocalTable &rooms = dm.ChatFormTable;
    // RecNo 0 means the table has no current row.
    if (rooms.RecNo() == 0)
        return nullptr;
    const QString name = rooms.Text(u"FormName");
    if (name.isEmpty())
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The first top-level widget with that object name is returned.
    for (QWidget *window : windows)
        if (window->objectName() == name)
            return window;
    return nullptr;
}

bool LeaveCurrentRoomForAnother(TDM &dm, Dialogs &dialogs, QWidget *over)
{
    QWidget *room = CurrentRoomWindow(dm);
    if (!room)
        return true;
    if (!dialogs.AskYesNo(Dialogs::Kind::Message,
                          QStringLiteral("Are you sure you want to leave this room and join the new one?"), over))
        return false;
    room->close();
    return true;
}
