// A member's session on parlomexd: the server runs in this process on a throw-away data
// folder, and each input is one connection from the loopback address that shakes
// hands, logs in as a staff member and sends the input's requests, one a line:
//   COMMAND<TAB>FIELD<TAB>FIELD...   built into a wire message as the client builds it
//   !WIRE TEXT                      sent as it stands (after the '!')
// The session ends with a version request whose answer shows that the server has
// handled everything before it, or with the server closing the connection.
//
// The database lives on from one input to the next (rooms made, contacts added), as it
// does on a real server; a finding is reproduced by running its input alone.
#include "AccountStore.h"
#include "ChatServer.h"
#include "DataFolder.h"
#include "Database.h"
#include "ParlomexVersion.h"
#include "PasswordHasher.h"
#include "ServerSettings.h"
#include "TComClient.h"
#include "WireCodec.h"
#include "WireMessage.h"
#include "net/IoThreads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QString kMember = QStringLiteral("fuzzer");
const QString kPeer = QStringLiteral("peer");
const QString kPassword = QStringLiteral("secret words");

struct Server
{
    QTemporaryDir folder;
    ServerSettings settings;
    Database database;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<IoThreads> io;
    std::unique_ptr<ChatServer> chat;
};

Server *g_server = nullptr;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_session: %s\n", what);
    std::abort();
}

// Runs the event loop until done() holds; false after a minute, which no session of a
// few kilobytes needs.
bool WaitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void StartServer()
{
    g_server = new Server;
    Server &s = *g_server;
    QString error;
    if (!s.folder.isValid() || !DataFolder::Prepare(s.folder.path(), &error))
        Fail("cannot prepare the data folder");
    s.settings = ServerSettings::Load(s.folder.path());
    // The cheapest Argon2id there is: each input logs in once.
    s.settings.HashOpsLimit = 1;
    s.settings.HashMemLimit = 8192;
    s.settings.HashThreads = 1;
    s.settings.IoThreads = 1;
    // The budgets would otherwise end a busy session before its requests are read.
    s.settings.RequestsPerSecond = 1e6;
    s.settings.RequestBurst = 1e6;
    s.settings.PrivateMessagesPerSecond = 1e6;
    s.settings.PrivateMessageBurst = 1e6;
    s.settings.RoomMessagesPerSecond = 1e6;
    s.settings.RoomMessageBurst = 1e6;
    s.settings.SlowAfterFailures = 1'000'000;
    s.settings.RefuseAfterFailures = 1'000'000;
    s.settings.AddressRefuseAfterFailures = 1'000'000;
    // A session may ban its own member; the next one must still log in.
    s.settings.BanSeconds = 0;
    if (!s.database.Open(s.folder.path()))
        Fail("cannot open the database");
    s.store = std::make_unique<AccountStore>(s.database.Connection());
    PasswordHasher hasher(s.settings.HashOpsLimit, s.settings.HashMemLimit, 1);
    QList<AccountRecord> accounts(2);
    accounts[0].Name = kMember;
    accounts[0].Level = 5;
    accounts[0].Sex = QStringLiteral("F");
    accounts[0].Age = 30;
    accounts[1].Name = kPeer;
    for (AccountRecord &account : accounts)
        account.PasswordHash = hasher.Hash(kPassword);
    if (!s.store->AddAccounts(accounts))
        Fail("cannot add the members");
    s.io = std::make_unique<IoThreads>(s.settings.IoThreads);
    s.chat = std::make_unique<ChatServer>(s.settings, *s.store, *s.io);
    if (!s.chat->Listen(QHostAddress(QHostAddress::LocalHost), 0, 0, 0, &error))
        Fail("cannot listen on the loopback address");
    s.io->Start();
}

// One connection of the real client link, keeping what the server sends.
class Client
{
public:
    Client()
    {
        m_link.SetHost(QStringLiteral("127.0.0.1"));
        m_link.SetPort(g_server->chat->TextPort());
        m_link.OnRead = [this](const QByteArray &body) { Read(body); };
        m_link.OnDisconnect = [this] { m_gone = true; };
    }

