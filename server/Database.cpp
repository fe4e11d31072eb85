/*
 * Opens the server's database and brings its schema up to date; the database is SQLite in the data
 * folder or PostgreSQL from a URL, under a connection name of its own. Open picks the driver by
 * whether Options.Url is empty, sets up the connection, then runs Migrate. Migrate applies each
 * migration not yet recorded in schema_migrations, each in its own transaction. For SQLite, a
 * trace hook counts every statement in a process-wide counter and, once SetStatementLog turns
 * logging on, logs each statement's text with the connection's role. m_error holds the reason for
 * the last failure, and the destructor closes and unregisters the named connection.
 */
#include "Database.h"

#include "DatabaseUrl.h"
#include "ServerLog.h"

#include <QAtomicInteger>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// A Migration is one schema step: a version number, recorded in schema_migrations once applied,
// and statements run in order inside a single transaction.
struct Migration
{
    int Version;
    QList<const char16_t *> Statements;
    // SQLite keeps any length in a VARCHAR; PostgreSQL enforces it, and has a column
    // changed where SQLite would need the table rebuilt for nothing.
    bool PostgresOnly = false;
};

// Append only: a migration that has run on someone's database never changes.
const QList<Migration> &Migrations()
{
    // The list is built once, on first use. Tables() also reads it, taking the name from each
    // CREATE TABLE statement.
    static const QList<Migration> migrations{
        {1,
         {u"CREATE TABLE accounts ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" name VARCHAR(32) NOT NULL,"
          u" name_key VARCHAR(128) NOT NULL UNIQUE,"
          u" password_hash VARCHAR(255) NOT NULL,"
          u" level INTEGER NOT NULL,"
          u" country VARCHAR(3) NOT NULL,"
          u" sex VARCHAR(1) NOT NULL,"
          u" age INTEGER NOT NULL,"
          u" colour BIGINT NOT NULL,"
          u" icon_index VARCHAR(20) NOT NULL,"
          u" photo VARCHAR(255) NOT NULL)",
          u"CREATE TABLE contacts ("
          u" owner_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" contact_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" PRIMARY KEY (owner_id, contact_id))",
          u"CREATE INDEX contacts_by_contact ON contacts (contact_id)",
          u"CREATE TABLE ticker_texts ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" text VARCHAR(255) NOT NULL)"}},
        {2,
         {u"CREATE TABLE offline_messages ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" recipient_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" sender_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" sender_name VARCHAR(32) NOT NULL,"
          u" html TEXT NOT NULL,"
          u" token VARCHAR(64) NOT NULL)",
          u"CREATE INDEX offline_messages_by_recipient ON offline_messages (recipient_id, id)"}},
        // Contact management: block lists, privacy levels, saved status messages, banners.
        {3,
         {u"CREATE TABLE blocks ("
          u" owner_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" blocked_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" PRIMARY KEY (owner_id, blocked_id))",
          u"CREATE INDEX blocks_by_blocked ON blocks (blocked_id)",
          u"CREATE TABLE privacy ("
          u" account_id BIGINT NOT NULL PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,"
          u" level INTEGER NOT NULL)",
          u"CREATE TABLE custom_messages ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" text VARCHAR(100) NOT NULL,"
          u" UNIQUE (account_id, text))",
          u"CREATE TABLE banners ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" text VARCHAR(255) NOT NULL,"
          u" seconds INTEGER NOT NULL)"}},
        // The room directory. Names are unique: the client finds a sub-category's row
        // by its name alone, and a room by its name.
        {4,
         {u"CREATE TABLE room_categories ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" name VARCHAR(50) NOT NULL UNIQUE,"
          u" position INTEGER NOT NULL)",
          u"CREATE TABLE room_subcategories ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" category_id BIGINT NOT NULL REFERENCES room_categories (id) ON DELETE CASCADE,"
          u" name VARCHAR(50) NOT NULL UNIQUE,"
          u" position INTEGER NOT NULL)",
          u"CREATE TABLE rooms ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" number BIGINT NOT NULL UNIQUE,"
          u" name VARCHAR(100) NOT NULL,"
          u" name_key VARCHAR(400) NOT NULL UNIQUE,"
          u" subcategory_id BIGINT NOT NULL REFERENCES room_subcategories (id),"
          u" owner_id BIGINT REFERENCES accounts (id) ON DELETE SET NULL,"
          u" lock_word VARCHAR(40) NOT NULL,"
          u" admin_code VARCHAR(40) NOT NULL,"
          u" codec VARCHAR(20) NOT NULL,"
          u" welcome VARCHAR(400) NOT NULL,"
          u" static_text VARCHAR(400) NOT NULL,"
          u" rating VARCHAR(1) NOT NULL,"
          u" colour BIGINT NOT NULL,"
          u" min_users INTEGER NOT NULL,"
          u" max_users INTEGER NOT NULL,"
          u" url VARCHAR(250) NOT NULL,"
          u" featured INTEGER NOT NULL,"
          u" live INTEGER NOT NULL,"
          u" comment VARCHAR(20) NOT NULL,"
          u" banned_text VARCHAR(250) NOT NULL,"
          u" status VARCHAR(1) NOT NULL)",
          u"CREATE INDEX rooms_by_owner ON rooms (owner_id)",
          u"CREATE TABLE room_admins ("
          u" room_id BIGINT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" PRIMARY KEY (room_id, account_id))",
          u"CREATE TABLE directory_revision ("
          u" id INTEGER NOT NULL PRIMARY KEY,"
          u" revision BIGINT NOT NULL)",
          u"INSERT INTO directory_revision (id, revision) VALUES (1, 0)"}},
        {5, {u"ALTER TABLE rooms ADD COLUMN voice_mode VARCHAR(1) NOT NULL DEFAULT '1'"}},
        {6,
         {u"ALTER TABLE room_admins ADD COLUMN role VARCHAR(1) NOT NULL DEFAULT 'A'",
          u"ALTER TABLE rooms ADD COLUMN red_dot_new VARCHAR(4) NOT NULL DEFAULT '0000'",
          u"ALTER TABLE accounts ADD COLUMN site_restrictions VARCHAR(4) NOT NULL DEFAULT '0000'",
          u"ALTER TABLE accounts ADD COLUMN banned_at BIGINT NOT NULL DEFAULT 0",
          u"ALTER TABLE accounts ADD COLUMN banned_by VARCHAR(32) NOT NULL DEFAULT ''",
          u"ALTER TABLE accounts ADD COLUMN ban_reason VARCHAR(250) NOT NULL DEFAULT ''",
          u"ALTER TABLE accounts ADD COLUMN ban_room_key VARCHAR(100) NOT NULL DEFAULT ''",
          u"ALTER TABLE accounts ADD COLUMN confirmed_by VARCHAR(32) NOT NULL DEFAULT ''",
          u"CREATE TABLE room_red_dots ("
          u" room_id BIGINT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" restrictions VARCHAR(4) NOT NULL,"
          u" PRIMARY KEY (room_id, account_id))",
          u"CREATE TABLE room_bounces ("
          u" room_id BIGINT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" bounced_at BIGINT NOT NULL,"
          u" bounced_by VARCHAR(32) NOT NULL,"
          u" reason VARCHAR(250) NOT NULL,"
          u" PRIMARY KEY (room_id, account_id))",
          u"CREATE TABLE complaints ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" text TEXT NOT NULL,"
          u" created_at BIGINT NOT NULL)"}},
        // The web site: what a member tells about itself and the address reset links go
        // to (private: never on a page), one-time password-reset links (only the hash of
        // each link's secret), news for the messages page, banners' link and picture.
        {7,
         {u"CREATE TABLE member_pages ("
          u" account_id BIGINT NOT NULL PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,"
          u" email VARCHAR(254) NOT NULL,"
          u" email_key VARCHAR(254) NOT NULL,"
          u" about VARCHAR(500) NOT NULL)",
          u"CREATE INDEX member_pages_by_email ON member_pages (email_key)",
          u"CREATE TABLE password_resets ("
          u" token_hash VARCHAR(64) NOT NULL PRIMARY KEY,"
          u" account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
          u" expires_at BIGINT NOT NULL,"
          u" used INTEGER NOT NULL)",
          u"CREATE TABLE news ("
          u" id BIGINT NOT NULL PRIMARY KEY,"
          u" text VARCHAR(500) NOT NULL,"
          u" created_at BIGINT NOT NULL)",
          u"ALTER TABLE banners ADD COLUMN link VARCHAR(255) NOT NULL DEFAULT ''",
          u"ALTER TABLE banners ADD COLUMN picture VARCHAR(255) NOT NULL DEFAULT ''"}},
        // The owner's panel saves a static text of up to 500 characters.
        {8, {u"ALTER TABLE rooms ALTER COLUMN static_text TYPE VARCHAR(500)"}, true},
    };
    return migrations;
}

