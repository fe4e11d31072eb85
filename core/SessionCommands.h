#pragma once

#include "Dispatcher.h"
#include "SessionServices.h"

class TDM;

// The server's answers about the session itself: handshake, version, login, own
// details, keep-alive and the two ways the server ends the program.
class SessionCommands
{
public:
    SessionCommands(TDM &dm, const SessionServices &services) : m_dm(dm), m_services(services) {}

    void Register(Dispatcher &dispatcher);

    using Flow = Dispatcher::Flow;
    Flow R_CLIENT_SHAKE_HAND(const WireMessage &m);
    Flow R_CLIENT_GETVER(const WireMessage &m);
    Flow RLogin(const WireMessage &m);
    Flow RGetUserIdDColor(const WireMessage &m);
    Flow p(const WireMessage &m);
    Flow AlreadyLogin(const WireMessage &m);
    Flow CloseUser(const WireMessage &m);

private:
    void LoginRefused(const WireMessage &m);
    void LoginAccepted(const WireMessage &m);
    void RememberAccount(const WireMessage &m);
    void ShowPhoto(const QString &fileName);

    TDM &m_dm;
    const SessionServices &m_services;
};
