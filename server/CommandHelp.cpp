/*
 * Holds the help of every command in one table built on first use and renders it three ways: one
 * command's block, the blocks matching a topic, and the one-line-per-command usage list. Find and
 * About both compare a command line's words with each entry's Words split on spaces, so the
 * table's order decides which entry Find returns. Room commands share the option list
 * kRoomOptions, and every rendered help ends with kCommon, so a change to either shows in several
 * places.
 */
#include "CommandHelp.h"

namespace {

// HelpOn appends this after the command blocks, and only when at least one command matched. Usage
// appends it after the command list.
const QString kCommon = QStringLiteral(
    "Every command takes:\n"
    "    --data-dir DIR   the data folder: settings (unless --config), database, web\n"
    "                     templates; default $XDG_DATA_HOME/parlomexd\n"
    "    --config FILE    the settings file instead of DIR/parlomexd.ini; it must exist\n"
    "                     and is only read (the packaged service's is\n"
    "                     /etc/parlomexd/parlomexd.ini)\n"
    "    --help           this command's help (also: parlomexd help COMMAND)\n");

// Joined after the first line of room add's and room set's text, so both show the same option
// list. Indented then indents it line by line like the rest.
const QString kRoomOptions = QStringLiteral(
    "Room options: --owner ACCOUNT, --lock WORD, --admin-code CODE, --max N,\n"
    "--min N, --welcome TEXT, --static TEXT, --rating LETTER, --colour N, --url URL,\n"
    "--codec SpeexN, --live 0|1, --comment TEXT, --banned TEXT, --subcategory NAME.");

// Puts four spaces before each non-empty line and ends every line, the last included, with a
// newline, while empty lines stay empty. For example "a\n\nb" becomes "    a\n\n    b\n". A text
// ending in "\n" gains an extra empty line, because split yields a final empty piece.
QString Indented(const QString &text)
{
    QString out;
    for (const QString &line : text.split(u'\n'))
        out += (line.isEmpty() ? QString() : QStringLiteral("    ") + line) + u'\n';
    return out;
}

} // namespace

const QList<CommandHelp> &CommandHelp::All()
{
    // A function-local static, built once on the first call, so the references and pointers that
    // All, Find and About hand out stay valid until the program ends. The serve synopsis holds a
    // newline with its own indentation, so its second line prints as written in both Format and
    // Usage.
    static const QList<CommandHelp> commands{
        {QStringLiteral("serve"),
         QStringLiteral("[--listen ADDR] [--port N] [--voice-port N] [--video-port N] [--web-port N]\n"
                        "      [--database postgresql://USER@HOST:PORT/NAME]"),
         QStringLiteral("Runs the chat server. Defaults: all interfaces, ports 20049 (text),\n"
                        "20050 (voice), 20051 (video), 20052 (web site, or web/port of the\n"
                        "settings); a port of 0 lets the system pick. Prints one line once it\n"
                        "listens:\n"
                        "    parlomexd listening text=PORT voice=PORT video=PORT web=PORT\n"
                        "and ends cleanly on SIGTERM, SIGHUP or SIGINT. Logs to standard error.\n"
                        "The database is the data folder's parlomexd.sqlite, or the PostgreSQL\n"
                        "database that --database or the setting database/url names.")},
        {QStringLiteral("cert make"), QStringLiteral("[--days N] [--name HOST]"),
         QStringLiteral("Writes a self-signed certificate for HOST (default: this host's name,\n"
                        "valid 825 days) and its key (owner-only) where tls/certificate and\n"
                        "tls/key say, and prints its SHA-256 fingerprint for the members to\n"
                        "compare. With tls/enabled=true every port of serve speaks TLS. An\n"
                        "existing pair is kept: the command then fails.")},
        {QStringLiteral("cert replace"), QStringLiteral("[--days N] [--name HOST]"),
         QStringLiteral("Like cert make, over an existing pair. Members who trusted the old\n"
                        "certificate are refused until they trust the new one.")},
        {QStringLiteral("account add"), QStringLiteral("NAME [--level 0-5] [--country N] [--sex M|F] [--age N]"),
         QStringLiteral("Creates an account; the password is read as one line from standard\n"
                        "input (not shown when typed at a terminal).")},
        {QStringLiteral("account import"), QString(),
         QStringLiteral("Creates many accounts at once from standard input, one per line:\n"
                        "NAME, a tab, PASSWORD. All of them or none.")},
        {QStringLiteral("account passwd"), QStringLiteral("NAME"),
         QStringLiteral("Sets a new password, read as one line from standard input.")},
        {QStringLiteral("account level"), QStringLiteral("NAME N"),
         QStringLiteral("Sets the account level (0 to 5) and the rank colour that goes with it.")},
        {QStringLiteral("account set"), QStringLiteral("NAME [--country CODE] [--sex M|F] [--age N]"),
         QStringLiteral("Changes the details shown in searches; the ones not given stay.")},
        {QStringLiteral("account list"), QString(),
         QStringLiteral("Lists the accounts: id, name, level, country, sex, age (tab-separated).")},
        {QStringLiteral("contact add"), QStringLiteral("NAME OTHER"),
         QStringLiteral("Puts OTHER on NAME's contact list.")},
        {QStringLiteral("ticker add"), QStringLiteral("TEXT"),
         QStringLiteral("Adds a text to the information ticker.")},
        {QStringLiteral("banner add"), QStringLiteral("TEXT [--seconds N] [--link URL] [--picture URL]"),
         QStringLiteral("Adds a banner, shown N seconds (0: until closed); the site's banner\n"
                        "page links the text to URL and shows the picture.")},
        {QStringLiteral("news add"), QStringLiteral("TEXT"),
         QStringLiteral("Adds a news item to the site's messages page.")},
        {QStringLiteral("complaint list"), QString(),
         QStringLiteral("Lists the members' complaints: id, time (UTC), from, text.")},
        {QStringLiteral("category add"), QStringLiteral("NAME"), QStringLiteral("Adds a room category.")},
        {QStringLiteral("subcategory add"), QStringLiteral("CATEGORY NAME"),
         QStringLiteral("Adds a sub-category to a category.")},
        {QStringLiteral("room add"), QStringLiteral("NAME --subcategory NAME [room options]"),
         QStringLiteral("Adds a room and prints its number.\n") + kRoomOptions},
        {QStringLiteral("room set"), QStringLiteral("NAME [room options]"),
         QStringLiteral("Changes a room; a running server takes the change within seconds.\n") + kRoomOptions},
        {QStringLiteral("room feature"), QStringLiteral("NAME [on|off]"),
         QStringLiteral("Puts a room on the featured list, or takes it off.")},
        {QStringLiteral("room admin"), QStringLiteral("add|remove ROOM MEMBER [--role admin|super]"),
         QStringLiteral("Appoints a member an admin (or super admin) of a room, or dismisses it.")},
        {QStringLiteral("room list"), QString(),
         QStringLiteral("Lists the rooms: number, name, sub-category, owner, locked, maximum,\nfeatured.")},
        {QStringLiteral("migrate-to"), QStringLiteral("postgresql://USER@HOST:PORT/NAME"),
         QStringLiteral("Copies the data folder's SQLite database into an empty PostgreSQL\n"
                        "database in one transaction and prints each table's rows, checked\n"
                        "against the source. Then set database/url to the same address.")},
        {QStringLiteral("directory seed"), QStringLiteral("FILE"),
         QStringLiteral("Runs a file of the category, sub-category and room commands, one a\n"
                        "line, passing over what exists.")},
    };
    return commands;
}

