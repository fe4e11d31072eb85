#pragma once

#include <QString>

#include <optional>

class QWidget;

// Every modal box of the program goes through this seam, so that a test can see what
// the user was told and answer questions from a script. Texts are always shown as plain
// text: many of them came from the network and must never be read as markup.
//
// `over` is the window that asks: the box belongs to it and is centred over it, and
// the other windows stay where they are in the stacking order. Null stands for the
// program's main window (the server's messages have no window of their own).
class Dialogs
{
public:
    enum class Kind
    {
        Message,     // a plain message box
        Information, // the information icon
        Warning,
        Error,
    };

    virtual ~Dialogs() = default;

    // Shows the text with an OK button and returns when the user has closed it.
    void Show(Kind kind, const QString &text, QWidget *over = nullptr) { ShowBox(over, kind, text); }
    // Shows the text with the buttons Yes and No; true for Yes.
    bool AskYesNo(Kind kind, const QString &text, QWidget *over = nullptr) { return AskBox(over, kind, text); }
    // The same box under a title of its own instead of the program's name.
    void ShowTitled(Kind kind, const QString &title, const QString &text, QWidget *over = nullptr)
    {
        ShowTitledBox(over, kind, title, text);
    }
    // An input box: `prompt` over a line field that starts with `value`. The text typed,
    // or nothing when the user cancelled.
    std::optional<QString> AskText(const QString &title, const QString &prompt, const QString &value,
                                   QWidget *over = nullptr)
    {
        return AskTextBox(over, title, prompt, value);
    }
    // A file to write (`Save Chat`) or to read; `filter` as QFileDialog takes it;
    // `start`: the folder the dialog opens in, or a file name it proposes there.
    // Empty when the user cancelled.
    QString AskSaveFileName(const QString &caption, const QString &filter, QWidget *over = nullptr,
                            const QString &start = {})
    {
        return AskFileName(over, FileUse::Save, caption, filter, start);
    }
    QString AskOpenFileName(const QString &caption, const QString &filter, QWidget *over = nullptr,
                            const QString &start = {})
    {
        return AskFileName(over, FileUse::Open, caption, filter, start);
    }

protected:
    enum class FileUse
    {
        Save,
        Open,
    };

    virtual void ShowBox(QWidget *over, Kind kind, const QString &text) = 0;
    virtual bool AskBox(QWidget *over, Kind kind, const QString &text) = 0;
    virtual void ShowTitledBox(QWidget *over, Kind kind, const QString &title, const QString &text) = 0;
    virtual std::optional<QString> AskTextBox(QWidget *over, const QString &title, const QString &prompt,
                                              const QString &value) = 0;
    virtual QString AskFileName(QWidget *over, FileUse use, const QString &caption, const QString &filter,
                                const QString &start) = 0;
};
