#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class Dialogs;
class QKeyEvent;
class QMenu;
class QTimer;
class RoomChatPane;
class RoomComposer;
class Shell;
class TDM;
class TResForm;

// A room window's text chat: the pane with the room's history, the composing controls
// and the input line. It sends ChatMsg itself and shows what the dispatcher hands the
// room window: members' messages (with pictures), technical notices and whisper lines.
//
// Keys: the component previews the keys of its own controls; the room window hands
// the keys of its other controls to PreviewKey, so that typing anywhere in the window
// goes to the input line. Esc is reported by EscapePressed (the window leaves).
class RoomTextChat : public QWidget
{
    Q_OBJECT

public:
    RoomTextChat(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent = nullptr);
    ~RoomTextChat() override;

    // The room this pane belongs to (sending needs it); set once by the room window.
    void SetRoom(const QString &room);
    QString Room() const { return m_room; }
    // Is the own text restricted in this room? Asked at each send (the site-wide switch
    // of the data module is checked here too).
    void SetTextRestrictedInRoom(std::function<bool()> restricted);

    // Smiley codes become pictures, "<br> " ends the line; at most 1000 lines, the
    // oldest goes; the pane scrolls to the end.
    void AddChatLine(const QString &html);
    // A member's message as the server relays it (the own ones included); `picture` is
    // the picture field (one character per byte), saved under Data/Temp and shown.
    void ShowChatMessage(const QString &sender, const QString &html, const QString &picture);
    void ShowTechNotice(const QString &text);
    void ShowWhisper(const QString &text);        // RWhisper
    void ShowWhisperSuccess(const QString &text); // RWhisperSuccess
    void ShowWhisperRefused(const QString &user); // RNotWhisperMsg

    // Every show of the room window, first thing: the saved font name, size and colour,
    // and the data module's font name for the input line and the pane.
    void LoadComposingSettings();
    // The first show: style off, pane cleared, input line white and focused.
    void ResetComposing();
    // When the room window is destroyed.
    void SaveComposingSettings();
    // History and pane emptied ("&Clear My Text Chat").
    void ClearChat();

    int LineCount() const;
    QString PaneHtml() const;
    QString PlainText() const;

    // The room window's key preview for its own controls: true when the key was used.
    bool PreviewKey(QObject *watched, QKeyEvent *key);
    // Stops the caption flashing (the window was activated).
    void StopFlashing();

    // Handlers, public so that tests run them instead of waiting or clicking.
    void SendButClick();
    void SendTimerTimer();
    void FlashTimerTimer();
    void CopyClick();
    void SaveTextClick();

    RoomChatPane *ChMemo;
    RoomComposer *Composer;
    // The pane's menu: Copy, C&opy, Select &All, &Clear My Text Chat.
    QMenu *ChatMenu;
    QTimer *SendTimer;  // 100 ms after Enter
    QTimer *FlashTimer; // 2 s while the window is minimised after a foreign message

Q_SIGNALS:
    void EscapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool TextRestricted() const;
    // The input line's text as its lines read out, each ending in CR LF.
    QString InputLines() const;
    void WatchWindow();

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    QString m_room;
    std::function<bool()> m_restrictedInRoom;
    QPointer<QWidget> m_watchedWindow;
};
