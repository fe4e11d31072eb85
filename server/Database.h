#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The server's one database connection: SQLite in the data folder (write-ahead
// logging) or PostgreSQL when an address is given, and the numbered schema migrations
// applied on opening. Every statement the server runs is SQL both take, with bound
// parameters.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    struct Options
    {
        QString Role = QStringLiteral("main"); // names the connection in statement log lines
        int BusyTimeoutMs = 5000;             // a write waits this long for another program's lock
        qint64 MaxPages = 0;                  // the file grows to at most this many pages; 0: no bound
        QString Url; // postgresql://...; empty: SQLite in the data folder
    };

    // Opens (creating when needed) DIR/parlomexd.sqlite, or the PostgreSQL database
    // options.Url names, and brings its schema up to date. On failure returns false and
    // Error() says why (never with the address's password).
    bool Open(const QString &dataDir, const Options &options);
    bool Open(const QString &dataDir) { return Open(dataDir, Options()); }

    // With the log on, every statement run on any connection of this process is a log
    // line "sql ROLE #N: STATEMENT": N counts the statements the process has run, the
    // text has its placeholders, never the values bound to them.
    static void SetStatementLog(bool on);

    QSqlDatabase Connection() const { return QSqlDatabase::database(m_name, false); }
    QString Error() const { return m_error; }
    int SchemaVersion() const;

    bool IsSqlite() const { return m_sqlite; }

    static QString FileName(const QString &dataDir);
    // Every table the migrations make, in the order they make them (so a table comes
    // after those its foreign keys name).
    static QStringList Tables();

private:
    bool Migrate();
    bool Exec(const QString &statement);

    bool Trace();
    bool OpenSqlite(const QString &dataDir, const Options &options);
    bool OpenPostgres(const QString &url);

    QString m_name;
    QString m_error;
    bool m_sqlite = true;
    std::unique_ptr<QByteArray> m_role; // the trace's context: lives as long as the connection
};
