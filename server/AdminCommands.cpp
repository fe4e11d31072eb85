/*
 * Runs the parlomexd administration commands from a parsed CommandLine. Run joins the first two
 * words into a command name, checks the word count and the options that OptionsOf allows, then
 * calls OpenStore to load settings and open the database and AccountStore before handing over to
 * the command's method; directory commands go to DirectoryAdmin instead. Every command method
 * returns the exit status, writing one result line to out on success or one "parlomexd: " line to
 * err through Fail. Passwords are read as one line from the input stream, hidden when it is a
 * terminal, checked with AccountRules and hashed with PasswordHasher under the settings' limits
 * before they reach the store. m_settings, m_database and m_store exist only after a successful
 * OpenStore, so every command method needs it to have run first.
 */
#include "AdminCommands.h"

#include "AccountRules.h"
#include "AccountStore.h"
#include "CommandLine.h"
#include "ContactStore.h"
#include "DataFolder.h"
#include "Database.h"
#include "DirectoryAdmin.h"
#include "ModerationStore.h"
#include "RoomStore.h"
#include "PasswordHasher.h"
#include "ServerSettings.h"
#include "web/WebStore.h"

#include <QDateTime>
#include <QUrl>

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

// While it lives, a password typed at a terminal is not shown; input from a pipe or a
// file is read as it is.
class TerminalEchoOff
{
public:
    TerminalEchoOff()
    {
        // Echo is changed only when stdin is a terminal whose settings could be read; otherwise
        // m_active stays false and the destructor does nothing.
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input typed before the change, so nothing typed ahead becomes part of
        // the password. The prompt goes to stderr, keeping stdout for results.
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        if (m_active)
            std::fputs("Password: ", stderr);
    }
    ~TerminalEchoOff()
    {
        // Puts back the saved settings and prints the newline that the hidden Enter key did not
        // show.
        if (!m_active)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        std::fputs("\n", stderr);
    }
    // Not copyable, so the terminal is restored exactly once.
    TerminalEchoOff(const TerminalEchoOff &) = delete;
    TerminalEchoOff &operator=(const TerminalEchoOff &) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

// A whole number from min to max, or nothing.
std::optional<int> Number(const QString &text, int min, int max)
{
    bool ok = false;
    // Text that is not a whole number, such as "x" or "2.5", gives nothing, as does a number out
    // of range: with min 0 and max 5, "5" gives 5 and "6" gives nothing.
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

AdminCommands::AdminCommands(const QString &dataDir, QTextStream &in, QTextStream &out, QTextStream &err)
    : m_dataDir(dataDir), m_in(in), m_out(out), m_err(err)
{
}

AdminCommands::~AdminCommands()
{
    // The store goes first because it holds a handle on the database's connection.
    m_store.reset();
    m_database.reset(); // closes the connection before its name is removed
}

int AdminCommands::Fail(const QString &reason)
{
    // Always 1, so callers can return Fail(...) as their exit status.
    m_err << "parlomexd: " << reason << Qt::endl;
    return 1;
}

bool AdminCommands::OpenStore()
{
    QString error;
    // The folder is prepared before settings are loaded from it, and the database URL from those
    // settings decides what Open connects to. m_store is made only after the open succeeds.
    if (!DataFolder::Prepare(m_dataDir, &error)) {
        Fail(error);
        return false;
    }
    m_settings = std::make_unique<ServerSettings>(ServerSettings::Load(m_dataDir, m_configFile));
    m_database = std::make_unique<Database>();
    Database::Options options;
    options.Url = m_settings->DatabaseUrl;
    if (!m_database->Open(m_dataDir, options)) {
        Fail(QStringLiteral("cannot open the database: %1").arg(m_database->Error()));
        return false;
    }
    m_store = std::make_unique<AccountStore>(m_database->Connection());
    return true;
}

std::optional<QString> AdminCommands::ReadPassword()
{
    QString password;
    {
        const TerminalEchoOff quiet;
        password = m_in.readLine();
    }
    // A null string means the input ended before any line; an empty line is not null and goes on
    // to PasswordProblem. A trailing carriage return from CRLF input is dropped.
    if (password.isNull()) {
        Fail(QStringLiteral("no password on standard input"));
        return std::nullopt;
    }
    if (password.endsWith(u'\r'))
        password.chop(1);
    if (const std::optional<QString> problem = AccountRules::PasswordProblem(password)) {
        Fail(*problem);
        return std::nullopt;
    }
    return password;
}

int AdminCommands::ComplaintList()
{
    ModerationStore moderation(m_database->Connection());
    const std::optional<QList<ModerationStore::Complaint>> complaints = moderation.Complaints();
    if (!complaints)
        return Fail(moderation.Error());
    // One complaint per line: newlines in the text become spaces so the tab-separated columns stay
    // intact, and the time, held in seconds, is printed in UTC ISO form.
    for (const ModerationStore::Complaint &complaint : *complaints)
        m_out << complaint.Id << '\t' << QDateTime::fromSecsSinceEpoch(complaint.At, Qt::UTC).toString(Qt::ISODate)
              << '\t' << complaint.From << '\t' << QString(complaint.Text).replace(u'\n', u' ') << '\n';
    m_out.flush();
    return 0;
}

QStringList AdminCommands::OptionsOf(const QString &command)
{
    // Every command, known or not, accepts these two. "cert make" and "cert replace" are listed
    // here so RunCert can check its options against the same list.
    QStringList options{QStringLiteral("data-dir"), QStringLiteral("config")};
    if (command == u"account add")
        options << QStringLiteral("level") << QStringLiteral("country") << QStringLiteral("sex") << QStringLiteral("age");
    else if (command == u"account set")
        options << QStringLiteral("country") << QStringLiteral("sex") << QStringLiteral("age");
    else if (command == u"banner add")
        options << QStringLiteral("seconds") << QStringLiteral("link") << QStringLiteral("picture");
    else if (command == u"cert make" || command == u"cert replace")
        options << QStringLiteral("days") << QStringLiteral("name");
    else if (DirectoryAdmin::Handles(command))
        options << DirectoryAdmin::OptionsOf(command);
    return options;
}

int AdminCommands::Run(const CommandLine &line)
{
    const QStringList &words = line.Words;
    // A missing word reads as empty, so "account" alone gives "account " and messages trim it.
    const QString command = words.value(0) + u' ' + words.value(1);
    // Set before any OpenStore, which loads the settings from this file.
    m_configFile = line.Option(QStringLiteral("config"));
    // count includes the two command words, so the message reports count minus 2: expect(4) for
    // "account level NAME LEVEL" says 2 arguments. Options are checked only once the count is
    // right.
    auto expect = [&](qsizetype count) {
        if (words.size() != count)
            return QStringLiteral("%1 takes %2 argument(s); see --help")
                .arg(command.trimmed())
                .arg(count - 2);
        return line.CheckOptions(OptionsOf(command));
    };

    QString problem;
    if (command == u"account add") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? AccountAdd(line) : 1;
    } else if (command == u"account import") {
        problem = expect(2);
        if (problem.isEmpty())
            return OpenStore() ? AccountImport() : 1;
    } else if (command == u"account passwd") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? AccountPasswd(words.at(2)) : 1;
    } else if (command == u"account level") {
        problem = expect(4);
        if (problem.isEmpty())
            return OpenStore() ? AccountLevel(words.at(2), words.at(3)) : 1;
    } else if (command == u"account list") {
        problem = expect(2);
        if (problem.isEmpty())
            return OpenStore() ? AccountList() : 1;
    } else if (command == u"contact add") {
        problem = expect(4);
        if (problem.isEmpty())
            return OpenStore() ? ContactAdd(words.at(2), words.at(3)) : 1;
    } else if (command == u"ticker add") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? TickerAdd(words.at(2)) : 1;
    } else if (command == u"account set") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? AccountSet(line) : 1;
    } else if (command == u"banner add") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? BannerAdd(line) : 1;
    } else if (command == u"complaint list") {
        problem = expect(2);
        if (problem.isEmpty())
            return OpenStore() ? ComplaintList() : 1;
    } else if (command == u"news add") {
        problem = expect(3);
        if (problem.isEmpty())
            return OpenStore() ? NewsAdd(words.at(2)) : 1;
    } else if (DirectoryAdmin::Handles(command)) {
        // Only options are checked here; the arguments are left to DirectoryAdmin::Run, which
        // returns an empty problem on success.
        problem = line.CheckOptions(OptionsOf(command));
        if (problem.isEmpty()) {
            if (!OpenStore())
                return 1;
            RoomStore rooms(m_database->Connection());
            DirectoryAdmin directory(rooms, *m_store, m_out);
            problem = directory.Run(line);
            if (problem.isEmpty())
                return 0;
        }
    } else {
        problem = QStringLiteral("unknown command \"%1\"; see --help").arg(words.join(u' '));
    }
    return Fail(problem);
}

