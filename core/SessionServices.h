#pragma once

#include <functional>

class Dialogs;
class MainWindowOps;
class PasswordStore;
class Shell;
class TResForm;

// What the session logic of the data module works with besides the data module itself.
// Every pointer is required and must outlive the data module's session.
struct SessionServices
{
    TResForm *resources = nullptr;
    MainWindowOps *window = nullptr;
    Dialogs *dialogs = nullptr;
    Shell *shell = nullptr;
    PasswordStore *passwords = nullptr;
    // Ends the program at once (a server that is not ours, a client that is too old).
    // Empty: the application's event loop is asked to quit.
    std::function<void()> terminate;
    // Shows the download window; empty until that window exists.
    std::function<void()> showDownloadWindow;
};
