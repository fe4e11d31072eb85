#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The words and options of one parlomexd command line: "--name value" or
// "--name=value", anywhere after the command words.
struct CommandLine
{
    QStringList Words; // the command, its sub-command and its arguments
    QHash<QString, QString> Options;
    bool Help = false;
    QString Error;

    static CommandLine Parse(const QStringList &arguments);

    QString Option(const QString &name, const QString &fallback = {}) const
    {
        return Options.value(name, fallback);
    }
    // Empty when every option given is one of allowed; else the reason.
    QString CheckOptions(const QStringList &allowed) const;
};
