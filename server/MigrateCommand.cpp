/*
 * Copies the data folder's SQLite database, table by table, into the database the migrate-to
 * address names. RunMigrateTo opens both, starts a transaction on each and has a Copier check that
 * the target holds only migration-seeded rows. It then copies every table in Database::Tables
 * order and compares the source, copied and target counts. Any failure rolls both transactions
 * back and returns exit status 1; success commits the target, ends the source's read transaction
 * and prints each table's count.
 */
#include "MigrateCommand.h"

#include "CommandLine.h"
#include "DataFolder.h"
#include "Database.h"
#include "DatabaseUrl.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace {

// Rows the migrations themselves write; a freshly made target holds these and nothing
// else, and the copy replaces them with the source's.
bool MigrationSeeded(const QString &table)
{
    // Only directory_revision counts as seeded: TargetIsEmpty allows rows in it, and Copy clears
    // it before copying.
    return table == u"directory_revision";
}

// The table name is quoted by the connection's own driver; a failed query or an empty result gives
// nullopt and an error naming the table.
std::optional<qint64> CountRows(const QSqlDatabase &db, const QString &table, QString *error)
{
    QSqlQuery query(db);
    const QString name = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)) || !query.next()) {
        *error = QStringLiteral("%1: %2").arg(table, query.lastError().text());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

class Copier
{
public:
    Copier(QSqlDatabase source, QSqlDatabase target) : m_source(std::move(source)), m_target(std::move(target)) {}

    QString Error() const { return m_error; }

    // Nullopt when the target holds rows the migrations did not write.
    bool TargetIsEmpty()
    {
        // Stops at the first table that cannot be counted or that holds rows the migrations did
        // not seed, leaving the reason in m_error.
        for (const QString &table : Database::Tables()) {
            const std::optional<qint64> rows = CountRows(m_target, table, &m_error);
            if (!rows)
                return false;
            if (*rows > 0 && !MigrationSeeded(table)) {
                m_error = QStringLiteral("the target database already holds data (%1: %2 rows)").arg(table).arg(*rows);
                return false;
            }
        }
        return true;
    }

    // Copies table, the columns the target's schema has; the number of rows copied.
    std::optional<qint64> Copy(const QString &table)
    {
        // Columns come from the target's schema, so source columns the target lacks are left
        // behind; an empty record means the target has no such table.
        const QSqlRecord columns = m_target.record(table);
        if (columns.isEmpty()) {
            m_error = QStringLiteral("%1: the target has no such table").arg(table);
            return std::nullopt;
        }
        QStringList sourceNames;
        QStringList targetNames;
        QStringList marks;
        // The same field name is quoted by each side's driver, since the two databases may quote
        // differently.
        for (int i = 0; i < columns.count(); ++i) {
            sourceNames << m_source.driver()->escapeIdentifier(columns.fieldName(i), QSqlDriver::FieldName);
            targetNames << m_target.driver()->escapeIdentifier(columns.fieldName(i), QSqlDriver::FieldName);
            marks << QStringLiteral("?");
        }
        const QString tableName = m_target.driver()->escapeIdentifier(table, QSqlDriver::TableName);
        // The DELETE runs inside the target's transaction, so abandoning the copy brings the
        // seeded rows back.
        if (MigrationSeeded(table)) {
            QSqlQuery clear(m_target);
            if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(tableName)))
                return Fail(table, clear.lastError());
        }
        QSqlQuery read(m_source);
        // Forward-only: each row is read once, in order, without the query keeping earlier ones.
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2")
                           .arg(sourceNames.join(QStringLiteral(", ")),
                                m_source.driver()->escapeIdentifier(table, QSqlDriver::TableName))))
            return Fail(table, read.lastError());
        QSqlQuery write(m_target);
        if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(tableName, targetNames.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
            return Fail(table, write.lastError());
        qint64 copied = 0;
        while (read.next()) {
            // Position i names the same column in the SELECT and the INSERT, since both lists were
            // built from one record.
            for (int i = 0; i < columns.count(); ++i)
                write.bindValue(i, read.value(i));
            if (!write.exec())
                return Fail(table, write.lastError());
            ++copied;
        }
        // next() returns false both at the end and on a read error; lastError tells the two apart.
        if (read.lastError().isValid())
            return Fail(table, read.lastError());
        return copied;
    }

