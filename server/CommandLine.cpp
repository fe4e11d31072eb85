/*
 * Splits a command line into bare words, named options and a help flag, without knowing which
 * commands or options exist. The caller then looks up the words and checks the option names with
 * CheckOptions against the command's own list. A "--name" with nothing after it stops the parse
 * with Error set, and whatever was gathered up to that point is returned as it is.
 */
#include "CommandLine.h"

CommandLine CommandLine::Parse(const QStringList &arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Only these two exact spellings set Help, anywhere on the line and without taking a
        // value. "--help=x" is read as an option named help.
        if (argument == u"--help" || argument == u"-h") {
            line.Help = true;
            continue;
        }
        // A lone "--" and single-dash arguments such as "-x" are kept as words, as is every
        // argument that does not start with two dashes.
        if (!argument.startsWith(u"--") || argument.size() == 2) {
            line.Words << argument;
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        // The split is at the first '=', so "--url=a=b" stores "a=b" and "--lock=" stores an empty
        // value.
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value whatever it looks like, so "--owner --max 5"
            // gives owner "--max" and leaves "5" as a word.
            value = arguments.at(++i);
        } else {
            // For example a line ending in "--max" gives "--max needs a value"; the caller gets
            // the words and options read so far.
            line.Error = QStringLiteral("--%1 needs a value").arg(name);
            return line;
        }
        // A repeated option replaces the earlier value, so the last one given counts.
        line.Options.insert(name, value);
    }
    return line;
}

QString CommandLine::CheckOptions(const QStringList &allowed) const
{
    // QHash order is not fixed, so when several options are unknown, which one gets named may
    // differ between runs.
    for (auto it = Options.cbegin(); it != Options.cend(); ++it)
        if (!allowed.contains(it.key()))
            return QStringLiteral("unknown option --%1").arg(it.key());
    return {};
}

QString CommandLine::Usage()
{
    // A fixed text, not built from CommandHelp's table, so it does not change when that table
    // does.
    return QStringLiteral(
        "Usage: parlomexd COMMAND [options]\n"
        "\n"
        "parlomexd serve [--data-dir DIR] [--listen ADDR] [--port N] [--voice-port N] [--video-port N]\n"
        "                [--web-port N]\n"
        "    Runs the chat server. Defaults: data folder $XDG_DATA_HOME/parlomexd, all\n"
        "    interfaces, ports 20049 (text), 20050 (voice), 20051 (video), 20052 (web site,\n"
        "    or web/port of parlomexd.ini); a port of 0 lets the system pick. Prints one line\n"
        "    once it listens:\n"
        "        parlomexd listening text=PORT voice=PORT video=PORT web=PORT\n"
        "    and ends cleanly on SIGTERM or SIGINT. Logs to standard error.\n"
        "\n"
        "parlomexd account add NAME [--level 0-5] [--country N] [--sex M|F] [--age N]\n"
        "    Creates an account; the password is read as one line from standard input.\n"
        "parlomexd account import\n"
        "    Creates many accounts at once from standard input, one per line:\n"
        "    NAME, a tab, PASSWORD. All of them or none.\n"
        "parlomexd account passwd NAME\n"
        "    Sets a new password, read as one line from standard input.\n"
        "parlomexd account level NAME N\n"
        "    Sets the account level (0 to 5) and the rank colour that goes with it.\n"
        "parlomexd account list\n"
        "    Lists the accounts: id, name, level, country, sex, age (tab-separated).\n"
        "parlomexd contact add NAME OTHER\n"
        "    Puts OTHER on NAME's contact list.\n"
        "parlomexd ticker add TEXT\n"
        "    Adds a text to the information ticker.\n"
        "parlomexd account set NAME [--country CODE] [--sex M|F] [--age N]\n"
        "    Changes the details shown in searches; the ones not given stay.\n"
        "parlomexd banner add TEXT [--seconds N] [--link URL] [--picture URL]\n"
        "    Adds a banner, shown N seconds (0: until closed); the site's banner page links\n"
        "    the text to URL and shows the picture.\n"
        "parlomexd news add TEXT\n"
        "    Adds a news item to the site's messages page.\n"
        "parlomexd category add NAME\n"
        "parlomexd subcategory add CATEGORY NAME\n"
        "    Adds a room category, or a sub-category to a category.\n"
        "parlomexd room add NAME --subcategory NAME [room options]\n"
        "    Adds a room and prints its number. Room options: --owner ACCOUNT, --lock WORD,\n"
        "    --admin-code CODE, --max N, --min N, --welcome TEXT, --static TEXT,\n"
        "    --rating LETTER, --colour N, --url URL, --codec SpeexN, --live 0|1,\n"
        "    --comment TEXT, --banned TEXT.\n"
        "parlomexd room set NAME [room options]\n"
        "    Changes a room; a running server takes the change within seconds.\n"
        "parlomexd room feature NAME [on|off]\n"
        "    Puts a room on the featured list, or takes it off.\n"
        "parlomexd room admin add|remove ROOM MEMBER [--role admin|super]\n"
        "    Appoints a member an admin (or super admin) of a room, or dismisses it.\n"
        "parlomexd complaint list\n"
        "    Lists the members' complaints: id, time (UTC), from, text.\n"
        "parlomexd room list\n"
        "    Lists the rooms: number, name, sub-category, owner, locked, maximum, featured.\n"
        "parlomexd migrate-to postgresql://USER@HOST:PORT/NAME\n"
        "    Copies the data folder's SQLite database into an empty PostgreSQL database\n"
        "    in one transaction and prints each table's rows, checked against the source.\n"
        "parlomexd directory seed FILE\n"
        "    Runs a file of the commands above, one a line, passing over what exists.\n"
        "\n"
        "Every command takes --data-dir DIR. Settings are in DIR/parlomexd.ini (written\n"
        "with the defaults when missing), the database in DIR/parlomexd.sqlite, or in\n"
        "PostgreSQL when database/url (or serve's --database URL) names one.\n"
        "Administration commands exit with 0 on success, otherwise print one line with\n"
        "the reason and exit with 1.\n");
}
