#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>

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

    void Show(Kind kind, const QString &text) override { shown.append({kind, text, false}); }
    bool AskYesNo(Kind kind, const QString &text) override
    {
        shown.append({kind, text, true});
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &s : shown)
            texts << s.text;
        return texts;
    }
};
