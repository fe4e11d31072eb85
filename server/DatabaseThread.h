#pragma once

#include "AccountStore.h"
#include "ContactStore.h"
#include "Database.h"
#include "OfflineMessageStore.h"
#include "RoomStore.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// The one thread that writes the database, with a connection of its own: work is done
// in the order it was posted, so a write posted after another lands after it, and a
// read posted after a write sees it. The thread that posts never waits; the result
// comes back to it through its event loop. Statements are prepared once on this
// connection (PreparedStatements).
class DatabaseThread
{
public:
    // The stores on this thread's connection; only work posted here touches them.
    struct Stores
    {
        explicit Stores(const QSqlDatabase &db) : Accounts(db), Contacts(db), Held(db), Rooms(db) {}
        AccountStore Accounts;
        ContactStore Contacts;
        OfflineMessageStore Held;
        RoomStore Rooms;
    };

    DatabaseThread();
    // Does all the work posted so far, then stops the thread.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread &) = delete;
    DatabaseThread &operator=(const DatabaseThread &) = delete;

    // Opens the thread's connection to the database file the server uses (waiting for
    // that, once, at start). False with the reason.
    bool Start(const QString &dataDir, const Database::Options &options, QString *error);

    // Runs work on the thread after everything posted before it, then done with its
    // result on the thread that posted (dropped when this object is gone by then).
    template <typename Result>
    void Post(std::function<Result(Stores &)> work, std::function<void(const Result &)> done)
    {
        Stores *stores = m_stores.get();
        QObject *replies = &m_replies;
        QMetaObject::invokeMethod(
            m_worker,
            [stores, replies, work = std::move(work), done = std::move(done)] {
                Result result = work(*stores);
                QMetaObject::invokeMethod(
                    replies, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    // Work whose outcome nobody waits for (it logs its own failure).
    void Post(std::function<void(Stores &)> work);

private:
    QThread m_thread;
    QObject *m_worker; // lives on m_thread
    QObject m_replies; // lives on the posting thread: results come back through it
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Stores> m_stores;
};