    bool Connect()
    {
        m_link.SetActive(true);
        return WaitFor([this] { return m_link.Active() || m_gone; }) && m_link.Active();
    }
    bool Gone() const { return m_gone; }
    void Send(QStringView command, const QStringList &fields) { SendText(BuildWireMessage(command, fields)); }
    void SendText(const QByteArray &text)
    {
        if (!m_gone)
            m_link.SendRequest(text);
    }
    void Close() { m_link.SetActive(false); }

    // Waits for the next answer of that command; nothing when the connection closed.
    std::optional<WireMessage> Next(QStringView command)
    {
        std::optional<WireMessage> found;
        if (!WaitFor([&] {
                for (qsizetype i = 0; i < m_messages.size(); ++i) {
                    if (m_messages.at(i).Command == command) {
                        found = m_messages.takeAt(i);
                        return true;
                    }
                }
                return m_gone;
            }))
            Fail("the server stopped answering");
        return found;
    }

private:
    void Read(const QByteArray &body)
    {
        std::optional<QByteArray> text = OpenFrameBody(body);
        if (!text)
            Fail("the server sent a frame that does not open");
        WireMessage message;
        while (NextWireMessage(*text, message)) {
            if (message.Command == u"p") {
                Send(u"p", {kMember});
                continue;
            }
            m_messages << message;
        }
    }

    TComClient m_link;
    QList<WireMessage> m_messages;
    bool m_gone = false;
};

bool LogIn(Client &client)
{
    client.Send(u"CLIENT_SHAKE_HAND", {g_server->settings.ClientHandshake});
    client.Send(u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)});
    if (!client.Next(u"R_CLIENT_SHAKE_HAND"))
        return false;
    client.Send(u"Login", {kMember, kPassword, QStringLiteral("0A1B2C3D4E5F"), QStringLiteral("neWss"),
                           QStringLiteral("For Logins"), QStringLiteral("id"), QStringLiteral("id"),
                           QStringLiteral("Linux"), QStringLiteral("BIOS"), QStringLiteral("4096 MB RAM"),
                           QStringLiteral("CPU"), QStringLiteral("127.0.0.1"), QStringLiteral(PARLOMEX_VERSION)});
    const std::optional<WireMessage> answer = client.Next(u"RLogin");
    return answer && answer->Field(1) == u"OK";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    new QCoreApplication(*argc, *argv);
    StartServer();
    return 0;
}

// A session may have changed its member's password or level: back to the start.
void RestoreMember()
{
    const std::optional<AccountRecord> account = g_server->store->FindByName(kMember);
    if (!account)
        Fail("the member is gone");
    PasswordHasher hasher(g_server->settings.HashOpsLimit, g_server->settings.HashMemLimit, 1);
    if (!g_server->store->SetPasswordHash(account->Id, hasher.Hash(kPassword)) ||
        !g_server->store->SetLevel(account->Id, 5, account->Colour))
        Fail("cannot restore the member");
}

// A logged-in connection; the session of the input before may still be closing on the
// server's side, which refuses a second session of one member for that moment.
std::unique_ptr<Client> LoggedIn()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto client = std::make_unique<Client>();
        if (!client->Connect())
            Fail("cannot connect to the server");
        if (LogIn(*client))
            return client;
        client->Close();
        WaitFor([&] { return client->Gone(); });
        RestoreMember();
    }
    Fail("the member cannot log in");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::unique_ptr<Client> client = LoggedIn();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : input.split('\n')) {
        if (line.startsWith('!')) {
            client->SendText(line.mid(1));
            continue;
        }
        const QList<QByteArray> parts = line.split('\t');
        QStringList fields;
        for (qsizetype i = 1; i < parts.size(); ++i)
            fields << QString::fromUtf8(parts.at(i));
        client->Send(QString::fromUtf8(parts.at(0)), fields);
    }
    client->Send(u"CLIENT_GETVER", {QStringLiteral(PARLOMEX_VERSION)});
    (void)client->Next(u"R_CLIENT_GETVER");
    client->Close();
    WaitFor([&] { return client->Gone(); });
    return 0;
}
