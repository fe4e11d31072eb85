#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the event loop: the handler only writes
// one byte to a pipe whose read end a QSocketNotifier watches.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    bool IsValid() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void Terminate(int signalNumber);

private:
    void Readable();

    QSocketNotifier *m_notifier = nullptr;
};