int AdminCommands::AccountAdd(const CommandLine &line)
{
    AccountRecord account;
    account.Name = line.Words.at(2);
    // Checks needing neither the database nor a password come first, so a bad option fails before
    // anything is opened or asked.
    if (const std::optional<QString> problem = AccountRules::NameProblem(account.Name))
        return Fail(*problem);

    // Without --level the level is 0, and the rank colour always follows the level.
    const std::optional<int> level =
        Number(line.Option(QStringLiteral("level"), QStringLiteral("0")), 0, AccountRules::kMaxLevel);
    if (!level)
        return Fail(QStringLiteral("--level must be 0 to %1").arg(AccountRules::kMaxLevel));
    account.Level = *level;
    account.Colour = AccountRules::LevelColour(account.Level);

    // The country stays as text, as typed: "049" passes as 49 and is stored as "049".
    account.Country = line.Option(QStringLiteral("country"));
    if (!account.Country.isEmpty() && !Number(account.Country, 0, 999))
        return Fail(QStringLiteral("--country must be a number of up to three digits"));

    // Upper-cased first, so "m" and "f" are accepted.
    account.Sex = line.Option(QStringLiteral("sex")).toUpper();
    if (!account.Sex.isEmpty() && account.Sex != u"M" && account.Sex != u"F")
        return Fail(QStringLiteral("--sex must be M or F"));

    const std::optional<int> age = Number(line.Option(QStringLiteral("age"), QStringLiteral("0")), 0, 99);
    if (!age)
        return Fail(QStringLiteral("--age must be 0 to 99"));
    account.Age = *age;

    // The name is checked before the password is asked for; a failed lookup also reads as free
    // here, and AddAccounts checks again inside its transaction.
    if (m_store->FindByName(account.Name))
        return Fail(QStringLiteral("the name %1 is taken").arg(account.Name));
    const std::optional<QString> password = ReadPassword();
    if (!password)
        return 1;
    // One thread for a single password; the import uses the configured thread count.
    PasswordHasher hasher(m_settings->HashOpsLimit, m_settings->HashMemLimit, 1);
    account.PasswordHash = hasher.Hash(*password);
    if (account.PasswordHash.isEmpty())
        return Fail(QStringLiteral("hashing the password failed (not enough memory?)"));

    QList<AccountRecord> accounts{account};
    if (!m_store->AddAccounts(accounts))
        return Fail(m_store->Error());
    m_out << "account " << accounts.first().Name << " added with user id " << accounts.first().Id << Qt::endl;
    return 0;
}