private:
    std::optional<qint64> Fail(const QString &table, const QSqlError &error)
    {
        m_error = QStringLiteral("%1: %2").arg(table, error.text());
        return std::nullopt;
    }

    QSqlDatabase m_source;
    QSqlDatabase m_target;
    QString m_error;
};

// Writes the reason to err and returns 1, the exit status of every failure here.
int Fail(QTextStream &err, const QString &reason)
{
    err << "parlomexd: " << reason << Qt::endl;
    return 1;
}

} // namespace

int RunMigrateTo(const CommandLine &line, const QString &dataDir, QTextStream &out, QTextStream &err)
{
    // Words holds the command word and the address.
    if (line.Words.size() != 2)
        return Fail(err, QStringLiteral("migrate-to takes one address: postgresql://USER@HOST:PORT/NAME"));
    if (const QString problem = line.CheckOptions({QStringLiteral("data-dir")}); !problem.isEmpty())
        return Fail(err, problem);
    const QString url = line.Words.at(1);
    // The address is checked before either database is opened.
    if (QString error; !DatabaseUrl::Parse(url, &error))
        return Fail(err, error);
    // Opening would make an empty database where there was none: a wrong folder
    // must not look like a successful copy of nothing.
    if (!QFileInfo::exists(Database::FileName(dataDir)))
        return Fail(err, QStringLiteral("no database in %1").arg(dataDir));

    Database source;
    if (!source.Open(dataDir))
        return Fail(err, QStringLiteral("cannot open the SQLite database: %1").arg(source.Error()));
    Database target;
    Database::Options targetOptions;
    targetOptions.Role = QStringLiteral("target");
    targetOptions.Url = url;
    if (!target.Open(dataDir, targetOptions))
        return Fail(err, QStringLiteral("cannot open the target database: %1").arg(target.Error()));

    QSqlDatabase from = source.Connection();
    QSqlDatabase to = target.Connection();
    Copier copier(from, to);
    // The source is read in one transaction too, so the copy is of one moment even
    // while a server writes it.
    if (!from.transaction() || !to.transaction())
        return Fail(err, QStringLiteral("cannot begin the copy: %1 %2")
                             .arg(from.lastError().text(), to.lastError().text()));
    // Rolling back the source only ends its read transaction; rolling back the target drops every
    // row already written to it.
    auto abandon = [&](const QString &reason) {
        to.rollback();
        from.rollback();
        return Fail(err, QStringLiteral("nothing copied: %1").arg(reason));
    };
    if (!copier.TargetIsEmpty())
        return abandon(copier.Error());

    QList<std::pair<QString, qint64>> counts;
    for (const QString &table : Database::Tables()) {
        const std::optional<qint64> copied = copier.Copy(table);
        if (!copied)
            return abandon(copier.Error());
        QString error;
        // Counts are read inside the same two transactions; example: 120 rows in the source, 120
        // copied and 121 in the target abandon the whole copy.
        const std::optional<qint64> inSource = CountRows(from, table, &error);
        const std::optional<qint64> inTarget = CountRows(to, table, &error);
        if (!inSource || !inTarget)
            return abandon(error);
        if (*inSource != *copied || *inTarget != *copied)
            return abandon(QStringLiteral("%1: %2 rows in the source, %3 copied, %4 in the target")
                               .arg(table)
                               .arg(*inSource)
                               .arg(*copied)
                               .arg(*inTarget));
        counts.append({table, *copied});
    }
    // The target commits only after every table has matched; a failed commit still rolls both
    // back.
    if (!to.commit())
        return abandon(to.lastError().text());
    // The source was only read; rolling back ends its transaction.
    from.rollback();
    for (const auto &[table, rows] : counts)
        out << table << ' ' << rows << '\n';
    out << "copied into " << DatabaseUrl::Redacted(url) << Qt::endl;
    return 0;
}
