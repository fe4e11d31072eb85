#pragma once

#include "Dialogs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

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
    };

    QList<Shown> shown;
    QList<bool> answers;
    // Answers of the file dialogs, in order; empty (cancelled) once used up.
    QStringList fileNames;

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
    QString AskFileName(QWidget *over, FileUse, const QString &caption, const QString &) override
    {
        shown.append({Kind::Message, caption, true, over ? over->window() : nullptr});
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
};
