#pragma once

#include "Dispatcher.h"
#include "SessionServices.h"

class ContactTreeOps;
class TDM;

// The server's messages about the contact list: contacts coming online and going
// offline, their status words and messages, colours and removals. The tables
// AUserTable (online) and PUserTable (offline) change first; the main window's tree
// follows and is repainted after each command.
class ContactCommands
{
public:
    ContactCommands(TDM &dm, const SessionServices &services) : m_dm(dm), m_services(services) {}

    void Register(Dispatcher &dispatcher);

    using Flow = Dispatcher::Flow;
    Flow OnLine(const WireMessage &m);
    Flow CLOnLine(const WireMessage &m);
    Flow CLOffLine(const WireMessage &m);
    Flow OffLine(const WireMessage &m);
    Flow RDelCList(const WireMessage &m);
    Flow RSET_STATUS(const WireMessage &m);
    Flow changeMeMessage(const WireMessage &m);
    Flow SetUColor(const WireMessage &m);

private:
    ContactTreeOps &Tree() const;
    // Appends an online row from the fields given by number.
    void AppendOnline(const WireMessage &m, int iconField, int idField);

    TDM &m_dm;
    const SessionServices &m_services;
};
