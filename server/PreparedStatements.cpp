/*
 * Keeps one prepared, forward-only QSqlQuery per SQL text in m_prepared and rebinds it on each
 * run. A failed prepare is not cached, so the next run tries again.
 */
#include "PreparedStatements.h"

#include <QSqlError>

PreparedStatements::Result PreparedStatements::Run(const QString &sql, const QVariantList &values) const
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        auto query = std::make_unique<QSqlQuery>(m_db);
        query->setForwardOnly(true);
        if (!query->prepare(sql)) {
            m_error = query->lastError().text();
            return Result(nullptr);
        }
        it = m_prepared.emplace(sql, std::move(query)).first;
    }
    QSqlQuery &query = *it->second;
    // Values bind by position, so their order must match the statement's placeholders.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    if (!query.exec()) {
        m_error = query.lastError().text();
        // Finishing a failed run frees its state before the next run of the same statement.
        query.finish();
        return Result(nullptr);
    }
    return Result(&query);
}
