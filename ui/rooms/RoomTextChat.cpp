/*
 * Joins a room's text pane of received lines with the RoomComposer below it, and handles the
 * pane's menu, the sending of ChatMsg and the flashing of a minimized window. Incoming server
 * lines arrive through the Show methods, which build HTML with RoomMessageRules and append it to
 * the pane. Outgoing text goes from the composer's input line through SendButClick, which is
 * reached by the Send button, by Alt+S, and by a plain Enter through the 100 ms SendTimer. Keys of
 * the focusable children and of the pane's viewport are filtered here. After each show the
 * top-level window is watched as well, so that flashing stops when the user comes back.
 */
#include "RoomTextChat.h"

#include "Dialogs.h"
#include "FileHelpers.h"
#include "ProgramFolder.h"
#include "RoomChatPane.h"
#include "RoomComposer.h"
#include "RoomMessageRules.h"
#include "Shell.h"
#include "TComClient.h"
#include "TDM.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QTimer *MakeTimer(QObject *owner, const QString &name, int interval, bool singleShot)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

RoomTextChat::RoomTextChat(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell)
{
    setObjectName(QStringLiteral("RoomTextChat"));
    // The timer is single shot, so a plain Enter sends once, after the key handler has inserted
    // the line break and returned.
    SendTimer = MakeTimer(this, QStringLiteral("SendTimer"), 100, true);
    // The timer repeats every 2 s while it runs, and alerts the window each time it finds it
    // minimized.
    FlashTimer = MakeTimer(this, QStringLiteral("FlashTimer"), 2000, false);
    connect(SendTimer, &QTimer::timeout, this, &RoomTextChat::SendTimerTimer);
    connect(FlashTimer, &QTimer::timeout, this, &RoomTextChat::FlashTimerTimer);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ChMemo = new RoomChatPane(dm, res, this);
    ChMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ChMemo, &TranscriptView::LinkClicked, this, [this](const QUrl &url) { m_shell.OpenUrl(url); });
    column->addWidget(ChMemo, 1);
    Composer = new RoomComposer(res, this);
    column->addWidget(Composer);
    connect(Composer->SendBut, &QPushButton::clicked, this, &RoomTextChat::SendButClick);
    connect(Composer->SaveTextBut, &QPushButton::clicked, this, &RoomTextChat::SaveTextClick);

    ChatMenu = new QMenu(this);
    ChatMenu->setObjectName(QStringLiteral("ChatMenu"));
    connect(ChatMenu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, &RoomTextChat::CopyClick);
    connect(ChatMenu->addAction(QStringLiteral("C&opy")), &QAction::triggered, this, &RoomTextChat::CopyClick);
    connect(ChatMenu->addAction(QStringLiteral("Select &All")), &QAction::triggered, ChMemo,
            &QTextBrowser::selectAll);
    ChatMenu->addSeparator();
    connect(ChatMenu->addAction(QStringLiteral("&Clear My Text Chat")), &QAction::triggered, this,
            &RoomTextChat::ClearChat);
    connect(ChMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ChatMenu->popup(ChMemo->mapToGlobal(at)); });

    // The component sees its controls' keys before they do.
    const QList<QWidget *> children = findChildren<QWidget *>();
    // Only controls that exist at this point get the filter, so a control added later is not
    // previewed. Controls with NoFocus are skipped.
    for (QWidget *child : children) {
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
    }
    // The pane's viewport is filtered as well, whatever its focus policy.
    ChMemo->viewport()->installEventFilter(this);
}

RoomTextChat::~RoomTextChat()
{
    // The top-level window is not owned here, so the filter installed on it is removed before this
    // object goes away.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void RoomTextChat::SetRoom(const QString &room)
{
    m_room = room;
}

void RoomTextChat::SetTextRestrictedInRoom(std::function<bool()> restricted)
{
    m_restrictedInRoom = std::move(restricted);
}

// ---------------------------------------------------------------------------------
// Lines

void RoomTextChat::AddChatLine(const QString &html)
{
    ChMemo->AddChatLine(html);
}

void RoomTextChat::ShowChatMessage(const QString &sender, const QString &html, const QString &picture)
{
    // Blank HTML shows, flashes and saves nothing.
    const std::optional<QString> line = RoomMessageRules::ReceivedLine(sender, m_dm.OwnName, html);
    if (!line)
        return;
    // Only someone else's message, while the window is minimized, starts flashing. A timer that is
    // already running is left alone, so its period does not restart.
    if (sender != m_dm.OwnName && window()->isMinimized() && !FlashTimer->isActive())
        FlashTimer->start();
    // A picture field that is empty, or that holds a character beyond U+00FF, gives only the plain
    // line.
    const std::optional<QByteArray> bytes = RoomMessageRules::PictureBytes(picture);
    if (!bytes) {
        AddChatLine(*line);
        return;
    }
    const QString folder = m_dm.ProgramFolder() + Folder::Temp;
    const QString path = RoomMessageRules::PictureFilePath(m_dm.ProgramFolder());
    QFile file(path);
    // The folder is created first. If creating it, opening the file or writing every byte fails,
    // the picture is dropped: the file is removed and the text line is shown alone.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) {
        // The message is shown all the same; the picture could not be kept.
        file.remove();
        AddChatLine(*line);
        return;
    }
    file.close();
    // Not through the smiley rule: the picture's file name must stay as written.
    ChMemo->AddLine(RoomMessageRules::PictureLine(*line, path));
}

