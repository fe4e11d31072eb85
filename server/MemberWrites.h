#pragma once

#include "ClientConnection.h"
#include "DatabaseThread.h"
#include "LiveDirectory.h"

#include <functional>

// The end of one write: whether it held, and why not.
struct WriteOutcome
{
    bool Ok = true;
    QString Error;

    // store's Error() is read only after the write has run.
    template <typename Store> static WriteOutcome Of(bool ok, const Store &store)
    {
        return ok ? WriteOutcome{} : WriteOutcome{false, store.Error()};
    }
};

// The writes a logged-in member's requests make. Each runs on the database thread
// while the member's connection holds its later requests, so that its answers keep
// their order and the answer can say whether the write held; the main thread goes on
// with everyone else meanwhile.
class MemberWrites
{
public:
    // afterRelease runs once a connection's held requests have been handed on (the
    // presence changes among them are sent then).
    MemberWrites(DatabaseThread &database, LiveDirectory &live, std::function<void()> afterRelease)
        : m_database(database), m_live(live), m_afterRelease(std::move(afterRelease))
    {
    }

    // work runs on the database thread; done runs here with its result and the
    // connection, or nullptr when that connection is no longer the member's (done
    // still applies the result to the directory).
    template <typename Result>
    void Run(ClientConnection &connection, std::function<Result(DatabaseThread::Stores &)> work,
             std::function<void(ClientConnection *, const Result &)> done)
    {
        const qint64 member = connection.CurrentSession()->Account.Id;
        const quint64 connectionId = connection.Id();
        connection.SetBusy(true);
        m_database.Post<Result>(std::move(work), [this, member, connectionId, done = std::move(done)](const Result &result) {
            ClientConnection *now = m_live.Find(member);
            if (now && now->Id() != connectionId)
                now = nullptr;
            done(now, result);
            if (now) {
                now->SetBusy(false);
                m_afterRelease();
            }
        });
    }

    DatabaseThread &Database() { return m_database; }

private:
    DatabaseThread &m_database;
    LiveDirectory &m_live;
    std::function<void()> m_afterRelease;
};
