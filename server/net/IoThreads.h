#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The threads that do the server's network I/O, each running one io_context of its
// own. Whatever is given to a context (a socket, a timer, a posted call) runs on that
// thread alone, so the state of one connection needs no lock.
class IoThreads
{
public:
    // count 0: one per processor.
    explicit IoThreads(int count);
    ~IoThreads();

    IoThreads(const IoThreads &) = delete;
    IoThreads &operator=(const IoThreads &) = delete;

    int Count() const { return int(m_workers.size()); }
    asio::io_context &Context(int index) { return m_workers.at(size_t(index))->Context; }
    // The thread that takes the next connection: each in turn.
    int Next();
    // The index of one of the contexts.
    int IndexOf(const asio::execution_context &context) const;

    void Start();
    // Ends every thread's loop and waits for them; what was posted and not run is
    // dropped. Safe to call more than once.
    void Stop();

private:
    struct Worker
    {
        asio::io_context Context{1}; // one thread runs it
        asio::executor_work_guard<asio::io_context::executor_type> Guard{Context.get_executor()};
        std::thread Thread;
    };

    std::vector<std::unique_ptr<Worker>> m_workers;
    std::atomic<unsigned> m_next{0};
    bool m_started = false;
};
