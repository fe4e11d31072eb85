#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Dialogs for tests: records every box shown, answers questions from a script (No once
// the script is used up) and returns at once, as if the user had closed the box.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
        bool question;
    };

    QList<Shown> shown;
    QList<bool> answers;
    // Answers of the file dialogs, in order; empty (cancelled) once used up.
    QStringList fileNames;

    void Show(Kind kind, const QString &text) override { shown.append({kind, text, false}); }
    bool AskYesNo(Kind kind, const QString &text) override
    {
        shown.append({kind, text, true});
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QString AskSaveFileName(const QString &caption, const QString &) override
    {
        shown.append({Kind::Message, caption, true});
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString AskOpenFileName(const QString &caption, const QString &) override
    {
        shown.append({Kind::Message, caption, true});
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &s : shown)
            texts << s.text;
        return texts;
    }
};
