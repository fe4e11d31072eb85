/*
 * Runs curl jobs one at a time on a single pool thread and queues each result back to the runner's
 * thread. One shared cancel flag stops the running job and any job still queued.
 */
#include "CurlRunner.h"

#include <curl/curl.h>

#include <mutex>

CurlRunner::CurlRunner(QObject *parent)
    : QObject(parent), m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    static std::once_flag initialised;
    // curl_global_init runs once per process, however many runners are made.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // With one thread, jobs run in the order Run was called.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("curl"));
}

CurlRunner::~CurlRunner()
{
    m_cancelled->store(true);
    m_pool.waitForDone();
}

void CurlRunner::Run(Job job, Done done)
{
    auto cancelled = m_cancelled;
    m_pool.start([this, cancelled, job = std::move(job), done = std::move(done)] {
        CurlResult result =
            cancelled->load() ? CurlResult{false, QStringLiteral("cancelled")} : job(*cancelled);
        // Queued to this object: if it is gone by then, the call is dropped with it.
        QMetaObject::invokeMethod(
            this, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}