void RoomTextChat::ShowTechNotice(const QString &text)
{
    AddChatLine(RoomMessageRules::TechNoticeLine(text));
}

void RoomTextChat::ShowWhisper(const QString &text)
{
    AddChatLine(RoomMessageRules::WhisperLine(text, m_dm.OwnName));
}

void RoomTextChat::ShowWhisperSuccess(const QString &text)
{
    AddChatLine(RoomMessageRules::WhisperSuccessLine(text, m_dm.OwnName));
}

void RoomTextChat::ShowWhisperRefused(const QString &user)
{
    AddChatLine(RoomMessageRules::WhisperRefusedLine(user));
}

void RoomTextChat::ClearChat()
{
    ChMemo->RemoveAllLines();
}

int RoomTextChat::LineCount() const
{
    return int(ChMemo->Lines().size());
}

QString RoomTextChat::PaneHtml() const
{
    return ChMemo->Lines().join(CrLf);
}

QString RoomTextChat::PlainText() const
{
    return ChMemo->PlainText();
}

void RoomTextChat::CopyClick()
{
    // After copying, the focus goes back to the input line.
    ChMemo->CopySelection();
    Composer->SendMemo->setFocus();
}

void RoomTextChat::SaveTextClick()
{
    const QString path =
        m_dialogs.AskSaveFileName(QStringLiteral("Save room text"), QStringLiteral("Text (*.txt)"), this);
    // An empty path writes nothing and shows no box.
    if (path.isEmpty())
        return;
    // The plain text is split on LF to give one file line per pane line. A failure shows an error
    // that names the path.
    if (!WriteTextLines(path, PlainText().split(u'\n')))
        m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("The room text could not be saved to ") + path, this);
}

// ---------------------------------------------------------------------------------
// Composing settings

void RoomTextChat::LoadComposingSettings()
{
    // The saved settings load first, then the data module's font name is applied. The pane keeps
    // its font size, and only its family is replaced when the name is not empty.
    Composer->LoadSettings(m_dm.ProgramFolder());
    Composer->SetFontFamily(m_dm.FontName);
    if (!m_dm.FontName.isEmpty()) {
        QFont font = ChMemo->font();
        font.setFamily(m_dm.FontName);
        ChMemo->setFont(font);
    }
}

void RoomTextChat::ResetComposing()
{
    // The pane is cleared before the composer's style is reset.
    ChMemo->ClearView();
    Composer->ResetStyle();
}

void RoomTextChat::SaveComposingSettings()
{
    Composer->SaveSettings(m_dm.ProgramFolder());
}

// ---------------------------------------------------------------------------------
// Sending

bool RoomTextChat::TextRestricted() const
{
    // True when text is barred for the user everywhere, or when the room's check, if one was set,
    // says so. With no check set, only the global bar counts.
    return m_dm.Restrictions.textBarred || (m_restrictedInRoom && m_restrictedInRoom());
}

QString RoomTextChat::InputLines() const
{
    // An empty input gives an empty string. Otherwise every line ends in CR LF, and a final LF
    // adds no empty line: "a\nb\n" gives "a", CR LF, "b", CR LF.
    const QString text = Composer->SendMemo->toPlainText();
    if (text.isEmpty())
        return QString();
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines.join(CrLf) + CrLf;
}

