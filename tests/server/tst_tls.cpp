/*
 * Runs the real server with TLS switched on and checks its links from the client side: the
 * certificate and key written by `cert make`, the trust question and pinned fingerprint, a changed
 * certificate, text and voice traffic over TLS, a certificate signed by an authority the client
 * trusts, and a client that skips TLS. initTestCase makes the certificate, records its printed
 * fingerprint and starts one shared server. NewClient and NewMember build links on top of that
 * server. Every test after that compares what a link saw against the recorded fingerprint.
 */
#include "ServerProcess.h"
#include "TBBClient.h"
#include "TestClient.h"
#include "TlsTrust.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The one password given to every account imported in these tests.
constexpr const char *kPassword = "secret-password";

// A member on a TLS text link, trusting what the given trust store says.
struct Member
{
    QString Address;
    // Null when the import returned no names or the login failed, so callers check it before use.
    std::unique_ptr<TestClient> Text;
    // Dereferences Text, so only call it on a member whose login succeeded.
    QString Name() const { return Text->View.OwnName; }
};

} // namespace

// The links with TLS on both sides, against the real server: the trust question, the
// pinned fingerprint, a certificate from an authority the client trusts, and a client
// that does not speak TLS.
class TestTls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void certMakeWritesAnOwnerOnlyKey();
    void certMakeKeepsAPairUnlessReplacing();
    void trustQuestion_data();
    void trustQuestion();
    void changedCertificateIsRefused();
    void loginMessageAndVoiceOverTls();
    void authoritySignedCertificatePassesWithVerification();
    void plainClientIsRefusedCleanly();

private:
    // An empty address leaves the client on its default local address. The link keeps a pointer to
    // trust, so the trust store must outlive the client.
    std::unique_ptr<TestClient> NewClient(quint16 port, TlsTrust &trust, const QString &address = {});
    // Imports an account named after base, then logs it in over TLS from its own loopback address,
    // trusting through m_trusting.
    Member NewMember(const QString &base);

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    QString m_fingerprint; // as `cert make` printed it
    // A counter shared by every test, giving account suffixes, member addresses and room names
    // that stay distinct across tests and data rows.
    int m_round = 0;
    QStringList m_asked;
    std::unique_ptr<TlsTrust> m_trusting; // answers yes once asked
};

// The certificate is made and the category and subcategory are added before Start, so the server
// runs with them from its first moment.
void TestTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<ServerProcess>();
    m_server->SetSetting(QStringLiteral("tls/enabled"), QStringLiteral("true"));
    m_server->SetSetting(QStringLiteral("rooms/reload_seconds"), 0.05);
    const ServerProcess::Result made = m_server->Admin({"cert", "make", "--name", "127.0.0.1", "--days", "3"});
    QCOMPARE(made.ExitCode, 0);
    // 95 characters is the SHA-256 fingerprint as printed: 32 bytes make 64 hex digits, and 31
    // colons separate them.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("SHA-256 ([0-9A-F:]{95})")).match(made.Out);
    QVERIFY2(match.hasMatch(), qPrintable(made.Out));
    m_fingerprint = match.captured(1);
    QCOMPARE(m_server->Admin({"category", "add", "Africa"}).ExitCode, 0);
    QCOMPARE(m_server->Admin({"subcategory", "add", "Africa", "Chad"}).ExitCode, 0);
    QVERIFY(m_server->Start());
    m_trusting = std::make_unique<TlsTrust>(m_dir.filePath(QStringLiteral("trusting-pins.txt")));
    // Always says yes, so the first link through m_trusting pins the certificate and no later
    // member link is asked.
    m_trusting->Ask = [](const QString &) { return true; };
}

std::unique_ptr<TestClient> TestTls::NewClient(quint16 port, TlsTrust &trust, const QString &address)
{
    auto client = std::make_unique<TestClient>(port);
    client->Link.UseTls = true;
    client->Link.Trust = &trust;
    client->LocalAddress = address;
    return client;
}

Member TestTls::NewMember(const QString &base)
{
    Member member;
    const int n = ++m_round;
    member.Address = QStringLiteral("127.0.%1.%2").arg(n / 250).arg(n % 250 + 2);
    const QStringList names = m_server->ImportAccounts({base}, QString::number(n), kPassword);
    if (names.isEmpty())
        return member;
    member.Text = NewClient(m_server->TextPort(), *m_trusting, member.Address);
    // On a failed login Text is reset, which is how callers see that the member is unusable.
    if (!member.Text->LogInWithList(names.first(), kPassword))
        member.Text.reset();
    return member;
}

