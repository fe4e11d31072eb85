#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The server's one database connection: SQLite in the data folder, write-ahead
// logging, and the numbered schema migrations applied on opening. Every statement the
// server runs is portable SQL with bound parameters, so another QtSql driver can take
// the same code.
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
    };

    // Opens (creating when needed) DIR/parlomexd.sqlite and brings its schema up to
    // date. On failure returns false and Error() says why.
    bool Open(const QString &dataDir, const Options &options);
    bool Open(const QString &dataDir) { return Open(dataDir, Options()); }

    // With the log on, every statement run on any connection of this process is a log
    // line "sql ROLE #N: STATEMENT": N counts the statements the process has run, the
    // text has its placeholders, never the values bound to them.
    static void SetStatementLog(bool on);

    QSqlDatabase Connection() const { return QSqlDatabase::database(m_name, false); }
    QString Error() const { return m_error; }
    int SchemaVersion() const;

    static QString FileName(const QString &dataDir);

private:
    bool Migrate();
    bool Exec(const QString &statement);

    bool Trace();

    QString m_name;
    QString m_error;
    std::unique_ptr<QByteArray> m_role; // the trace's context: lives as long as the connection
};
