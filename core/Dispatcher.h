#pragma once

#include "WireMessage.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

// The table from command word to handler that MainClientRead runs each frame body
// through. Every area of the program registers its commands; a new command is a new
// row, never a new branch.
//
// One frame body: a body longer than 3 bytes is opened as envelopes (a body whose
// envelopes cannot be opened is dropped whole), then cut into wire messages. The
// commands registered with RegisterFirst (the handshake and version answers) are
// handled before every other message of the body, wherever they stand in it; then the
// others in order. A word without a handler is ignored.
class Dispatcher
{
public:
    // What the rest of the body becomes after a handler.
    enum class Flow
    {
        Next,    // go on with the next message
        EndBody, // the command ends the body: later messages are dropped
        Abandon, // an error (a field that must be a number is not): the rest is dropped
    };
    using Handler = std::function<Flow(const WireMessage &message)>;

    // A second registration of a word replaces the first.
    void Register(const QString &command, Handler handler);
    void RegisterFirst(const QString &command, Handler handler);
    bool Handles(const QString &command) const;

    void HandleBody(const QByteArray &body) const;

private:
    QHash<QString, Handler> m_first;
    QHash<QString, Handler> m_handlers;
};