int AdminCommands::AccountImport()
{
    // The whole input is read and checked before anything is hashed or stored, so one bad line
    // adds nothing.
    QList<AccountRecord> accounts;
    QStringList passwords;
    int lineNumber = 0;
    while (!m_in.atEnd()) {
        QString text = m_in.readLine();
        // Blank lines are counted too, so reported line numbers match the input.
        ++lineNumber;
        if (text.endsWith(u'\r'))
            text.chop(1);
        if (text.trimmed().isEmpty())
            continue;
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0)
            return Fail(QStringLiteral("line %1: expected NAME, a tab, PASSWORD").arg(lineNumber));
        AccountRecord account;
        account.Name = text.left(tab);
        // Everything after the first tab is the password, tabs and trailing spaces included.
        const QString password = text.mid(tab + 1);
        if (const std::optional<QString> problem = AccountRules::NameProblem(account.Name))
            return Fail(QStringLiteral("line %1: %2").arg(lineNumber).arg(*problem));
        if (const std::optional<QString> problem = AccountRules::PasswordProblem(password))
            return Fail(QStringLiteral("line %1: %2").arg(lineNumber).arg(*problem));
        // Imported accounts get level 0, its colour, and defaults for everything else.
        account.Colour = AccountRules::LevelColour(0);
        accounts << account;
        passwords << password;
    }
    PasswordHasher hasher(m_settings->HashOpsLimit, m_settings->HashMemLimit, m_settings->HashThreads);
    // hashes is indexed like passwords, one hash per account; an empty hash means that one failed
    // and nothing is stored. An empty input reaches AddAccounts with no accounts and reports 0
    // added.
    const QList<QByteArray> hashes = hasher.HashAll(passwords);
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (hashes.at(i).isEmpty())
            return Fail(QStringLiteral("hashing a password failed (not enough memory?)"));
        accounts[i].PasswordHash = hashes.at(i);
    }
    if (!m_store->AddAccounts(accounts))
        return Fail(m_store->Error());
    m_out << accounts.size() << " accounts added" << Qt::endl;
    return 0;
}