const CommandHelp *CommandHelp::Find(const QStringList &words)
{
    // Checks entries in table order and returns the first whose words are a prefix of the given
    // words, so {"room", "add", "Lobby"} matches "room add" and the extra argument is ignored. The
    // comparison is exact and case-sensitive, and {"room"} alone matches nothing because it has
    // fewer words than any room entry. If one entry's words were a prefix of another's, the
    // earlier entry would always win.
    for (const CommandHelp &command : All()) {
        const QStringList own = command.Words.split(u' ');
        if (words.size() >= own.size() && words.mid(0, own.size()) == own)
            return &command;
    }
    return nullptr;
}

QList<const CommandHelp *> CommandHelp::About(const QStringList &topic)
{
    QList<const CommandHelp *> found;
    for (const CommandHelp &command : All()) {
        const QStringList own = command.Words.split(u' ');
        // Compares the topic with the same number of leading words of the entry, so {"room"}
        // selects room add, set, feature, admin and list. An empty topic compares empty lists and
        // selects every entry. A topic longer than the entry leaves mid with the whole, shorter
        // list, which never equals it.
        if (own.mid(0, topic.size()) == topic)
            found << &command;
    }
    return found;
}

QString CommandHelp::Format() const
{
    // For example "account passwd" with synopsis "NAME" gives "parlomexd account passwd NAME",
    // while a command with no synopsis, such as "account list", gets no trailing space.
    QString head = QStringLiteral("parlomexd ") + Words;
    if (!Synopsis.isEmpty())
        head += u' ' + Synopsis;
    return head + u'\n' + Indented(Text);
}

QString CommandHelp::HelpOn(const QStringList &topic)
{
    QList<const CommandHelp *> commands;
    // An exact command wins over a topic, so "help room add" shows only room add. Because Find
    // accepts extra words, "help account add bob" still shows account add.
    if (const CommandHelp *command = Find(topic))
        commands << command;
    else
        commands = About(topic);
    QString out;
    // An empty line follows each block to keep blocks apart.
    for (const CommandHelp *command : commands)
        out += command->Format() + u'\n';
    // An empty result stays empty so the caller can tell that nothing matched. Otherwise the
    // common options follow once, after all blocks.
    return out.isEmpty() ? out : out + kCommon;
}

QString CommandHelp::Usage()
{
    // Shows only Words and Synopsis per command; the longer texts appear only through HelpOn.
    QString out = QStringLiteral("Usage: parlomexd COMMAND [options]\n\nCommands:\n");
    for (const CommandHelp &command : All()) {
        out += QStringLiteral("    ") + command.Words;
        if (!command.Synopsis.isEmpty())
            out += u' ' + command.Synopsis;
        out += u'\n';
    }
    out += QStringLiteral("\n") + kCommon +
           QStringLiteral("\n"
                          "parlomexd help COMMAND (or parlomexd COMMAND --help) explains one command.\n"
                          "Administration commands exit with 0 on success, otherwise print one line\n"
                          "with the reason and exit with 1. They may run while the server runs; on a\n"
                          "packaged server run them as the service's user with its folders:\n"
                          "    runuser -u parlomexd -- parlomexd --config /etc/parlomexd/parlomexd.ini \\\n"
                          "        --data-dir /var/lib/parlomexd account list\n");
    return out;
}
