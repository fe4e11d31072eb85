/*
 * Registers the three signals, leaving the watcher invalid and idle if any cannot be added, and
 * re-emits each caught one as Terminate through a queued call.
 */
#include "SignalWatcher.h"

#include <csignal>

SignalWatcher::SignalWatcher(asio::io_context &context, QObject *parent) : QObject(parent), m_signals(context)
{
    asio::error_code failure;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        m_signals.add(signalNumber, failure);
        if (failure)
            return;
    }
    m_valid = true;
    Wait();
}

void SignalWatcher::Wait()
{
    m_signals.async_wait([this](const asio::error_code &error, int signalNumber) {
        // An error, such as cancellation, ends the wait loop.
        if (error)
            return;
        QMetaObject::invokeMethod(
            this, [this, signalNumber] { Q_EMIT Terminate(signalNumber); }, Qt::QueuedConnection);
        Wait();
    });
}