int AdminCommands::AccountPasswd(const QString &name)
{
    // The account is looked up before the password is read; a database failure also reports "no
    // account".
    const std::optional<AccountRecord> account = m_store->FindByName(name);
    if (!account)
        return Fail(QStringLiteral("no account named %1").arg(name));
    const std::optional<QString> password = ReadPassword();
    if (!password)
        return 1;
    PasswordHasher hasher(m_settings->HashOpsLimit, m_settings->HashMemLimit, 1);
    const QByteArray hash = hasher.Hash(*password);
    if (hash.isEmpty())
        return Fail(QStringLiteral("hashing the password failed (not enough memory?)"));
    if (!m_store->SetPasswordHash(account->Id, hash))
        return Fail(m_store->Error());
    m_out << "password of " << account->Name << " changed" << Qt::endl;
    return 0;
}

int AdminCommands::AccountLevel(const QString &name, const QString &levelText)
{
    const std::optional<int> level = Number(levelText, 0, AccountRules::kMaxLevel);
    if (!level)
        return Fail(QStringLiteral("the level must be 0 to %1").arg(AccountRules::kMaxLevel));
    const std::optional<AccountRecord> account = m_store->FindByName(name);
    if (!account)
        return Fail(QStringLiteral("no account named %1").arg(name));
    // The colour is recomputed from the new level so the two stay matched.
    if (!m_store->SetLevel(account->Id, *level, AccountRules::LevelColour(*level)))
        return Fail(m_store->Error());
    m_out << "level of " << account->Name << " set to " << *level << Qt::endl;
    return 0;
}

int AdminCommands::AccountList()
{
    // On failure Accounts() is empty, nothing is printed, and Error() decides the status.
    for (const AccountRecord &account : m_store->Accounts()) {
        m_out << account.Id << '\t' << account.Name << '\t' << account.Level << '\t' << account.Country
              << '\t' << account.Sex << '\t' << account.Age << '\n';
    }
    m_out.flush();
    return m_store->Error().isEmpty() ? 0 : Fail(m_store->Error());
}

