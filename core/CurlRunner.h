#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// What a libcurl job reports back.
struct CurlResult
{
    bool ok = false;
    QString error; // empty on success
};

// Runs blocking libcurl jobs one after another on a thread of its own, so that a slow
// or unreachable server never freezes the window. Each job's result is handed to its
// done-callback on the thread that owns the runner (the user-interface thread), through
// the event loop. Destroying the runner cancels the job under way (libcurl's progress
// callback sees the flag) and waits for it; callbacks of jobs that had not reported
// back are dropped.
class CurlRunner : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<CurlResult(const std::atomic_bool &cancelled)>;
    using Done = std::function<void(const CurlResult &)>;

    explicit CurlRunner(QObject *parent = nullptr);
    ~CurlRunner() override;

    void Run(Job job, Done done);

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