// This counter numbers the connection names so that each Database gets its own QtSql connection;
// the first two end in 0 and 1.
QAtomicInteger<int> g_connections;
// Every traced statement of every SQLite connection is counted here; the counter is atomic because
// all the hooks share it.
QAtomicInteger<quint64> g_statements;
// A nonzero value turns statement logging on for all connections at once.
QAtomicInteger<int> g_logStatements;

// This is the sqlite3_trace_v2 callback. context is the role QByteArray that Trace registered, and
// statement is the prepared statement being run.
int CountStatement(unsigned type, void *context, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // fetchAndAdd returns the value before the add, so the first statement is numbered 1.
    const quint64 number = g_statements.fetchAndAddRelaxed(1) + 1;
    if (g_logStatements.loadRelaxed() != 0) {
        // sqlite3_sql is the text as prepared: placeholders, no bound values.
        const char *text = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        LogLine(QStringLiteral("sql %1 #%2: %3")
                    .arg(QString::fromUtf8(*static_cast<const QByteArray *>(context)))
                    .arg(number)
                    .arg(QString::fromUtf8(text)));
    }
    return 0;
}

} // namespace

// A Database that never reached Open has no name and owns no connection.
Database::~Database()
{
    if (m_name.isEmpty())
        return;
    {
        // The QSqlDatabase copy is scoped so that it is gone before removeDatabase, which expects
        // no copies of the connection to remain.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString Database::FileName(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("parlomexd.sqlite"));
}

// The setting is process-wide and applies to statements traced from then on, in every SQLite
// connection.
void Database::SetStatementLog(bool on)
{
    g_logStatements.storeRelaxed(on ? 1 : 0);
}

bool Database::Trace()
{
    // QSQLITE exposes its sqlite3 pointer through handle(). The type-name check makes sure the
    // QVariant holds that pointer before the cast.
    const QVariant handle = Connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        m_error = QStringLiteral("the SQLite driver gives no handle to count statements with");
        return false;
    }
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    // The hook's context is m_role's QByteArray. It lives on the heap behind a unique_ptr, so its
    // address stays fixed for as long as m_role holds it.
    if (!sqlite || sqlite3_trace_v2(sqlite, SQLITE_TRACE_STMT, CountStatement, m_role.get()) != SQLITE_OK) {
        m_error = QStringLiteral("cannot count the statements of the database");
        return false;
    }
    return true;
}

