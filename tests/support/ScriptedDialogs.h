#pragma once

#include "Dialogs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// Dialogs for tests: records every box shown and the window that asked for it, answers
// questions from a script (No once the script is used up) and returns at once, as if
// the user had closed the box.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
        bool question;
        QPointer<QWidget> over; // the asking window; null for the main window
        QString title = {};     // a box's own title; empty for the program's name
    };

    QList<Shown> shown;
    QList<bool> answers;
    // Answers of the file dialogs, in order; empty (cancelled) once used up. An answer
    // that ends in "/" is a folder the user went to, keeping the file name the dialog
    // proposed.
    QStringList fileNames;
    // Where each file dialog opened (a folder, or the file name it proposed), in order.
    QStringList fileStarts;
    // Answers of the input boxes, in order; cancelled once used up.
    QStringList textAnswers;

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &s : shown)
            texts << s.text;
        return texts;
    }

protected:
    void ShowBox(QWidget *over, Kind kind, const QString &text) override
    {
        shown.append({kind, text, false, over ? over->window() : nullptr});
    }
    bool AskBox(QWidget *over, Kind kind, const QString &text) override
    {
        shown.append({kind, text, true, over ? over->window() : nullptr});
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void ShowTitledBox(QWidget *over, Kind kind, const QString &title, const QString &text) override
    {
        shown.append({kind, text, false, over ? over->window() : nullptr, title});
    }
    std::optional<QString> AskTextBox(QWidget *over, const QString &title, const QString &prompt,
                                      const QString &) override
    {
        shown.append({Kind::Message, prompt, true, over ? over->window() : nullptr, title});
        if (textAnswers.isEmpty())
            return std::nullopt;
        return textAnswers.takeFirst();
    }
    QString AskFileName(QWidget *over, FileUse, const QString &caption, const QString &,
                        const QString &start) override
    {
        shown.append({Kind::Message, caption, true, over ? over->window() : nullptr});
        fileStarts << start;
        if (fileNames.isEmpty())
            return QString();
        const QString answer = fileNames.takeFirst();
        if (!answer.endsWith(u'/'))
            return answer;
        return answer + start.mid(start.lastIndexOf(u'/') + 1);
    }
};