void RoomTextChat::SendButClick()
{
    // Flashing stops on every send attempt, including one that is then refused.
    StopFlashing();
    // A restricted user keeps the text in the input line; nothing is sent or cleared.
    if (TextRestricted())
        return;
    QTextEdit *input = Composer->SendMemo;
    QString text = input->toPlainText();
    input->clear();
    // BreakLongWords works on CR LF text and counts the pairs it inserts, so breaks are converted
    // before it runs and back to LF for the QTextEdit. This way the user sees the inserted breaks.
    text.replace(u'\n', CrLf);
    text = RoomMessageRules::BreakLongWords(text);
    input->setPlainText(QString(text).replace(CrLf, QStringLiteral("\n")));
    input->moveCursor(QTextCursor::End);
    // The text is read back from the input line, now with CR LF after its last line; "hi" becomes
    // "hi" plus CR LF.
    text = InputLines();
    // A blank text, a missing client or an inactive connection returns with the text still in the
    // input line.
    if (RoomMessageRules::IsBlank(text) || !m_dm.MainClient || !m_dm.MainClient->Active())
        return;
    const std::optional<QString> prepared = RoomMessageRules::PrepareText(text);
    // Text that the strip empties stays in the input line, which gets the focus.
    if (!prepared) {
        input->setFocus();
        return;
    }
    const QString html = RoomMessageRules::ComposeMessageHtml(m_dm.OwnName, Composer->Style(), *prepared);
    // The fields are the room set by SetRoom, the own name, and the HTML after StripMarkerSigns.
    // The input line is cleared only after the request has been handed over.
    m_dm.SendRequest(u"ChatMsg", {m_room, m_dm.OwnName, StripMarkerSigns(html)});
    input->clear();
    input->setFocus();
}

void RoomTextChat::SendTimerTimer()
{
    SendTimer->stop();
    SendButClick();
}

// ---------------------------------------------------------------------------------
// Flashing

void RoomTextChat::FlashTimerTimer()
{
    // Only a minimized window is alerted; the timer keeps running until StopFlashing is called.
    if (window()->isMinimized())
        QApplication::alert(window());
}

void RoomTextChat::StopFlashing()
{
    FlashTimer->stop();
}

void RoomTextChat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    WatchWindow();
}

void RoomTextChat::WatchWindow()
{
    QWidget *top = window();
    // Without a top-level parent there is nothing to watch, and showing the same window again
    // installs nothing twice. A new top-level window replaces the old one's filter.
    if (top == this || top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

// ---------------------------------------------------------------------------------
// Keys

bool RoomTextChat::eventFilter(QObject *watched, QEvent *event)
{
    // Window events are only observed: returning false lets the window handle them as usual.
    if (watched == m_watchedWindow) {
        // A window the user looks at again has nothing left to flash for.
        if ((event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) &&
            m_watchedWindow->isActiveWindow() && !m_watchedWindow->isMinimized())
            StopFlashing();
        return false;
    }
    // Only key presses are previewed. A true result consumes the key, so the control never sees
    // it.
    if (event->type() == QEvent::KeyPress && PreviewKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool RoomTextChat::PreviewKey(QObject *watched, QKeyEvent *key)
{
    QTextEdit *input = Composer->SendMemo;
    // The keypad flag is dropped, so the keypad's Enter counts like the main Enter.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int code = key->key();
    // Escape with any modifier falls through to the control.
    if (code == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        Q_EMIT EscapePressed();
        return true;
    }
    if (code == Qt::Key_S && modifiers == Qt::AltModifier) {
        SendButClick();
        return true;
    }
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        // Shift+Enter and Alt+Enter go to the control unchanged. Ctrl+Enter only inserts a line
        // break, while a plain Enter also starts the send timer, which fires after the break is in
        // the text.
        if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
            return false;
        input->moveCursor(QTextCursor::End);
        if (modifiers == Qt::NoModifier)
            SendTimer->start();
        // The line break is typed in the input line, also when the key came elsewhere;
        // a sent message loses it again.
        input->textCursor().insertText(QStringLiteral("\n"));
        input->setFocus();
        return true;
    }
    // Ctrl+C and Ctrl+Insert copy the pane's selection wherever the focus is.
    const bool copyKey = modifiers == Qt::ControlModifier && (code == Qt::Key_C || code == Qt::Key_Insert);
    if (copyKey) {
        // The pane's selection as plain text; without one the key is the focused
        // control's (copying in the input line keeps working).
        const QString selected = ChMemo->SelectedTextForCopy();
        if (selected.isEmpty())
            return false;
        QApplication::clipboard()->setText(selected);
        return true;
    }
    // Printable typing in any other control is appended to the end of the input line. Shift is
    // allowed, so capitals pass, while Ctrl, Alt or Meta combinations stay with the control. A
    // hidden input line takes nothing; typing "a" with the pane focused appends "a" and moves the
    // focus to the input line.
    if (watched != input && !input->hasFocus() && input->isVisible() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            input->moveCursor(QTextCursor::End);
            input->insertPlainText(typed);
            input->setFocus();
            return true;
        }
    }
    return false;
}
