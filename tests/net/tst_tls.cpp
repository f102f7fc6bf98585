// TLS connections of the client socket against loopback TLS peers with certificates made at
// test time: trust through a CA file and through the user's answer, the reasons a certificate is
// not trusted, client certificates, versions, every way a session ends, and peers that do not
// speak TLS.
#include "net/clientsocket.h"
#include "net/wsaerrors.h"
#include "tests/support/loopback.h"
#include "tests/support/tlspeer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/ssl.h>

using net::platform;
using net::TlsSession;

namespace {

// Yields the 256 byte values 0 to 255 in order. Sending it shows that no value, zero included, is
// altered or treated as an end.
QByteArray everyByte()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

// A component with every event recorded as a line; received plaintext kept.
struct Client {
    // The component under test. All of its handlers are set in the constructor.
    TClientSocket cs;
    // The name of each event in delivery order. Tests compare the whole list against exact
    // sequences such as kConnected.
    QStringList lines;
    QByteArray got;
    QStringList arrivals; // one entry per read event
    // The answer to the trust question, and what the question showed.
    std::function<bool(const TlsSession &)> trust = [](const TlsSession &) { return false; };
    // Counts calls to OnTlsTrust: 0 when the CA file vouches for the peer, 1 when the user is
    // asked.
    int asked = 0;
    // Each notice overwrites these, so they hold the values from the last connection attempt.
    QString verifyError, agreed, failure, fingerprint;

    explicit Client(const net::TlsOptions &options = {})
    {
        // The options are set before any open, so every connection this client makes uses them.
        cs.SetTlsOptions(options);
        // Builds a handler that appends a fixed event name. The names are string literals, so the
        // captured pointers stay valid.
        const auto rec = [this](const char *name) {
            return [this, name](TCustomSocket *, TCustomWinSocket *) { lines << QString::fromLatin1(name); };
        };
        cs.OnLookup = rec("Lookup");
        cs.OnConnecting = rec("Connecting");
        cs.OnConnect = rec("Connect");
        cs.OnDisconnect = rec("Disconnect");
        cs.OnWrite = rec("Write");
        // Each read drains the socket's plaintext with ReceiveString. got therefore holds the
        // whole stream, and arrivals shows how it was split.
        cs.OnRead = [this](TCustomSocket *, TCustomWinSocket *s) {
            const QByteArray d = s->ReceiveString();
            got += d;
            arrivals << QString::number(d.size());
            lines << QStringLiteral("Read");
        };
        // The code arrives by reference; it is recorded as an int first and then overwritten with
        // 0.
        cs.OnError = [this](TCustomSocket *, TCustomWinSocket *, TErrorEvent kind, int &code) {
            lines << QStringLiteral("Error %1 %2").arg(int(kind)).arg(code);
            code = 0;
        };
        // On Agreed, the version and cipher text and the peer certificate's fingerprint are kept;
        // on Failed, the error text is kept for the tests to compare.
        cs.OnTls = [this](TCustomSocket *, TlsNotice n, const TlsSession &s) {
            switch (n) {
            case TlsNotice::Handshake: lines << QStringLiteral("Handshake"); break;
            case TlsNotice::Agreed:
                lines << QStringLiteral("Agreed");
                agreed = s.agreed();
                fingerprint = s.peerCertificate().fingerprint();
                break;
            case TlsNotice::Failed:
                lines << QStringLiteral("Failed");
                failure = s.error();
                break;
            }
        };
        // The return value of trust is the user's answer. verifyError is the reason the question
        // showed.
        cs.OnTlsTrust = [this](TCustomSocket *, const TlsSession &s) {
            ++asked;
            verifyError = s.verifyError();
            lines << QStringLiteral("Trust?");
            return trust(s);
        };
    }
    void open(const QByteArray &host, quint16 port)
    {
        cs.SetHost(host);
        cs.SetPort(port);
        cs.SetActive(true);
    }
    // Runs the event loop until the line appears or timeout milliseconds pass. On failure it logs
    // every line seen, so a failing test shows how far the connection got.
    bool waitFor(const QString &line, int timeout = 5000)
    {
        const bool seen = spinUntil([&] { return lines.contains(line); }, timeout);
        if (!seen)
            qWarning("waited for \"%s\", saw: %s", qPrintable(line), qPrintable(lines.join(QStringLiteral(" | "))));
        return seen;
    }
};

// The sequence of a trusted TLS connect: Handshake comes before Connect, and Connect, Agreed and
// Write come only once the handshake is done.
const QStringList kConnected{"Lookup", "Connecting", "Handshake", "Connect", "Agreed", "Write"};

} // namespace

