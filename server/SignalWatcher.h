#pragma once

#include <QObject>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread. The signals are
// caught by Asio on an I/O thread (its handler only writes to a pipe), which passes
// them on as a queued call. Create it before the I/O threads start and destroy it once
// they have stopped.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(asio::io_context &context, QObject *parent = nullptr);

    bool IsValid() const { return m_valid; }

Q_SIGNALS:
    void Terminate(int signalNumber);

private:
    void Wait();

    asio::signal_set m_signals;
    bool m_valid = false;
};
