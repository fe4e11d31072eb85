#pragma once

#include "ConversationRegistry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ConversationCommands;
class FileTransferCommands;
class Dialogs;
class Shell;
class TDM;
class TMainForm;
class TMsgForm;
class TResForm;

// The private conversations of the program: opens the windows for their three callers
// (the contact list, a room window's private-message command, a message from a peer
// without a window), keeps the registry of open windows, and handles the server's
// conversation messages through the dispatcher.
class ConversationWindows : public QObject
{
    Q_OBJECT

public:
    // `blockedListHolds`: whether the settings window is open and its blocked list holds
    // a name.
    ConversationWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &mainWindow,
                        std::function<bool(const QString &)> blockedListHolds, QObject *parent = nullptr);
    ~ConversationWindows() override;

    // The conversation with a member: its window raised when it is open, else a new one
    // beside the main window. `online` chooses the resting icon.
    TMsgForm *OpenConversationWith(const QString &name, int id, bool online = true);

    // The server's PrivMsg. False when the sender is in the blocked list: the message was
    // refused and the rest of the frame body is dropped.
    bool ReceivePrivateMessage(const QString &sender, const QString &html, const QString &token);

    // The server's PrivFile: the sender's window shows the offer; a window made for it
    // is shown in its normal state. (ConversationWindowsFiles.cpp)
    void ReceiveFileOffer(const QString &sender, const QString &fileName, const QString &sizeText);
    // "Send a file" of the contact menu: the conversation window and its file dialog.
    void SendFileTo(const QString &name);
    // Where the windows write arriving files (the user's received-files folder unless
    // set).
    void SetReceivedFilesFolder(const QString &folder);

    ConversationRegistry &Registry() { return m_registry; }

Q_SIGNALS:
    // A window was made (for tests and for later features that attach to it).
    void WindowCreated(TMsgForm *window);

private:
    TMsgForm *CreateWindow(const QString &peer, bool online);
    // The file rows of the dispatcher and the contact menu's "Send a file".
    void ConnectFileTransfer();

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    TMainForm &m_main;
    std::function<bool(const QString &)> m_blockedListHolds;
    ConversationRegistry m_registry;
    std::unique_ptr<ConversationCommands> m_commands;
    std::unique_ptr<FileTransferCommands> m_fileCommands;
    QString m_receivedFolder;
};
