#pragma once

#include "FloorSession.h"
#include "TChatFormState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ConversationWindows;
class Dialogs;
class ModerationWindows;
class RoomCommands;
class Shell;
class TChatForm;
class TDM;
class TMainForm;
class TResForm;

// The room windows of the program: makes one when the server lets the user into a room,
// finds them the three ways the server's messages name them (by room through
// ChatFormTable, by window name, the current one), and handles the room window's server
// messages through the dispatcher.
class RoomWindows : public QObject
{
    Q_OBJECT

public:
    // `listsAsFavourite`: whether the room directory is open and lists the room among its
    // favourites (the "F" forms of the room's requests follow from it).
    RoomWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &mainWindow,
                ConversationWindows &conversations, std::function<bool(const QString &room)> listsAsFavourite,
                QObject *parent = nullptr);
    // Closes the windows still open (they leave their rooms).
    ~RoomWindows() override;

    // RJoinRoom: the room's window gets the focus when it is open; otherwise a window is
    // made, opened and shown.
    TChatForm *OpenRoom(const RoomJoin &join);

    // The window of a room as ChatFormTable lists it (exact name), or null.
    TChatForm *WindowOfRoom(const QString &room) const;
    // The window whose name is "room_" + SafeName(room), or null.
    TChatForm *WindowNamedFor(const QString &room) const;
    // The window of that object name, or null.
    TChatForm *WindowNamed(const QString &formName) const;
    // The window of ChatFormTable's current row, or null.
    TChatForm *CurrentWindow() const;
    QList<TChatForm *> Windows() const;
    // The open windows in ChatFormTable's order, once per row (a request one window
    // sends may depend on that order).
    QList<TChatForm *> WindowsInTableOrder() const;

    TMainForm &MainWindow() { return m_main; }
    Dialogs &Boxes() { return m_dialogs; }
    TDM &Data() { return m_dm; }
    // The floor's switches of the whole session (microphone granted, room role text).
    FloorSession &Floor() { return m_floor; }
    // The bounce note, the owner's panel, the complaint window and their messages.
    ModerationWindows &Moderation() { return *m_moderation; }

Q_SIGNALS:
    // A window was made (for tests and for later features that attach to it).
    void WindowCreated(TChatForm *window);
    // RWhisperSuccess arrived: the whisper window may close.
    void WhisperSent();

private:
    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    TMainForm &m_main;
    ConversationWindows &m_conversations;
    std::function<bool(const QString &)> m_listsAsFavourite;
    FloorSession m_floor;
    QList<QPointer<TChatForm>> m_windows;
    std::unique_ptr<ModerationWindows> m_moderation;
    std::unique_ptr<RoomCommands> m_commands;
};