bool Database::Open(const QString &dataDir, const Options &options)
{
    // The role tags this connection's statement log lines, as in "sql <role> #7: ...".
    m_role = std::make_unique<QByteArray>(options.Role.toUtf8());
    m_name = QStringLiteral("parlomexd-%1").arg(g_connections.fetchAndAddRelaxed(1));
    // An empty Url means SQLite in dataDir; any other value is parsed as a PostgreSQL address.
    m_sqlite = options.Url.isEmpty();
    if (!(m_sqlite ? OpenSqlite(dataDir, options) : OpenPostgres(options.Url)))
        return false;
    return Migrate();
}

bool Database::OpenSqlite(const QString &dataDir, const Options &options)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(FileName(dataDir));
    // An administration command may write while the server runs: wait for its lock
    // instead of failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, options.BusyTimeoutMs)));
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    if (!Trace())
        return false;
    {
        QSqlQuery wal(db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next() ||
            wal.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0) {
            m_error = QStringLiteral("cannot switch the database to write-ahead logging");
            return false;
        }
    }
    // In SQLite, foreign_keys is set per connection, and it must be on for the schema's ON DELETE
    // CASCADE and SET NULL rules to act.
    if (!Exec(QStringLiteral("PRAGMA foreign_keys=ON")) || !Exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return false;
    // The bound is the connection's own: a file already larger keeps its size and
    // takes nothing more.
    if (options.MaxPages > 0 && !Exec(QStringLiteral("PRAGMA max_page_count=%1").arg(options.MaxPages)))
        return false;
    return true;
}

