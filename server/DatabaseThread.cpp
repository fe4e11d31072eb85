#include "DatabaseThread.h"

DatabaseThread::DatabaseThread() : m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker->moveToThread(&m_thread);
}

DatabaseThread::~DatabaseThread()
{
    if (!m_thread.isRunning()) {
        delete m_worker;
        return;
    }
    // Queued behind every piece of work posted so far: the writes land, then the
    // connection closes on the thread that opened it.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_stores.reset();
            m_database.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
    delete m_worker; // its thread has ended: nothing of it runs any more
}

bool DatabaseThread::Start(const QString &dataDir, const Database::Options &options, QString *error)
{
    m_thread.start();
    bool opened = false;
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            m_database = std::make_unique<Database>();
            opened = m_database->Open(dataDir, options);
            if (opened)
                m_stores = std::make_unique<Stores>(m_database->Connection());
            else
                *error = m_database->Error();
        },
        Qt::BlockingQueuedConnection);
    return opened;
}

void DatabaseThread::Post(std::function<void(Stores &)> work)
{
    Stores *stores = m_stores.get();
    QMetaObject::invokeMethod(m_worker, [stores, work = std::move(work)] { work(*stores); }, Qt::QueuedConnection);
}
