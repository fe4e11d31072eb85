#pragma once

#include "ServerProcess.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include <optional>

// The first column of the first row a query gives on a test server's own database:
// its SQLite file, or its PostgreSQL database when the tests run on one. Nothing when
// the database cannot be opened or the query gives no row.
inline std::optional<QVariant> PeekDatabase(const ServerProcess &server, const QString &statement)
{
    const QString name = QStringLiteral("peek");
    std::optional<QVariant> value;
    {
        QSqlDatabase db;
        if (const QUrl url(server.DatabaseUrl()); url.isValid() && !url.isEmpty()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(server.DataDir()).filePath(QStringLiteral("parlomexd.sqlite")));
        }
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next())
                value = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}
