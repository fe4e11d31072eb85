#pragma once

#include "Dispatcher.h"
#include "SessionServices.h"

struct MailMessage;
class TDM;

// The server's answers about the account and the service: system messages, ticker
// texts, the online count, account details, password recovery and blocked users.
class AccountCommands
{
public:
    AccountCommands(TDM &dm, const SessionServices &services) : m_dm(dm), m_services(services) {}

    void Register(Dispatcher &dispatcher);

    using Flow = Dispatcher::Flow;
    Flow RSysShowMsg(const WireMessage &m);
    Flow downloadNewVersion(const WireMessage &m);
    Flow RGetBInfo(const WireMessage &m);
    Flow RGetUsersOnlineCount(const WireMessage &m);
    Flow RSetInfo(const WireMessage &m);
    Flow RNotMatchForget(const WireMessage &m);
    Flow RMatchForget(const WireMessage &m);
    Flow RConfirmCodeChangeEmail(const WireMessage &m);
    Flow RAddBlockUser(const WireMessage &m);
    Flow RAddBUser(const WireMessage &m);
    Flow RDelBList(const WireMessage &m);

private:
    // Sends the mail in the background; the confirmation is shown once it was sent.
    void SendMail(const MailMessage &mail, const QString &confirmation);
    Flow BlockedUser(const WireMessage &m, const QString &message);
    QString SiteText() const;

    TDM &m_dm;
    const SessionServices &m_services;
};
