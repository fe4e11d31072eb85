#pragma once

#include <QString>

// Every modal box of the program goes through this seam, so that a test can see what
// the user was told and answer questions from a script. Texts are always shown as plain
// text: many of them came from the network and must never be read as markup.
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
    virtual void Show(Kind kind, const QString &text) = 0;
    // Shows the text with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(Kind kind, const QString &text) = 0;
    // A file to write (`Save Chat`) or to read; `filter` as QFileDialog takes it.
    // Empty when the user cancelled.
    virtual QString AskSaveFileName(const QString &caption, const QString &filter) = 0;
    virtual QString AskOpenFileName(const QString &caption, const QString &filter) = 0;
};
