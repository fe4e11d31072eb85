#pragma once

#include <QSqlDatabase>
#include <QString>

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

    // Opens (creating when needed) DIR/parlomexd.sqlite and brings its schema up to
    // date. On failure returns false and Error() says why.
    bool Open(const QString &dataDir);

    QSqlDatabase Connection() const { return QSqlDatabase::database(m_name, false); }
    QString Error() const { return m_error; }
    int SchemaVersion() const;

    static QString FileName(const QString &dataDir);

private:
    bool Migrate();
    bool Exec(const QString &statement);

    QString m_name;
    QString m_error;
};
