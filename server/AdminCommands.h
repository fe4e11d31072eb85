#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

class AccountStore;
class Database;
struct CommandLine;
struct ServerSettings;

// The administration commands: accounts, contact lists, ticker texts. Each opens the
// data folder's database itself; they may run while the server does.
class AdminCommands
{
public:
    AdminCommands(const QString &dataDir, QTextStream &in, QTextStream &out, QTextStream &err);
    ~AdminCommands();

    // The exit status: 0 on success, 1 with one line on err otherwise.
    int Run(const CommandLine &line);
    // The options a command takes, --data-dir and --config among them.
    static QStringList OptionsOf(const QString &command);

private:
    int AccountAdd(const CommandLine &line);
    int AccountImport();
    int AccountPasswd(const QString &name);
    int AccountLevel(const QString &name, const QString &level);
    int AccountList();
    int ContactAdd(const QString &name, const QString &other);
    int TickerAdd(const QString &text);
    // The members' complaints: id, time (UTC), from, text (tab-separated).
    int ComplaintList();
    int AccountSet(const CommandLine &line);
    int BannerAdd(const CommandLine &line);
    int NewsAdd(const QString &text);

    bool OpenStore();
    std::optional<QString> ReadPassword();
    int Fail(const QString &reason);

    QString m_dataDir;
    QString m_configFile; // empty: DIR/parlomexd.ini
    QTextStream &m_in;
    QTextStream &m_out;
    QTextStream &m_err;
    std::unique_ptr<ServerSettings> m_settings;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<AccountStore> m_store;
};
