#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The help of every parlomexd command. main() looks a command up here before it runs
// it, so a command that has no help cannot be reached.
struct CommandHelp
{
    QString Words;    // the command's words: "serve", "account add", "room admin"
    QString Synopsis; // what follows the words: arguments and options
    QString Text;     // what it does, lines of at most 76 characters

    static const QList<CommandHelp> &All();
    // The command the first words of a command line name, or null.
    static const CommandHelp *Find(const QStringList &words);
    // Every command whose words start with topic (all of them for an empty topic).
    static QList<const CommandHelp *> About(const QStringList &topic);

    // "parlomexd WORDS SYNOPSIS" and the text indented.
    QString Format() const;
    // parlomexd --help: the synopsis of every command and the common options.
    static QString Usage();
    // parlomexd help TOPIC: the command the topic's words start with, else every
    // command that starts with the topic, and the options every command takes; empty
    // when no command matches.
    static QString HelpOn(const QStringList &topic);
};