// pki is created once in initTestCase inside dir and shared by every test. dir is declared first,
// so it outlives pki.
class TestTls : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<tlstest::Pki> pki;

    // The fields are the CA file, the client certificate and the client key, as the options at
    // clientCertificates show; only the CA file is set here.
    net::TlsOptions trustingCa() const { return {pki->caCert, {}, {}}; }
    // The fields are the certificate, the key, a CA for client certificates (empty for none), a
    // maximum version (0 for no cap), a flag that is false only for the server in endings that
    // closes without close_notify, and a greeting.
    tlstest::ServerOptions serverWith(const QString &cert, const QString &key) const { return {cert, key, {}, 0, true, {}}; }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        pki = std::make_unique<tlstest::Pki>(dir.path());
    }
    // Each test must close all of its sockets; a nonzero count means one was left open.
    void cleanup() { QCOMPARE(platform().openSocketCount(), 0); }

    void theHostTextNamesTls_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("plain") << QByteArray("broker.local") << false << QByteArray("broker.local");
        QTest::newRow("tls") << QByteArray("tls://broker.local") << true << QByteArray("broker.local");
        QTest::newRow("any case") << QByteArray("TlS://10.0.0.1") << true << QByteArray("10.0.0.1");
        QTest::newRow("IPv6") << QByteArray("tls://[::1]") << true << QByteArray("[::1]");
        QTest::newRow("scheme alone") << QByteArray("tls://") << false << QByteArray("tls://");
        QTest::newRow("another scheme") << QByteArray("ssl://host") << false << QByteArray("ssl://host");
    }
    void theHostTextNamesTls()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tls);
        QFETCH(QByteArray, host);
        const net::TlsTarget t = net::tlsTarget(text);
        QCOMPARE(t.tls, tls);
        QCOMPARE(t.host, host);
    }

    // Trusted through the CA file: no question, the agreed line, every byte value and a
    // megabyte both ways, close_notify at the end.
    void trustedThroughTheCaFile_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("maxVersion");
        QTest::addColumn<QString>("agreed");
        QTest::addColumn<QString>("serverName"); // sent for a name, not for an address
        // With maxVersion 0 the server is uncapped and TLS 1.3 is agreed. With TLS1_2_VERSION it
        // is capped, giving a TLS 1.2 ECDSA suite.
        QTest::newRow("name, TLS 1.3") << QByteArray("tls://localhost") << 0 << "TLS 1.3, TLS_AES_256_GCM_SHA384"
                                       << "localhost";
        QTest::newRow("address, TLS 1.2") << QByteArray("TLS://127.0.0.1") << int(TLS1_2_VERSION)
                                          << "TLS 1.2, TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384" << "";
    }
    void trustedThroughTheCaFile()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, maxVersion);
        QFETCH(QString, agreed);
        QFETCH(QString, serverName);
        tlstest::Server server({pki->serverCert, pki->serverKey, {}, maxVersion, true, {}});
        Client c(trustingCa());
        c.open(host, server.port());
        QVERIFY(c.waitFor("Write"));
        // No Trust? line appears, because the CA file vouches for the server's certificate.
        QCOMPARE(c.lines, kConnected);
        QCOMPARE(c.asked, 0);
        QCOMPARE(c.agreed, agreed);
        // 32*3-1 = 95 characters: 32 two-character groups joined by 31 separators.
        QCOMPARE(c.fingerprint.size(), 32 * 3 - 1);
        QVERIFY(server.waitForHandshake());
        QCOMPARE(server.serverName(), serverName);
        QVERIFY(c.cs.Active());
        // Host() returns the text as it was set, prefix included.
        QCOMPARE(c.cs.Host(), host);

        const QByteArray all = everyByte();
        // SendString returns the plaintext byte count, 256.
        QCOMPARE(c.cs.Socket()->SendString(all), 256);
        QVERIFY(server.waitForReceived(256));
        QCOMPARE(server.received(), all);
        server.send(all);
        QVERIFY(spinUntil([&] { return c.got.size() >= 256; }));
        QCOMPARE(c.got, all);

        // Each byte is (i*7 + i/256) & 0xFF, so 256-byte block k is block 0 shifted by k. A lost,
        // repeated or misplaced block therefore fails the comparison.
        QByteArray mib(1 << 20, '\0');
        for (int i = 0; i < mib.size(); ++i)
            mib[i] = char((i * 7 + i / 256) & 0xFF);
        // The return value is not checked; the server waits for every byte, so any part queued for
        // later must still arrive.
        c.cs.Socket()->SendString(mib);
        QVERIFY(server.waitForReceived(256 + mib.size()));
        QCOMPARE(server.received().mid(256), mib);
        c.got.clear();
        server.send(mib);
        QVERIFY(spinUntil([&] { return c.got.size() >= mib.size(); }, 20000));
        QCOMPARE(c.got, mib);

        // The Disconnect is checked at once, without a wait. The server must then see close_notify
        // before the TCP close.
        c.cs.SetActive(false);
        QCOMPARE(c.lines.last(), QStringLiteral("Disconnect"));
        QVERIFY(spinUntil([&] { return server.closeNotifyReceived() && server.tcpClosed(); }));
    }

    void anIPv6AddressOverTls()
    {
        // A port of 0 means the server could not listen on the IPv6 loopback.
        tlstest::Server server(serverWith(pki->serverCert, pki->serverKey), QHostAddress(QHostAddress::LocalHostIPv6));
        if (server.port() == 0)
            QSKIP("this machine cannot listen on ::1");
        Client c(trustingCa());
        c.open("tls://[::1]", server.port());
        QVERIFY(c.waitFor("Write"));
        QCOMPARE(c.asked, 0);
        c.cs.Socket()->SendString("six");
        QVERIFY(server.waitForReceived(3));
        c.cs.SetActive(false);
    }

    // The reasons the system gives for a certificate it does not vouch for; the answer decides.
    void untrustedCertificates_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("reason");
        QTest::newRow("self-signed") << "selfsigned" << QByteArray("tls://localhost") << "self-signed certificate";
        QTest::newRow("expired") << "expired" << QByteArray("tls://localhost") << "certificate has expired";
        QTest::newRow("wrong name") << "wrongname" << QByteArray("tls://localhost") << "hostname mismatch";
        // The same certificate as the wrong-name row; reached by address, it fails with the
        // address reason instead of the hostname one.
        QTest::newRow("wrong address") << "wrongname" << QByteArray("tls://127.0.0.1") << "IP address mismatch";
    }
    void untrustedCertificates()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, host);
        QFETCH(QString, reason);
        const QString cert = dir.filePath(which + ".pem"), key = dir.filePath(which + ".key");
        tlstest::Server server(serverWith(cert, key));
        {
            Client c(trustingCa());
            c.open(host, server.port());
            QVERIFY(c.waitFor("Disconnect"));
            QCOMPARE(c.asked, 1);
            QCOMPARE(c.verifyError, reason);
            // With the answer false, Failed carries the verify reason and there is no Connect.
            QCOMPARE(c.lines, (QStringList{"Lookup", "Connecting", "Handshake", "Trust?", "Failed", "Disconnect"}));
            QCOMPARE(c.failure, reason);
            QVERIFY(!c.cs.Active());
        }
        Client c(trustingCa());
        c.trust = [](const TlsSession &) { return true; };
        c.open(host, server.port());
        QVERIFY(c.waitFor("Write"));
        QCOMPARE(c.lines, (QStringList{"Lookup", "Connecting", "Handshake", "Trust?", "Connect", "Agreed", "Write"}));
        c.cs.Socket()->SendString("ok");
        QVERIFY(server.waitForReceived(2));
        c.cs.SetActive(false);
    }

    // While the user is asked, events go on and nothing more is sent: the handshake completes
    // only after the answer. A server that speaks first is heard after the connect event.
    void whileTheUserIsAsked()
    {
        tlstest::ServerOptions options = serverWith(pki->selfSignedCert, pki->selfSignedKey);
        options.greeting = "220 banner";
        tlstest::Server server(options);
        // This client has no CA file, so the self-signed certificate leads to the question.
        Client c;
        bool heldBack = false;
        // Returning false when the shown certificate is wrong fails the test through the lines
        // waited for below.
        c.trust = [&](const TlsSession &s) {
            // The question shows the certificate.
            const net::TlsCertificate cert = s.peerCertificate();
            if (cert.subject != QLatin1String("CN=localhost") || cert.issuer != cert.subject ||
                cert.notAfter.isEmpty() || cert.sha256.size() != 32)
                return false;
            QTest::qWait(100); // the box is open: the event loop runs
            // After 100 ms of the event loop running, the server has finished no handshake and no
            // event has been recorded after Trust?.
            heldBack = server.handshakeCount() == 0 && c.lines.last() == QLatin1String("Trust?");
            return true;
        };
        c.open("tls://localhost", server.port());
        // The greeting arrives only after Connect, even though the server sent it first.
        QVERIFY(c.waitFor("Read"));
        QVERIFY(heldBack);
        QCOMPARE(c.got, QByteArray("220 banner"));
        QCOMPARE(c.lines, (QStringList{"Lookup", "Connecting", "Handshake", "Trust?", "Connect", "Agreed", "Write", "Read"}));
        c.cs.SetActive(false);

        // The peer goes away while the box is open: the box's answer is of no more use.
        Client gone;
        gone.trust = [&](const TlsSession &) {
            // The wait's result is ignored; it only gives the server up to 100 ms. Then the peer
            // is reset, and the callback itself runs the loop until Disconnect is recorded, before
            // answering true.
            spinUntil([&] { return server.handshakeCount() == 1 && gone.lines.last() == QLatin1String("Trust?"); }, 100);
            server.reset();
            spinUntil([&] { return gone.lines.contains("Disconnect"); });
            return true;
        };
        gone.open("tls://localhost", server.port());
        QVERIFY(gone.waitFor("Disconnect"));
        QVERIFY(!gone.lines.contains("Connect"));
        QVERIFY(!gone.cs.Active());
    }

    void clientCertificates()
    {
        // The third field requires client certificates. The first client offers none and fails
        // with the TLS 1.3 alert.
        tlstest::Server server({pki->serverCert, pki->serverKey, pki->caCert, 0, true, {}});
        {
            Client c(trustingCa());
            c.open("tls://localhost", server.port());
            QVERIFY(c.waitFor("Disconnect"));
            QVERIFY(c.lines.contains("Failed"));
            QCOMPARE(c.failure, QStringLiteral("tlsv13 alert certificate required"));
        }
        Client c({pki->caCert, pki->clientCert, pki->clientKey});
        c.open("tls://localhost", server.port());
        QVERIFY(c.waitFor("Write"));
        c.cs.Socket()->SendString("with");
        QVERIFY(server.waitForReceived(4));
        c.cs.SetActive(false);
    }

    // Files that cannot be used fail the connect with the file's name and the reason.
    void unusableFiles()
    {
        // checkTlsOptions returns an empty text when the files are usable, otherwise "path:
        // reason".
        const QString missing = dir.filePath("missing.pem");
        const QString garbage = dir.filePath("garbage.pem");
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a certificate\n");
        f.close();
        // Named as the system writes them.
        const auto said = [](const QString &path) { return QDir::toNativeSeparators(path); };
        // The reason for a missing file is the system's text, so only the prefix is checked.
        QVERIFY(net::checkTlsOptions({missing, {}, {}}).startsWith(said(missing) + ": "));
        QCOMPARE(net::checkTlsOptions({garbage, {}, {}}), said(garbage) + ": no certificate found");
        // A client certificate paired with another key's file is reported against the key file.
        QCOMPARE(net::checkTlsOptions({{}, pki->clientCert, pki->serverKey}),
                 said(pki->serverKey) + ": key values mismatch");
        QCOMPARE(net::checkTlsOptions({{}, pki->clientCert, {}}), said(pki->clientCert) + ": a certificate without a key");
        QCOMPARE(net::checkTlsOptions({pki->caCert, pki->clientCert, pki->clientKey}), QString());

        tlstest::Server server(serverWith(pki->serverCert, pki->serverKey));
        // The unusable CA file fails the connection right after Handshake, with no Trust? and no
        // Connect.
        Client c({garbage, {}, {}});
        c.open("tls://localhost", server.port());
        QVERIFY(c.waitFor("Disconnect"));
        QCOMPARE(c.failure, said(garbage) + ": no certificate found");
        QCOMPARE(c.lines, (QStringList{"Lookup", "Connecting", "Handshake", "Failed", "Disconnect"}));
    }

    // Each way a session ends: close_notify from the peer, a TCP close without it, a reset.
    void endings()
    {
        // A peer that sends close_notify: its last data is delivered, followed by a Disconnect
        // with no Failed.
        tlstest::Server server(serverWith(pki->serverCert, pki->serverKey));
        Client c(trustingCa());
        c.open("tls://localhost", server.port());
        QVERIFY(c.waitFor("Write"));
        QVERIFY(server.waitForHandshake()); // the client's last flight read: no reset at the close
        server.send("last words");
        server.close();
        QVERIFY(c.waitFor("Disconnect"));
        QCOMPARE(c.got, QByteArray("last words"));
        QVERIFY(!c.lines.contains("Failed"));

        // This server closes without close_notify, so the session ends with Failed and then
        // Disconnect.
        tlstest::Server rude({pki->serverCert, pki->serverKey, {}, 0, false, {}});
        Client d(trustingCa());
        d.open("tls://localhost", rude.port());
        QVERIFY(d.waitFor("Write"));
        QVERIFY(rude.waitForHandshake());
        rude.close();
        QVERIFY(d.waitFor("Disconnect"));
        QCOMPARE(d.failure, QStringLiteral("unexpected eof while reading"));
        QCOMPARE(d.lines.mid(d.lines.size() - 2), (QStringList{"Failed", "Disconnect"}));

        // The remaining check runs only where resets are reported; the checks above have already
        // passed.
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        Client e(trustingCa());
        e.open("tls://localhost", server.port());
        QVERIFY(e.waitFor("Write"));
        server.reset();
        // The reset is reported through OnError as a disconnect error carrying the reset code.
        QVERIFY(e.waitFor(QStringLiteral("Error %1 %2").arg(eeDisconnect).arg(wsa::ECONNRESET_)));
        // Even after the error, SetActive(false) is still called, and Disconnect is the last
        // event.
        e.cs.SetActive(false);
        QCOMPARE(e.lines.last(), QStringLiteral("Disconnect"));
    }

    // Peers that do not speak TLS, or say nothing: no hang.
    void peersThatDoNotSpeakTls()
    {
        LoopbackServer plain;
        Client c(trustingCa());
        c.open("tls://127.0.0.1", plain.port());
        QVERIFY(plain.waitForClient());
        // Plain text in reply to the client hello fails the handshake, with no Trust?.
        plain.send("220 plain text here\r\n");
        QVERIFY(c.waitFor("Disconnect"));
        QCOMPARE(c.failure, QStringLiteral("wrong version number"));
        QCOMPARE(c.lines, (QStringList{"Lookup", "Connecting", "Handshake", "Failed", "Disconnect"}));

        // Accepts and says nothing: the handshake waits until the user ends it.
        Client d(trustingCa());
        d.open("tls://127.0.0.1", plain.port());
        QVERIFY(d.waitFor("Handshake"));
        // This is the server's second accepted connection, the first being c's.
        QVERIFY(plain.waitForClient(2));
        QVERIFY(plain.waitForReceived(5)); // the client hello
        // During the handshake, Handshaking() is true but Active() is not. SetActive(false) ends
        // the handshake and clears both.
        QVERIFY(d.cs.Socket()->Handshaking());
        QVERIFY(!d.cs.Active());
        d.cs.SetActive(false);
        QCOMPARE(d.lines.last(), QStringLiteral("Disconnect"));
        QVERIFY(!d.cs.Socket()->Handshaking());

        // An open during a handshake replaces it, as during a connect.
        Client e(trustingCa());
        e.open("tls://127.0.0.1", plain.port());
        QVERIFY(e.waitFor("Handshake"));
        e.open("tls://127.0.0.1", plain.port());
        // Only one socket is open: the second open closed the first connection's socket.
        QVERIFY(spinUntil([&] { return e.lines.count("Handshake") == 2; }));
        QCOMPARE(platform().openSocketCount(), 1);
        e.cs.SetActive(false);

        // A reset during the handshake keeps its code.
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        Client f(trustingCa());
        f.open("tls://127.0.0.1", plain.port());
        QVERIFY(f.waitFor("Handshake"));
        // Clients are counted from 0, so index 4 is the fifth connection, the one f opened.
        QVERIFY(plain.waitForClient(5));
        plain.resetClient(4);
        QVERIFY(f.waitFor(QStringLiteral("Error %1 %2").arg(eeDisconnect).arg(wsa::ECONNRESET_)));
        f.cs.SetActive(false);
        QCOMPARE(f.lines.last(), QStringLiteral("Disconnect"));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
