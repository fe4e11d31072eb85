#pragma once

#include "PreparedStatements.h"
#include "RoomRecord.h"

#include <QSqlDatabase>

#include <optional>

// The SQL of the room directory: every value bound, ids and room numbers assigned
// here. A change made from outside the server (an administration command) raises the
// directory's revision, which the running server watches to read the directory again.
class RoomStore
{
public:
    explicit RoomStore(QSqlDatabase db) : m_statements(std::move(db)) {}

    // Everything, in position order; nothing when the database failed.
    std::optional<DirectoryContents> Load() const;
    std::optional<qint64> Revision() const;
    bool RaiseRevision();

    // The new row's id, or 0 on failure (Error() says why).
    qint64 AddCategory(const QString &name);
    qint64 AddSubCategory(qint64 categoryId, const QString &name);
    // Gives room its id and number.
    bool AddRoom(RoomRecord &room);
    bool UpdateRoom(const RoomRecord &room);
    bool SetStatus(qint64 roomId, const QString &status);
    bool SetVoiceMode(qint64 roomId, const QString &mode);
    // The id of the sub-category of that name in the category of that name, both made
    // when missing; 0 on failure.
    qint64 EnsureSubCategory(const QString &category, const QString &subCategory);

    QString Error() const { return m_error; }

private:
    bool Run(const QString &statement, const QVariantList &values);
    qint64 NextValue(const QString &column, const QString &table, qint64 first) const;

    PreparedStatements m_statements;
    mutable QString m_error;
};