bool Database::OpenPostgres(const QString &url)
{
    // On a URL that cannot be parsed, Parse fills m_error itself.
    const std::optional<DatabaseUrl> address = DatabaseUrl::Parse(url, &m_error);
    if (!address)
        return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_error = QStringLiteral("the PostgreSQL driver of QtSql is not installed (Debian: libqt6sql6-psql)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    db.setHostName(address->Host);
    db.setPort(address->Port);
    db.setUserName(address->User);
    db.setPassword(address->Password);
    db.setDatabaseName(address->Name);
    db.setConnectOptions(address->ConnectOptions);
    if (!db.open()) {
        // The URL goes through DatabaseUrl::Redacted before it becomes part of the error text.
        m_error = QStringLiteral("%1: %2").arg(DatabaseUrl::Redacted(url), db.lastError().text());
        return false;
    }
    // The statement log counts through SQLite's trace hook; PostgreSQL has its own
    // (log_statement) on the server side.
    if (g_logStatements.loadRelaxed() != 0)
        LogLine(QStringLiteral("sql %1: database/log_statements logs SQLite only; use PostgreSQL's log_statement")
                    .arg(QString::fromUtf8(*m_role)));
    // "already exists, skipping" and the like are notices, not news.
    return Exec(QStringLiteral("SET client_min_messages TO WARNING"));
}

// Returns each name captured from a statement starting with CREATE TABLE, in migration order.
// schema_migrations is not among them, because Migrate creates it.
QStringList Database::Tables()
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+)"));
    QStringList tables;
    for (const Migration &migration : Migrations())
        for (const char16_t *statement : migration.Statements)
            if (const QRegularExpressionMatch match = create.match(QString::fromUtf16(statement)); match.hasMatch())
                tables << match.captured(1);
    return tables;
}

// The result is 0 when the table is missing or empty, or when the query fails. MAX over no rows is
// NULL, which toInt reads as 0.
int Database::SchemaVersion() const
{
    QSqlQuery query(Connection());
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_migrations")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool Database::Exec(const QString &statement)
{
    QSqlQuery query(Connection());
    if (query.exec(statement))
        return true;
    m_error = query.lastError().text();
    return false;
}

bool Database::Migrate()
{
    // This runs on every Open: IF NOT EXISTS lets the first start create the bookkeeping table and
    // later starts find it.
    if (!Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER NOT NULL PRIMARY KEY)")))
        return false;
    // Each migration runs once, by its number: numbers are handed out to branches in
    // advance, so a lower one may arrive after a higher one has run.
    QSet<int> applied;
    {
        QSqlQuery done(Connection());
        if (!done.exec(QStringLiteral("SELECT version FROM schema_migrations"))) {
            m_error = done.lastError().text();
            return false;
        }
        while (done.next())
            applied.insert(done.value(0).toInt());
    }
    QSqlDatabase db = Connection();
    // Migrations run in list order, skipping those already applied; with 1 to 6 and 8 recorded,
    // only 7 runs.
    for (const Migration &migration : Migrations()) {
        if (applied.contains(migration.Version))
            continue;
        if (!db.transaction()) {
            m_error = db.lastError().text();
            return false;
        }
        bool ok = true;
        // On SQLite, a PostgresOnly step runs none of its statements but is still recorded, so it
        // is not tried again. Once ok is false, the && stops any further statements from running.
        for (const char16_t *statement : migration.Statements)
            ok = ok && ((m_sqlite && migration.PostgresOnly) || Exec(QString::fromUtf16(statement)));
        if (ok) {
            QSqlQuery record(db);
            record.prepare(QStringLiteral("INSERT INTO schema_migrations (version) VALUES (?)"));
            record.addBindValue(migration.Version);
            if (!record.exec()) {
                m_error = record.lastError().text();
                ok = false;
            }
        }
        if (!ok) {
            // The rollback undoes only this migration, since each earlier one has already
            // committed. The error text is then prefixed with the migration's version.
            db.rollback();
            m_error = QStringLiteral("schema migration %1 failed: %2").arg(migration.Version).arg(m_error);
            return false;
        }
        // A failed commit stops Migrate, leaving that version unrecorded so it is tried again on
        // the next Open.
        if (!db.commit()) {
            m_error = db.lastError().text();
            return false;
        }
    }
    return true;
}