int AdminCommands::ContactAdd(const QString &name, const QString &other)
{
    const std::optional<AccountRecord> owner = m_store->FindByName(name);
    if (!owner)
        return Fail(QStringLiteral("no account named %1").arg(name));
    const std::optional<AccountRecord> contact = m_store->FindByName(other);
    if (!contact)
        return Fail(QStringLiteral("no account named %1").arg(other));
    // Listing an account already on the list is not an error: AddContact skips an existing row.
    if (owner->Id == contact->Id)
        return Fail(QStringLiteral("an account cannot list itself"));
    if (!m_store->AddContact(owner->Id, contact->Id))
        return Fail(m_store->Error());
    m_out << contact->Name << " is on " << owner->Name << "'s contact list" << Qt::endl;
    return 0;
}

int AdminCommands::TickerAdd(const QString &text)
{
    // One ticker row of the client holds 255 characters.
    if (text.trimmed().isEmpty() || text.size() > 255)
        return Fail(QStringLiteral("a ticker text is 1 to 255 characters"));
    // The text is stored as given, not trimmed.
    if (!m_store->AddTickerText(text))
        return Fail(m_store->Error());
    m_out << "ticker text added" << Qt::endl;
    return 0;
}

int AdminCommands::AccountSet(const CommandLine &line)
{
    const std::optional<AccountRecord> account = m_store->FindByName(line.Words.at(2));
    if (!account)
        return Fail(QStringLiteral("no account named %1").arg(line.Words.at(2)));
    // Each option defaults to the stored value, so only the options given change: "--age 30" alone
    // keeps country and sex. Stored values are validated too, so a bad stored value fails the
    // command.
    const QString country = line.Option(QStringLiteral("country"), account->Country);
    if (!country.isEmpty() && !Number(country, 0, 999))
        return Fail(QStringLiteral("the country is a number code from 0 to 999"));
    const QString sex = line.Option(QStringLiteral("sex"), account->Sex).toUpper();
    if (!sex.isEmpty() && sex != u"M" && sex != u"F")
        return Fail(QStringLiteral("the sex is M or F"));
    const std::optional<int> age =
        Number(line.Option(QStringLiteral("age"), QString::number(account->Age)), 0, 99);
    if (!age)
        return Fail(QStringLiteral("--age must be 0 to 99"));
    ContactStore contacts(m_database->Connection());
    if (!contacts.SetProfile(account->Id, country, sex, *age))
        return Fail(contacts.Error());
    m_out << "details of " << account->Name << " set" << Qt::endl;
    return 0;
}

int AdminCommands::BannerAdd(const CommandLine &line)
{
    const QString text = line.Words.at(2);
    if (text.trimmed().isEmpty() || text.size() > 255)
        return Fail(QStringLiteral("a banner text is 1 to 255 characters"));
    // How long the find window shows it before asking for the next; 0 keeps it.
    const std::optional<int> seconds = Number(line.Option(QStringLiteral("seconds"), QStringLiteral("0")), 0, 86400);
    if (!seconds)
        return Fail(QStringLiteral("the seconds are a number from 0 to 86400"));
    // The site's banner page links the text and shows the picture; only web addresses,
    // so that a banner cannot carry a script or a local file.
    const QString link = line.Option(QStringLiteral("link"));
    const QString picture = line.Option(QStringLiteral("picture"));
    for (const QString &address : {link, picture}) {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!address.isEmpty() && (address.size() > 255 || !url.isValid() || url.host().isEmpty() ||
                                   (scheme != u"http" && scheme != u"https")))
            return Fail(QStringLiteral("--link and --picture are http or https addresses of up to 255 characters"));
    }
    ContactStore contacts(m_database->Connection());
    if (!contacts.AddBanner(text, *seconds, link, picture))
        return Fail(contacts.Error());
    m_out << "banner added" << Qt::endl;
    return 0;
}

int AdminCommands::NewsAdd(const QString &text)
{
    if (text.trimmed().isEmpty() || text.size() > 500)
        return Fail(QStringLiteral("a news text is 1 to 500 characters"));
    WebStore web(m_database->Connection());
    // The news item is stamped with the current time in seconds.
    if (!web.AddNews(text, QDateTime::currentSecsSinceEpoch()))
        return Fail(web.Error());
    m_out << "news added" << Qt::endl;
    return 0;
}