void TestTls::certMakeWritesAnOwnerOnlyKey()
{
    struct stat key{};
    const QByteArray path = QFile::encodeName(m_server->DataDir() + QStringLiteral("/tls/server.key"));
    QCOMPARE(::stat(path.constData(), &key), 0);
    // Masking with 0777 drops the file-type bits, so the check compares only the permissions: read
    // and write for the owner, nothing for anyone else.
    QCOMPARE(key.st_mode & 0777, mode_t(0600));
    QFile certificate(m_server->DataDir() + QStringLiteral("/tls/server.crt"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    const QSslCertificate parsed(certificate.readAll(), QSsl::Pem);
    QCOMPARE(TlsTrust::Fingerprint(parsed), m_fingerprint);
    QVERIFY(parsed.isSelfSigned());
    // Bad arguments write nothing and say why.
    const ServerProcess::Result bad = m_server->Admin({"cert", "make", "--days", "0"});
    QCOMPARE(bad.ExitCode, 1);
    QVERIFY(bad.Err.contains(QStringLiteral("--days")));
}

// A second `cert make` would lock out every member who trusted the first pair: it
// keeps the pair unless told to replace it.
void TestTls::certMakeKeepsAPairUnlessReplacing()
{
    // A separate, unstarted server with its own data directory, so making and replacing a pair
    // here leaves the shared server's certificate alone.
    ServerProcess fresh;
    const QRegularExpression printed(QStringLiteral("SHA-256 ([0-9A-F:]{95})"));
    const ServerProcess::Result first = fresh.Admin({"cert", "make", "--name", "chat.example.org"});
    QCOMPARE(first.ExitCode, 0);
    const QString fingerprint = printed.match(first.Out).captured(1);
    QVERIFY(!fingerprint.isEmpty());
    QFile certificate(fresh.DataDir() + QStringLiteral("/tls/server.crt"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    const QByteArray written = certificate.readAll();
    certificate.close();

    // The refusal must point to `cert replace`, and the certificate file must stay byte-for-byte
    // as the first run wrote it.
    const ServerProcess::Result again = fresh.Admin({"cert", "make", "--name", "chat.example.org"});
    QCOMPARE(again.ExitCode, 1);
    QVERIFY2(again.Err.contains(QStringLiteral("cert replace")), qPrintable(again.Err));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    QCOMPARE(certificate.readAll(), written);
    certificate.close();

    const ServerProcess::Result replaced = fresh.Admin({"cert", "replace", "--name", "chat.example.org"});
    QCOMPARE(replaced.ExitCode, 0);
    const QString newFingerprint = printed.match(replaced.Out).captured(1);
    QVERIFY(!newFingerprint.isEmpty());
    // A replaced pair must print a fingerprint different from the first one.
    QVERIFY(newFingerprint != fingerprint);
}

void TestTls::trustQuestion_data()
{
    // The row's answer decides whether the trust question is accepted or refused.
    QTest::addColumn<bool>("answer");
    QTest::newRow("accepted: pinned, asked no more") << true;
    QTest::newRow("refused: no login, nothing pinned") << false;
}

void TestTls::trustQuestion()
{
    QFETCH(bool, answer);
    // Each row uses its own pins file, so the accepted row's pin can't leak into the refused row.
    TlsTrust trust(m_dir.filePath(QStringLiteral("pins-%1.txt").arg(answer)));
    QStringList asked;
    QStringList refusals;
    // Records every question and gives the row's answer, so the test can count the questions and
    // read their text.
    trust.Ask = [&](const QString &question) {
        asked << question;
        return answer;
    };
    trust.OnRefused = [&](const QString &message) { refusals << message; };
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->TextPort());
    const QStringList names = m_server->ImportAccounts({"trust"}, QString::number(++m_round), kPassword);
    QCOMPARE(names.size(), 1);

    auto client = NewClient(m_server->TextPort(), trust);
    const std::optional<WireMessage> login = client->LogIn(names.first(), kPassword);
    // A single login must raise exactly one question, and that question must name both the
    // fingerprint and the host:port.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(m_fingerprint), qPrintable(asked.first()));
    QVERIFY(asked.first().contains(server));
    if (!answer) {
        QVERIFY(!login);
        QVERIFY(!client->Connected());
        QCOMPARE(refusals.size(), 1);
        // A refusal pins nothing, but the trust store keeps a refusal message for that server.
        QVERIFY(!trust.Pinned(server));
        QVERIFY(trust.Refusal(server).contains(QStringLiteral("not trusted")));
        // The link's own retry is refused as well, without a second question or box.
        auto retry = NewClient(m_server->TextPort(), trust);
        // Either step may fail, so the check holds whether the refusal ends the connect or the
        // handshake.
        QVERIFY(!retry->Connect(3000) || !retry->Handshake());
        QVERIFY(!retry->Connected());
        // Both counters staying at 1 shows the retry was turned away from the stored refusal, with
        // no new question and no new notice.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(refusals.size(), 1);
        return;
    }
    QVERIFY(trust.Refusal(server).isEmpty());
    QVERIFY(login && login->Field(1) == u"OK");
    // The pin is the very fingerprint that `cert make` printed.
    QCOMPARE(trust.Pinned(server), std::optional<QString>(m_fingerprint));

    // A new connection, even by another instance reading the same file, is not asked.
    TlsTrust again(trust.FileName());
    // This instance would refuse if asked. The handshake succeeding with the count still at 1
    // shows the pin was read from the shared file.
    again.Ask = [&](const QString &question) {
        asked << question;
        return false;
    };
    auto second = NewClient(m_server->TextPort(), again);
    QVERIFY(second->Connect());
    QVERIFY(second->Handshake());
    QCOMPARE(asked.size(), 1);
    QVERIFY(refusals.isEmpty());
}

void TestTls::changedCertificateIsRefused()
{
    TlsTrust trust(m_dir.filePath(QStringLiteral("pins-changed.txt")));
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server->TextPort());
    // Builds a fingerprint that is well-formed but wrong by swapping its first two characters,
    // choosing a replacement that always differs from the original. For example, "AB:…" becomes
    // "CD:…", and anything else becomes "AB:…".
    const QString other = (m_fingerprint.startsWith(u"AB") ? QStringLiteral("CD") : QStringLiteral("AB")) + m_fingerprint.mid(2);
    QVERIFY(trust.Pin(server, other));
    int asked = 0;
    QStringList refusals;
    trust.Ask = [&](const QString &) {
        ++asked;
        return true;
    };
    trust.OnRefused = [&](const QString &message) { refusals << message; };

    auto client = NewClient(m_server->TextPort(), trust);
    QVERIFY(!client->Connect(3000) || !client->Handshake());
    QVERIFY(!client->Connected());
    // A pinned fingerprint that doesn't match is refused outright, without asking.
    QCOMPARE(asked, 0);
    QCOMPARE(refusals.size(), 1);
    QVERIFY(refusals.first().contains(QStringLiteral("has changed")));
    // The refusal quotes the fingerprint the server now presents.
    QVERIFY(refusals.first().contains(m_fingerprint));
    // The old pin stays: the user decides, not the link.
    QCOMPARE(trust.Pinned(server), std::optional<QString>(other));
    QVERIFY(trust.Refusal(server).contains(QStringLiteral("has changed")));

    // The link's retries are refused without another box; once the user has removed the
    // old pin, the new certificate is put to the question.
    auto retry = NewClient(m_server->TextPort(), trust);
    QVERIFY(!retry->Connect(3000) || !retry->Handshake());
    QCOMPARE(refusals.size(), 1);
    // Deleting the pins file is how the old pin is removed here. The next link gets the question
    // (answered yes), pins the real fingerprint and clears the stored refusal.
    QVERIFY(QFile::remove(trust.FileName()));
    auto afterRemoval = NewClient(m_server->TextPort(), trust);
    QVERIFY(afterRemoval->Connect());
    QVERIFY(afterRemoval->Handshake());
    QCOMPARE(asked, 1);
    QCOMPARE(trust.Pinned(server), std::optional<QString>(m_fingerprint));
    QVERIFY(trust.Refusal(server).isEmpty());
}

void TestTls::loginMessageAndVoiceOverTls()
{
    Member alice = NewMember("alice");
    Member bob = NewMember("bob");
    QVERIFY(alice.Text && bob.Text);

    // Only checks that the text arrives somewhere among the fields of bob's PrivMsg.
    alice.Text->Send(u"PrivMsg", {bob.Name(), alice.Name(), "over TLS", "msg7"});
    const std::optional<WireMessage> arrived = bob.Text->Next(u"PrivMsg");
    QVERIFY(arrived);
    QVERIFY(std::find(arrived->Fields.begin(), arrived->Fields.end(), QStringLiteral("over TLS")) !=
            arrived->Fields.end());

    // A fresh room name each run, made from the shared counter.
    const QString room = QStringLiteral("Tls room %1").arg(++m_round);
    QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Chad"}).ExitCode, 0);
    // The room was added through Admin, so each poll resends the join until an RJoinRoom reply
    // comes back.
    for (Member *member : {&alice, &bob}) {
        TestClient &client = *member->Text;
        QVERIFY(QTest::qWaitFor([&] {
            client.Send(u"JoinRoom", {client.View.OwnName, QStringLiteral("Chad"), room, QString(),
                                      QStringLiteral("0"), QString()});
            return client.Sync() && !client.TakeAll(u"RJoinRoom").isEmpty();
        }));
    }
    // The real media link, on the voice port, pinned under the text link's name.
    auto voice = [&](const Member &member, QList<QByteArray> &received) {
        auto link = std::make_unique<TBBClient>();
        link->UseTls = true;
        link->Trust = m_trusting.get();
        link->TrustName = QStringLiteral("127.0.0.1:%1").arg(m_server->TextPort());
        link->OnRead = [&received](const QByteArray &blob) { received << blob; };
        link->SetPort(m_server->VoicePort());
        // Binding to the member's own address lets the server's log name bob's voice peer by his
        // address and port.
        link->Socket->bind(QHostAddress(member.Address));
        link->Socket->connectToHost(QStringLiteral("127.0.0.1"), m_server->VoicePort());
        return link;
    };
    QList<QByteArray> aliceHeard, bobHeard;
    auto aliceVoice = voice(alice, aliceHeard);
    auto bobVoice = voice(bob, bobHeard);
    // Both voice links must finish their TLS setup before any blob is sent.
    QVERIFY(QTest::qWaitFor([&] { return aliceVoice->Active() && bobVoice->Active(); }));
    aliceVoice->SendBlob(BuildWireMessage(u"SetRoom", {room}));
    bobVoice->SendBlob(BuildWireMessage(u"SetRoom", {room}));
    alice.Text->Send(u"SetMic", {alice.Name(), room, "Chad"});
    QVERIFY(alice.Text->Next(u"SetMic"));
    // Waits until the server has bound bob's voice peer, so alice's blob isn't sent before bob can
    // receive it.
    QVERIFY(m_server->WaitForLog(QStringLiteral("peer=%1:%2 bound").arg(bob.Address).arg(bobVoice->Socket->localPort())));
    aliceVoice->SendBlob("voice over TLS");
    QVERIFY(QTest::qWaitFor([&] { return bobHeard.contains("voice over TLS"); }));
    // The speaker doesn't get her own voice back.
    QVERIFY(aliceHeard.isEmpty());
}

void TestTls::authoritySignedCertificatePassesWithVerification()
{
    // An authority of the test's own, and a server certificate it signs for 127.0.0.1.
    ServerProcess server;
    const QString dir = server.DataDir();
    // Runs the openssl command line in the server's data directory, allowing 60 seconds per
    // command, and succeeds only on exit code 0.
    auto openssl = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                     "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Test Authority"}));
    QVERIFY(openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                     "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}));
    QFile extensions(dir + QStringLiteral("/ext.cnf"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.crt", "-days", "2", "-extfile", "ext.cnf"}));
    server.SetSetting(QStringLiteral("tls/enabled"), QStringLiteral("true"));
    server.SetSetting(QStringLiteral("tls/certificate"), QStringLiteral("server.crt"));
    server.SetSetting(QStringLiteral("tls/key"), dir + QStringLiteral("/server.key"));
    QVERIFY(server.Start());
    QVERIFY(server.AddAccount(QStringLiteral("carol"), QString::fromLatin1(kPassword)));

    TlsTrust trust(m_dir.filePath(QStringLiteral("pins-authority.txt")));
    int asked = 0;
    trust.Ask = [&](const QString &) {
        ++asked;
        return false;
    };
    auto client = NewClient(server.TextPort(), trust);
    // Treats the TLS link's socket as a QSslSocket so the test's authority can be added to that
    // one socket's trusted set.
    auto *socket = static_cast<QSslSocket *>(client->Link.Socket);
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.addCaCertificates(dir + QStringLiteral("/ca.crt"));
    socket->setSslConfiguration(configuration);
    const std::optional<WireMessage> login = client->LogIn(QStringLiteral("carol"), QString::fromLatin1(kPassword));
    QVERIFY(login && login->Field(1) == u"OK");
    // A chain that verifies needs no question and pins nothing.
    QCOMPARE(asked, 0);
    QVERIFY(!trust.Pinned(QStringLiteral("127.0.0.1:%1").arg(server.TextPort())));

    // Without the authority, the same certificate is a question (refused here).
    auto stranger = NewClient(server.TextPort(), trust);
    // The same certificate without the authority raises the question, and the refusing Ask makes
    // Connect fail.
    QVERIFY(!stranger->Connect(3000));
    QCOMPARE(asked, 1);
}

void TestTls::plainClientIsRefusedCleanly()
{
    // A client without TLS that sends its handshake in the clear.
    TestClient plain(m_server->TextPort());
    QVERIFY(plain.Connect());
    plain.Send(u"CLIENT_SHAKE_HAND", {QString::fromLatin1(TestClient::kClientHandshake)});
    QVERIFY(plain.WaitDisconnected());
    // The server must drop the connection and log the failed TLS handshake.
    QVERIFY(m_server->WaitForLog(QStringLiteral("TLS handshake failed")));
    // The server goes on serving TLS clients.
    Member after = NewMember("after");
    QVERIFY(after.Text);
}

// Without a GUI, since none of these tests shows a window.
QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
