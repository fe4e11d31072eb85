/*
 * Builds a fixed set of workers, each an io_context that a work guard keeps running while idle.
 * Start gives each worker its own thread, Next spreads new connections over the workers in turn,
 * and Stop ends and joins the threads.
 */
#include "IoThreads.h"

#include <sched.h>

namespace {

// The processors this process may run on: a server pinned to one core (taskset, a
// container's cpuset) gains nothing from more I/O threads than that.
int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

IoThreads::IoThreads(int count)
{
    if (count <= 0)
        count = UsableProcessors();
    for (int i = 0; i < count; ++i)
        m_workers.push_back(std::make_unique<Worker>());
}

IoThreads::~IoThreads()
{
    Stop();
}

int IoThreads::Next()
{
    // Example: with 4 threads and the counter at 5, the connection goes to thread 1; relaxed order
    // is enough because only the count matters.
    return int(m_next.fetch_add(1, std::memory_order_relaxed) % unsigned(m_workers.size()));
}

int IoThreads::IndexOf(const asio::execution_context &context) const
{
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (&m_workers[i]->Context == &context)
            return int(i);
    // A context not owned here also yields 0.
    return 0;
}

void IoThreads::Start()
{
    if (m_started)
        return;
    m_started = true;
    for (const std::unique_ptr<Worker> &worker : m_workers)
        worker->Thread = std::thread([context = &worker->Context] { context->run(); });
}

void IoThreads::Stop()
{
    for (const std::unique_ptr<Worker> &worker : m_workers) {
        // Dropping the guard lets run return once idle; stop ends it at once, leaving posted work
        // unrun.
        worker->Guard.reset();
        worker->Context.stop();
    }
    for (const std::unique_ptr<Worker> &worker : m_workers)
        if (worker->Thread.joinable())
            worker->Thread.join();
}
