#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <map>
#include <memory>
#include <utility>

// The statements of one connection, each prepared the first time it runs and run
// again with new values after that. A statement's rows are let go as soon as its
// Result goes, so that no read stays open on the connection between requests: an open
// read would keep it from seeing what another connection has written since.
class PreparedStatements
{
public:
    class Result
    {
    public:
        explicit Result(QSqlQuery *query) : m_query(query) {}
        Result(Result &&other) noexcept : m_query(std::exchange(other.m_query, nullptr)) {}
        Result(const Result &) = delete;
        Result &operator=(const Result &) = delete;
        ~Result()
        {
            if (m_query)
                m_query->finish();
        }
        // False when the statement could not be prepared or run (Error() says why).
        explicit operator bool() const { return m_query != nullptr; }
        QSqlQuery *operator->() const { return m_query; }
        QSqlQuery &operator*() const { return *m_query; }

    private:
        QSqlQuery *m_query;
    };

    explicit PreparedStatements(QSqlDatabase db) : m_db(std::move(db)) {}

    // Runs sql with values bound in order.
    Result Run(const QString &sql, const QVariantList &values = {}) const;
    QString Error() const { return m_error; }
    QSqlDatabase Connection() const { return m_db; }

private:
    QSqlDatabase m_db;
    mutable std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
    mutable QString m_error;
};
