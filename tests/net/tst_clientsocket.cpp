/*
 * Exercises TClientSocket, an event-driven client socket component, against local loopback servers
 * and a platform layer that can be told to fail a chosen call. Each test attaches a Trace that
 * turns the component's events into text lines. It then drives the component through SetHost,
 * SetAddress, SetPort and SetActive, and compares the recorded sequence, the Active state and the
 * platform's open socket count. Errors reach a test in one of two ways. OnError runs first, and
 * Trace clears the code there by default; if the code is left, the error comes back as a thrown
 * exception or as a message caught by Boxes from the guard handler. Tests wait on the event loop
 * with spinUntil or qWaitFor, and cleanup drops any armed platform failure after each test.
 */
#include "core/guard.h"
#include "tests/support/checks.h"
#include "tests/support/loopback.h"
#include "tests/support/testsystem.h"
#include "net/clientsocket.h"
#include "net/wsaerrors.h"

#include <QDir>
#include <QNetworkInterface>
#include <QTest>
#include <QtEndian>

using net::platform;

namespace {

// Records every event of a component as "Event active" lines, and errors as
// "Error kind code"; the error handler clears the code unless told to leave it.
struct Trace {
    // Lines are appended in the order events arrive. Most tests compare the whole list, so an
    // extra or missing event fails them.
    QStringList lines;
    // When true, the handler zeroes the code. The tests show that a zeroed code stops the
    // component from turning the error into an exception or an exception-box message.
    bool clearCode = true;
    std::function<void(int code)> onError; // runs inside OnError, before the code is cleared

    // Overwrites all seven handlers of cs. A test that sets OnRead or OnConnect itself must do so
    // after attach, as everyByteValueBothWays does. Both this and cs are captured by reference, so
    // they must outlive any event the component still delivers.
    void attach(TClientSocket &cs)
    {
        // Builds one recording handler per event name. The name is a string literal, so the
        // captured pointer stays valid.
        auto rec = [this, &cs](const char *name) {
            return [this, &cs, name](TCustomSocket *, TCustomWinSocket *) {
                // Active is read at the moment of the event. This is how the tests see that Lookup
                // and Connecting still report inactive while Connect already reports active.
                lines << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(cs.Active() ? "active" : "inactive");
            };
        };
        cs.OnLookup = rec("Lookup");
        cs.OnConnecting = rec("Connecting");
        cs.OnConnect = rec("Connect");
        cs.OnDisconnect = rec("Disconnect");
        cs.OnWrite = rec("Write");
        cs.OnRead = rec("Read");
        // The code is taken by reference, and the value left in it when the handler returns
        // decides what the component does next.
        cs.OnError = [this](TCustomSocket *, TCustomWinSocket *, TErrorEvent kind, int &code) {
            lines << QStringLiteral("Error %1 %2").arg(int(kind)).arg(code);
            // onError runs with the code still set, so it can act on the component, for example
            // close it, before the code is cleared.
            if (onError)
                onError(code);
            if (clearCode)
                code = 0;
        };
    }
    // Returns true as soon as the exact line appears anywhere in lines. On timeout it logs every
    // line seen so far, which makes the failing assertion readable.
    bool waitFor(const QString &line)
    {
        const bool seen = spinUntil([&] { return lines.contains(line); });
        if (!seen)
            qWarning("waited for \"%s\", saw: %s", qPrintable(line), qPrintable(lines.join(QStringLiteral(" | "))));
        return seen;
    }
};

// Collects what reaches the application's exception handler.
struct Boxes {
    QStringList messages;
    // Kept so the destructor can put back whatever handler was installed before.
    guard::Handler previous;
    Boxes()
    {
        // Messages are appended in the order the guard handler receives them.
        previous = guard::setHandler([this](const std::exception &e) { messages << QString::fromUtf8(e.what()); });
    }
    // Restores the earlier handler so that nothing reaches this object after it is gone.
    ~Boxes() { guard::setHandler(previous); }
};

// Returns the what() text of a std::exception thrown by fn, or an empty string if fn returns
// normally. An empty result therefore also covers a thrown exception with an empty message.
QString exceptionText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Filled first with the error kind and then with the code, giving the same text as Trace's OnError
// line.
const QString E = QStringLiteral("Error %1 %2");

const QHostAddress kLoopback6(QHostAddress::LocalHostIPv6);

// A link-local address of one of this machine's interfaces, with that interface's name as its
// zone; null when there is none.
QHostAddress linkLocalAddress()
{
    // Scans interfaces and their entries in the order Qt lists them, and returns the first
    // link-local IPv6 address it finds.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv6Protocol && a.isLinkLocal()) {
                // The interface name becomes the zone, so the address can be listened on and used
                // to build host texts with a zone.
                a.setScopeId(i.name());
                return a;
            }
        }
    }
    return {};
}

QByteArray everyByte()
{
    QByteArray all;
    // Values 0 to 255 in order, zero included, so a send that stopped at a NUL or changed high
    // bytes would show.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

// Every byte value sent and received over a connected component whose reads collect into got.
void exchangeEveryByte(TClientSocket &cs, LoopbackServer &server, const QByteArray &got)
{
    // got belongs to the caller and is filled by its OnRead; this function only reads it.
    const QByteArray all = everyByte();
    // On a fresh connection the platform is expected to take all 256 bytes in one send.
    QCOMPARE(cs.Socket()->SendString(all), 256);
    QVERIFY(server.waitForReceived(256));
    QCOMPARE(server.received(), all);
    server.send(all);
    // The bytes may arrive over several OnRead calls. The wait ends once at least 256 bytes have
    // collected, and the compare then rejects any extra bytes.
    QVERIFY(QTest::qWaitFor([&] { return got.size() >= 256; }, 5000));
    QCOMPARE(got, all);
}

// Handles everything already posted.
void flushEvents()
{
    // Three rounds, so that events posted while earlier ones are being handled also run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestClientSocket : public QObject {
    Q_OBJECT

    void connectTo(TClientSocket &cs, Trace &t, LoopbackServer &server)
    {
        // Connects to server and returns once the component has reported Write and the server has
        // accepted the client.
        cs.SetHost("127.0.0.1");
        cs.SetPort(server.port());
        cs.SetActive(true);
        // "Write active" is the last event of a successful connect, so waiting for it also covers
        // Connect.
        QVERIFY(t.waitFor("Write active"));
        QVERIFY(server.waitForClient());
    }

private slots:
    // Drops any failure armed with failNext that a test did not use up, so it cannot strike the
    // next test.
    void cleanup() { platform().clearFaults(); }

    void successfulConnectionOrder()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("127.0.0.1");
        cs.SetPort(server.port());
        cs.SetActive(true);
        // The write returns before the lookup: a dotted host still goes through it.
        QCOMPARE(t.lines, QStringList{"Lookup inactive"});
        // Active turns true only with Connect.
        QVERIFY(!cs.Active());
        QVERIFY(t.waitFor("Write active"));
        // The full event order of a successful non-blocking connect.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", "Connect active", "Write active"}));
        QVERIFY(cs.Active());

        cs.SetActive(true); // already active: nothing
        // Closing reports Disconnect before SetActive(false) returns, and the component is already
        // inactive when it does.
        cs.SetActive(false);
        QCOMPARE(t.lines.last(), QStringLiteral("Disconnect inactive"));
        QVERIFY(!cs.Active());
        QVERIFY(server.waitForClientClosed());
    }

    void refusedThenAFreshAttempt()
    {
        const quint16 port = closedPort();
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("127.0.0.1");
        cs.SetPort(port);
        cs.SetActive(true);
        // The test waits on the named constant and then compares against the literal 10061, so the
        // two must agree.
        QVERIFY(t.waitFor(E.arg(eeConnect).arg(wsa::ECONNREFUSED_)));
        flushEvents(); // a stray event already posted would be handled here
        // With the code cleared, a refused connect ends on the error line with no Disconnect after
        // it, unlike a failed lookup.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", E.arg(eeConnect).arg(10061)}));
        QVERIFY(!cs.Active());

        LoopbackServer server;
        t.lines.clear();
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Connect active"));
        QCOMPARE(t.lines.first(), QStringLiteral("Lookup inactive"));
        // Only the socket of the new attempt is counted.
        QCOMPARE(platform().openSocketCount(), 1); // the failed socket was released
    }

    void refusedWithTheCodeLeftRaisesAsynchronousError()
    {
        Boxes boxes;
        TClientSocket cs;
        Trace t;
        // The uncleared code is raised from event handling, not from a call the test made. It
        // therefore reaches the exception box as text carrying the code.
        t.clearCode = false;
        t.attach(cs);
        cs.SetHost("127.0.0.1");
        cs.SetPort(closedPort());
        cs.SetActive(true);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.messages.isEmpty(); }, 5000));
        QCOMPARE(boxes.messages, QStringList{"Asynchronous socket error 10061"});
    }

    void unknownHost()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        // A name under a reserved top-level domain that never resolves.
        cs.SetHost("no-such-host.invalid");
        cs.SetPort(80);
        cs.SetActive(true);
        QVERIFY(t.waitFor("Disconnect inactive"));
        // A failed lookup, even with its code cleared, is followed by Disconnect.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", E.arg(eeLookup).arg(wsa::HOST_NOT_FOUND_), "Disconnect inactive"}));
        // No socket is left open after a failed lookup.
        QCOMPARE(platform().openSocketCount(), 0);

        // Left uncleared, the lookup failure becomes the "ASync Lookup" exception.
        Boxes boxes;
        t.clearCode = false;
        // The same component is reused; the earlier failure left it able to open again.
        cs.SetActive(true);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.messages.isEmpty(); }, 5000));
        QCOMPARE(boxes.messages.first(),
                 QStringLiteral("Windows socket error: No such host is known (11001), on API 'ASync Lookup'"));
    }

    void neitherHostNorAddress()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetActive(true); // cleared by the handler: no exception
        // With neither host nor address set, the lookup error and Disconnect are both reported
        // inside SetActive, before it returns.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", E.arg(eeLookup).arg(1110), "Disconnect inactive"}));

        t.lines.clear();
        t.clearCode = false;
        // Here the error arises inside the test's own call, so the uncleared code is thrown from
        // SetActive instead of going to the exception box.
        QCOMPARE(exceptionText([&] { cs.SetActive(true); }), QStringLiteral("No address specified"));
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", E.arg(eeLookup).arg(1110), "Disconnect inactive"}));
        QCOMPARE(platform().openSocketCount(), 0);
    }

    void peerClosesAndPeerResets()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        server.closeClient();
        // An orderly close by the peer gives Disconnect with no error line.
        QVERIFY(t.waitFor("Disconnect inactive"));
        QVERIFY(!t.lines.join(',').contains("Error"));

        t.lines.clear();
        cs.SetActive(true);
        QVERIFY(t.waitFor("Write active"));
        // The same server now waits for its second accepted client.
        QVERIFY(server.waitForClient(2));
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server.resetClient(1);
        QVERIFY(t.waitFor(E.arg(eeDisconnect).arg(wsa::ECONNRESET_)));
        flushEvents();
        // The error is the last line, so no Disconnect followed it.
        QCOMPARE(t.lines.last(), E.arg(eeDisconnect).arg(10054));
        // The handler cleared the code and did nothing else: the socket stays open.
        QVERIFY(cs.Active());
        QVERIFY(cs.Socket()->Connected());
        cs.SetActive(false);
        QCOMPARE(t.lines.last(), QStringLiteral("Disconnect inactive"));
    }

    void everyByteValueBothWays()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        QByteArray got;
        // This replaces Trace's Read handler, so no "Read" lines are recorded here.
        cs.OnRead = [&](TCustomSocket *, TCustomWinSocket *s) { got += s->ReceiveString(); };
        connectTo(cs, t, server);
        exchangeEveryByte(cs, server, got);
        // Stops the test if a check inside the helper failed.
        RETURN_IF_FAILED();
        // An empty send takes nothing and returns 0.
        QCOMPARE(cs.Socket()->SendString(QByteArray()), 0);
    }

    void receiveReadsWhatIsWaiting()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        // With nothing waiting, the call returns an empty array and does not block.
        QCOMPARE(cs.Socket()->ReceiveString(), QByteArray()); // nothing waiting
        QCOMPARE(cs.Socket()->ReceiveBytes(nullptr, -1), 0);
        server.send("abc");
        QVERIFY(t.waitFor("Read active"));
        QCOMPARE(cs.Socket()->ReceiveBytes(nullptr, -1), 3);
        char buf[8];
        // The buffer is larger than the data, so the result is the 3 bytes actually read.
        QCOMPARE(cs.Socket()->ReceiveBytes(buf, 8), 3);
        QCOMPARE(QByteArray(buf, 3), QByteArray("abc"));
    }

    // A peer that stops reading: the platform takes part, then nothing; every byte still reaches
    // the peer, in the order sent, once it reads again. Results are what the platform took now.
    void sendIntoAFullBufferLosesNothing()
    {
        LoopbackServer server;
        // The server stops reading so the platform's buffers fill up.
        server.setReading(false);
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();

        QByteArray expected;
        int last = 0;
        int i = 0;
        // Each chunk is 1 << 20 = 1048576 bytes of one letter, cycling a to z, so a reordering
        // shows. At most 256 chunks are tried.
        for (; i < 256 && last != -1; ++i) { // until the platform has no room at all
            const QByteArray chunk(1 << 20, char('a' + i % 26));
            // The result counts only what the platform took at once, or -1 when it took nothing.
            // The rest is queued by the component, so expected always grows by the whole chunk.
            last = cs.Socket()->SendString(chunk);
            QVERIFY(last == -1 || (last >= 0 && last <= chunk.size()));
            expected += chunk;
        }
        QVERIFY2(last == -1, "the buffers never filled");
        // Once the platform refused, bytes remain in the component's queue.
        QVERIFY(cs.Socket()->QueuedBytes() > 0);
        // An empty send still returns 0 while bytes are queued.
        QCOMPARE(cs.Socket()->SendString(QByteArray()), 0);
        for (const char c : {'1', '2', '3'}) { // later sends wait behind what is queued
            // With bytes queued, each new send returns -1 and is queued whole behind them.
            QCOMPARE(cs.Socket()->SendString(QByteArray(1000, c)), -1);
            expected += QByteArray(1000, c);
        }
        QVERIFY(t.lines.isEmpty()); // no OnError, no event
        server.setReading(true);
        QVERIFY(server.waitForReceived(expected.size()));
        // Write is reported again once the queued bytes have gone out.
        QVERIFY(t.waitFor("Write active"));
        QCOMPARE(server.received().size(), expected.size());
        // QVERIFY rather than QCOMPARE, so a mismatch does not print hundreds of megabytes.
        QVERIFY(server.received() == expected);
        QCOMPARE(cs.Socket()->QueuedBytes(), 0);
    }

    // Past the bound a send is refused whole; closing the connection drops what waits.
    void theQueueIsBoundedAndGoesWithTheConnection()
    {
        LoopbackServer server;
        server.setReading(false);
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();
        // Chunks of 8 << 20 = 8388608 bytes.
        const QByteArray chunk(8 << 20, 'q');
        // Sends go on while one more chunk would keep the queue within kMaxQueued. The platform
        // may take part of the first sends, so the queue can end well below the bound.
        while (cs.Socket()->QueuedBytes() + chunk.size() <= TCustomWinSocket::kMaxQueued)
            cs.Socket()->SendString(chunk);
        const qint64 waiting = cs.Socket()->QueuedBytes();
        // The next chunk would pass the bound, so the send throws with the chunk size, the bytes
        // waiting and the bound in its message.
        QCOMPARE(exceptionText([&] { cs.Socket()->SendString(chunk); }),
                 QStringLiteral("Can't send %1 bytes: %2 bytes are still waiting to be sent, and at most %3 may wait")
                     .arg(chunk.size())
                     .arg(waiting)
                     .arg(TCustomWinSocket::kMaxQueued));
        QCOMPARE(cs.Socket()->QueuedBytes(), waiting); // nothing of it was taken
        QVERIFY(cs.Active());
        cs.Socket()->SendString("tail"); // a small one still fits
        cs.SetActive(false);
        // Closing empties the queue and reports only Disconnect, with no error for the dropped
        // bytes.
        QCOMPARE(cs.Socket()->QueuedBytes(), 0);
        QCOMPARE(t.lines, QStringList{"Disconnect inactive"});
    }

    // On Linux the reset's own error is taken by the readiness check, and the next send meets a
    // broken pipe: it is the reset by the peer, not a local abort.
    void aSendAfterAResetReportsTheReset()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server.resetClient();
        // The reset is reported as a disconnect-kind error; with the code cleared, the component
        // stays active.
        QVERIFY(t.waitFor(E.arg(eeDisconnect).arg(10054)));
        QVERIFY(cs.Active());
        t.lines.clear();
        // The send fails. Its error is reported with the send kind, and the connection is then
        // closed with Disconnect.
        QCOMPARE(cs.Socket()->SendString("x"), -1);
        QCOMPARE(t.lines, (QStringList{E.arg(eeSend).arg(10054), "Disconnect inactive"}));
    }

    void failedSendUnderAHandlerThatClosesOn10053()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        // Closes the component from inside OnError when the code is 10053, before Trace clears it.
        t.onError = [&](int code) {
            if (code == wsa::ECONNABORTED_)
                cs.SetActive(false);
        };
        connectTo(cs, t, server);
        t.lines.clear();
        // Makes the next send call to the platform fail with this code.
        platform().failNext(net::Call::Send, wsa::ECONNABORTED_);
        int result = 0;
        // No exception escapes: the handler closed the component and the code was cleared. The
        // send still reports -1.
        QCOMPARE(exceptionText([&] { result = cs.Socket()->SendString("x"); }), QString());
        QCOMPARE(result, -1);
        // The only Disconnect comes from the SetActive(false) inside the handler.
        QCOMPARE(t.lines, (QStringList{E.arg(eeSend).arg(10053), "Disconnect inactive"}));
        QVERIFY(!cs.Active());
    }

    void failedSendWithoutAHandler()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();
        // With no OnError the code stays set. The send closes the connection, recording
        // Disconnect, and then throws an error naming the send API.
        cs.OnError = nullptr;
        platform().failNext(net::Call::Send, wsa::ECONNRESET_);
        QCOMPARE(exceptionText([&] { cs.Socket()->SendString("x"); }),
                 QStringLiteral("Windows socket error: The connection was reset by the peer (10054), on API 'send'"));
        QCOMPARE(t.lines, QStringList{"Disconnect inactive"});
    }

    void failedReceive()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();
        // Makes the next receive call fail with this code.
        platform().failNext(net::Call::Recv, wsa::ECONNRESET_);
        server.send("abc");
        // "unset" shows whether OnRead ran; it ends empty because ReceiveString returns empty when
        // the receive fails.
        QByteArray got = "unset";
        cs.OnRead = [&](TCustomSocket *, TCustomWinSocket *s) { got = s->ReceiveString(); };
        QVERIFY(t.waitFor("Disconnect inactive"));
        QCOMPARE(got, QByteArray());
        QCOMPARE(t.lines, (QStringList{E.arg(eeReceive).arg(10054), "Disconnect inactive"}));
    }

    void sendWhileNotConnected()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        // While unconnected, a send returns 0 and a receive returns empty, and neither raises an
        // error.
        QCOMPARE(cs.Socket()->SendString("abc"), 0);
        QCOMPARE(cs.Socket()->ReceiveString(), QByteArray());
        cs.SetHost("127.0.0.1");
        cs.SetPort(closedPort());
        cs.SetActive(true); // resolving
        // A send during the lookup also returns 0 without any error event.
        QCOMPARE(cs.Socket()->SendString("abc"), 0);
        QCOMPARE(t.lines, QStringList{"Lookup inactive"});
    }

    void settingsWhileActive()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("LocalHost");
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Connect active"));
        const QString msg = QStringLiteral("Can't change value while socket is active");
        // Compared case-insensitively with the current host; an equal value is accepted and the
        // stored spelling stays.
        cs.SetHost("LOCALHOST"); // differs only in case: kept as it was, no exception
        QCOMPARE(cs.Host(), QByteArray("LocalHost"));
        QCOMPARE(exceptionText([&] { cs.SetHost("127.0.0.2"); }), msg);
        QCOMPARE(exceptionText([&] { cs.SetPort(1); }), msg);
        QCOMPARE(exceptionText([&] { cs.SetAddress("1.2.3.4"); }), msg);
        QCOMPARE(exceptionText([&] { cs.SetService("http"); }), msg);
        // The client type is locked while active, like the address settings.
        QCOMPARE(exceptionText([&] { cs.SetClientType(ctBlocking); }), msg);
        // Setting a value equal to the current one does not throw.
        cs.SetPort(server.port()); // equal: fine
        QCOMPARE(cs.Host(), QByteArray("LocalHost"));
        // Only ASCII letters fold: a different non-ASCII byte is a different host.
        cs.SetActive(false);
        cs.SetHost("\xDD");
        // 0xDD and 0xFD differ only by 0x20, the ASCII case bit. They are not ASCII letters, so
        // the second replaces the first.
        cs.SetHost("\xFD");
        QCOMPARE(cs.Host(), QByteArray("\xFD"));
    }

    void portTakesItsLow16Bits_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("wire");
        // 70000 - 65536 = 4464.
        QTest::newRow("70000") << 70000 << 4464;
        // 65536 is 0x10000, whose low 16 bits are 0.
        QTest::newRow("65536") << 65536 << 0;
        // -1 keeps 0xFFFF, which is 65535.
        QTest::newRow("-1") << -1 << 65535;
    }
    void portTakesItsLow16Bits()
    {
        QFETCH(int, port);
        QFETCH(int, wire);
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        // With an address instead of a host, the connect starts inside the write of Active.
        cs.SetAddress("127.0.0.1");
        cs.SetPort(port);
        cs.SetActive(true);
        // Connecting is already recorded when SetActive returns, unlike with a host name.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive"}));
        // The address record holds the port in network byte order.
        QCOMPARE(cs.Socket()->AddressRecord().port, qToBigEndian<quint16>(quint16(wire)));
    }

    void serviceOverridesPort()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetAddress("127.0.0.1");
        cs.SetService("echo"); // 7/tcp
        // The port is set after the service, yet the service still decides the port.
        cs.SetPort(closedPort());
        cs.SetActive(true);
        // With a service the lookup stays asynchronous even for an address, so only Lookup is
        // recorded when SetActive returns.
        QCOMPARE(t.lines, QStringList{"Lookup inactive"});
        QVERIFY2(t.waitFor("Connecting inactive"), qPrintable(t.lines.join(',')));
        QCOMPARE(cs.Socket()->AddressRecord().port, qToBigEndian<quint16>(7));
    }

    void blockingMode()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetClientType(ctBlocking);
        // In blocking mode the socket's notification mask is 0.
        QCOMPARE(cs.Socket()->NotifyMask(), 0u);
        cs.SetHost("127.0.0.1");
        cs.SetPort(server.port());
        cs.SetActive(true); // resolves and connects before it returns
        // Every event is delivered inside SetActive, and no Write event follows Connect in this
        // mode.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", "Connect active"}));
        // The blocking send returns the 8 bytes sent.
        QCOMPARE(cs.Socket()->SendString("blocking"), 8);
        QVERIFY(server.waitForReceived(8));
        cs.SetActive(false);
        QCOMPARE(t.lines.last(), QStringLiteral("Disconnect inactive"));
        cs.SetClientType(ctNonBlocking);
        // Returning to non-blocking mode sets the mask again.
        QCOMPARE(cs.Socket()->NotifyMask(), 0x33u);
    }

    void platformCallsFailing()
    {
        Trace t;
        {
            TClientSocket cs;
            t.attach(cs);
            cs.SetHost("127.0.0.1");
            // Socket creation fails before any event, so the exception text has no code and no
            // line is recorded.
            platform().failNext(net::Call::Socket, wsa::EMFILE_);
            QCOMPARE(exceptionText([&] { cs.SetActive(true); }), QStringLiteral("Can't create new socket"));
            QVERIFY(t.lines.isEmpty());

            // A failing lookup request gives Lookup then Disconnect, and throws naming the API.
            platform().failNext(net::Call::AsyncGetHostByName, wsa::ENOBUFS_);
            QCOMPARE(exceptionText([&] { cs.SetActive(true); }),
                     QStringLiteral("Windows socket error: No buffer space is available (10055), on API 'WSAASyncGetHostByName'"));
            QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Disconnect inactive"}));
            QCOMPARE(platform().openSocketCount(), 0);

            t.lines.clear();
            // With the host cleared, the address is used and the connect starts inside SetActive.
            cs.SetHost({});
            cs.SetAddress("127.0.0.1");
            // The connect failure is thrown from SetActive after Lookup, Connecting and
            // Disconnect.
            platform().failNext(net::Call::Connect, wsa::EADDRNOTAVAIL_);
            QCOMPARE(exceptionText([&] { cs.SetActive(true); }),
                     QStringLiteral("Windows socket error: The requested address is not valid (10049), on API 'connect'"));
            QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", "Disconnect inactive"}));
        }
        {
            LoopbackServer server;
            TClientSocket cs;
            t.lines.clear();
            t.attach(cs);
            connectTo(cs, t, server);
            // The close call fails, yet Disconnect is still reported and the component goes
            // inactive before the exception leaves SetActive.
            platform().failNext(net::Call::CloseSocket, wsa::ENOTSOCK_);
            QCOMPARE(exceptionText([&] { cs.SetActive(false); }),
                     QStringLiteral("Windows socket error: The handle is not a socket (10038), on API 'closesocket'"));
            QCOMPARE(t.lines.last(), QStringLiteral("Disconnect inactive"));
            QVERIFY(!cs.Active());
            QVERIFY(cs.Socket()->Connected()); // not reset
        }
        // A startup failure makes the constructor throw.
        platform().failNext(net::Call::Startup, wsa::SYSNOTREADY_);
        QCOMPARE(exceptionText([] { TClientSocket cs; }),
                 QStringLiteral("Windows socket error: The network subsystem is not ready (10091), on API 'WSAStartup'"));

        Boxes boxes;
        // A cleanup failure in the destructor is not thrown; it goes to the exception box.
        platform().failNext(net::Call::Cleanup, wsa::EINVAL_);
        { TClientSocket cs; }
        QCOMPARE(boxes.messages,
                 QStringList{"Windows socket error: An invalid argument was supplied (10022), on API 'WSACleanup'"});
    }

    void destructionWhileConnected()
    {
        LoopbackServer server;
        Trace t;
        {
            TClientSocket cs;
            t.attach(cs);
            connectTo(cs, t, server);
            t.lines.clear();
        }
        QVERIFY(t.lines.isEmpty()); // closed without OnDisconnect
        QVERIFY(server.waitForClientClosed());
        QCOMPARE(platform().openSocketCount(), 0);
    }

    void destructionWhileResolving()
    {
        Trace t;
        {
            TClientSocket cs;
            t.attach(cs);
            // A real name, so the component waits on an asynchronous lookup.
            cs.SetHost("localhost");
            cs.SetPort(closedPort());
            // The component is destroyed while its lookup is still pending.
            cs.SetActive(true);
        }
        // Another lookup of the same name: by the time it is answered, so is the first one,
        // whose result finds nothing to deliver to.
        TClientSocket other;
        Trace t2;
        t2.attach(other);
        other.SetHost("localhost");
        other.SetPort(closedPort());
        other.SetActive(true);
        QVERIFY(t2.waitFor("Connecting inactive"));
        flushEvents();
        // Nothing was recorded after the first component was destroyed.
        QCOMPARE(t.lines, QStringList{"Lookup inactive"});
        QCOMPARE(platform().openSocketCount(), 1); // only the other component's
    }

    void anOpenWhileResolvingReplacesTheAttempt()
    {
        LoopbackServer first;
        LoopbackServer second;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("127.0.0.1");
        cs.SetPort(first.port());
        cs.SetActive(true);
        cs.SetActive(false); // nothing happens while resolving
        cs.SetPort(second.port()); // accepted: not active yet
        cs.SetActive(true); // replaces the first attempt
        QVERIFY(t.waitFor("Write active"));
        flushEvents();
        // Two lookups but a single connect: the first attempt produced no further events.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Lookup inactive", "Connecting inactive", "Connect active",
                                       "Write active"}));
        QVERIFY(second.waitForClient());
        // The first server never received a client.
        QCOMPARE(first.clientCount(), 0);
        QCOMPARE(platform().openSocketCount(), 1);
    }

    void anOpenWhileConnectingReplacesTheAttempt()
    {
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetAddress("127.0.0.1");
        cs.SetPort(closedPort());
        cs.SetActive(true); // connecting; its refusal is still to come
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Write active"));
        flushEvents();
        // The second open starts its own lookup and connect, and the first attempt's refusal is
        // never reported.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", "Lookup inactive",
                                       "Connecting inactive", "Connect active", "Write active"}));
    }

    void staleLookupResultIsIgnored()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("127.0.0.1");
        cs.SetPort(closedPort());
        cs.SetActive(true);
        // A result for a request that is not the pending one changes nothing.
        net::LookupCompleteEvent stale(987654, 0, QByteArray(4, '\0'));
        // Called directly, bypassing the event loop.
        cs.Socket()->HandleLookupComplete(stale);
        QCOMPARE(t.lines, QStringList{"Lookup inactive"});
        // The component is still waiting for its own host-name result.
        QCOMPARE(cs.Socket()->LookupPhase(), lpHostName);
        QVERIFY(t.waitFor("Connecting inactive"));
    }

    void exceptionInAHandlerGoesToTheExceptionBox()
    {
        Boxes boxes;
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        // Replaces Trace's Connect handler with one that throws.
        cs.OnConnect = [](TCustomSocket *, TCustomWinSocket *) { throw std::runtime_error("handler failed"); };
        cs.SetHost("127.0.0.1");
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Write active")); // the loop went on
        // The thrown exception was caught during event delivery and passed to the guard handler.
        QCOMPARE(boxes.messages, QStringList{"handler failed"});
    }

    void notificationErrorKinds_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("kind");
        QTest::newRow("Notify::Read") << int(net::Notify::Read) << int(eeReceive);
        QTest::newRow("Notify::Write") << int(net::Notify::Write) << int(eeSend);
        QTest::newRow("Notify::Close") << int(net::Notify::Close) << int(eeDisconnect);
        QTest::newRow("Notify::Accept") << int(net::Notify::Accept) << int(eeAccept);
        // An event value not among the four named ones maps to the general kind.
        QTest::newRow("other") << 64 << int(eeGeneral);
    }
    void notificationErrorKinds()
    {
        QFETCH(int, event);
        QFETCH(int, kind);
        LoopbackServer server;
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        connectTo(cs, t, server);
        t.lines.clear();
        // Posts a notification for the component's own socket handle that carries an error code.
        platform().postNotification(cs.Socket()->SocketHandle(), unsigned(event), wsa::ECONNABORTED_);
        QVERIFY(t.waitFor(E.arg(kind).arg(10053)));
        // The error line is the only line: with the code cleared, the component takes no further
        // action.
        QCOMPARE(t.lines, QStringList{E.arg(kind).arg(10053)});
        QVERIFY(cs.Active()); // the notification was dropped; nothing else happened
    }

    // IPv6 addresses as the host box takes them: bare, in brackets, link-local with a zone by
    // name or by number. Each connects, carries every byte value both ways and ends as an IPv4
    // connection does.
    void ipv6Hosts_data()
    {
        QTest::addColumn<QHostAddress>("listen");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("bare") << kLoopback6 << QByteArray("::1");
        QTest::newRow("bracketed") << kLoopback6 << QByteArray("[::1]");
        QTest::newRow("long form") << kLoopback6 << QByteArray("0:0:0:0:0:0:0:1");
        const QHostAddress local = linkLocalAddress();
        if (!local.isNull()) {
            QHostAddress bare = local;
            // The same address without a zone, used to build host texts.
            bare.setScopeId({});
            const QByteArray address = bare.toString().toLatin1();
            // The interface's index, for zones given by number.
            const int index = QNetworkInterface::interfaceIndexFromName(local.scopeId());
            QTest::newRow("zone by name") << local << QByteArray(address + '%' + local.scopeId().toLatin1());
            QTest::newRow("zone by number") << local << QByteArray(address + '%' + QByteArray::number(index));
            QTest::newRow("zone in brackets") << local << QByteArray('[' + address + '%' + QByteArray::number(index) + ']');
        }
    }
    void ipv6Hosts()
    {
        QFETCH(QHostAddress, listen);
        QFETCH(QByteArray, host);
        LoopbackServer server(listen);
        // Some machines have no such address to listen on.
        if (!server.isListening())
            QSKIP("this machine cannot listen on that IPv6 address");
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        QByteArray got;
        cs.OnRead = [&](TCustomSocket *, TCustomWinSocket *s) { got += s->ReceiveString(); };
        cs.SetHost(host);
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Write active"));
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", "Connect active", "Write active"}));
        // Host returns the text exactly as set, brackets and zone included.
        QCOMPARE(cs.Host(), host); // as typed
        // The address record is an IPv6 one.
        QVERIFY(cs.Socket()->AddressRecord().isIPv6());
        QVERIFY(server.waitForClient());
        exchangeEveryByte(cs, server, got);
        RETURN_IF_FAILED();

        server.closeClient();
        QVERIFY(t.waitFor("Disconnect inactive"));
        QVERIFY(!t.lines.join(',').contains("Error"));
        // A clean close leaves no socket open.
        QCOMPARE(platform().openSocketCount(), 0);
    }

    void ipv6ResetAndRefused()
    {
        LoopbackServer server(kLoopback6);
        if (!server.isListening())
            QSKIP("this machine cannot listen on ::1");
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("::1");
        // A port expected to refuse a connection on the IPv6 loopback.
        cs.SetPort(closedPort(kLoopback6));
        cs.SetActive(true);
        QVERIFY(t.waitFor(E.arg(eeConnect).arg(wsa::ECONNREFUSED_)));
        QVERIFY(!cs.Active());

        // The failed socket gives way to a new one, of the family of the next address: an IPv4
        // address after an IPv6 one and back.
        LoopbackServer server4;
        cs.SetHost("127.0.0.1");
        cs.SetPort(server4.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Connect active"));
        // The new socket is IPv4.
        QVERIFY(!cs.Socket()->AddressRecord().isIPv6());
        cs.SetActive(false);

        t.lines.clear();
        cs.SetHost("::1");
        cs.SetPort(server.port());
        cs.SetActive(true);
        QVERIFY(t.waitFor("Write active"));
        QVERIFY(server.waitForClient());
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server.resetClient();
        QVERIFY(t.waitFor(E.arg(eeDisconnect).arg(wsa::ECONNRESET_)));
        cs.SetActive(false);
        // After the final close no socket remains.
        QCOMPARE(platform().openSocketCount(), 0);
    }

    // Texts that name no address end as a name that is not found, with no connect attempt.
    void hostTextsThatNameNothing_data()
    {
        QTest::addColumn<QByteArray>("host");
        // Covers unbalanced brackets, empty brackets, an IPv4 address in brackets, double
        // brackets, a port suffix, unknown zone names and zone numbers including 0.
        for (const char *host : {"[::1", "::1]", "[]", "[127.0.0.1]", "[[::1]]", "[::1]:80", "::1%no-such-interface",
                                 "[fe80::1%no-such-interface]", "fe80::1%999999", "fe80::1%0"})
            QTest::newRow(host) << QByteArray(host);
    }
    void hostTextsThatNameNothing()
    {
        QFETCH(QByteArray, host);
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost(host);
        cs.SetPort(80);
        cs.SetActive(true);
        QVERIFY(t.waitFor("Disconnect inactive"));
        // Each text fails the lookup in the same way as an unknown name, followed by Disconnect.
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", E.arg(eeLookup).arg(wsa::HOST_NOT_FOUND_), "Disconnect inactive"}));
        QCOMPARE(platform().openSocketCount(), 0);
    }

    // A system without IPv6 cannot make the socket for an IPv6 address: the connect fails with
    // 10047, told as any connect failure.
    void aSystemWithoutIPv6()
    {
        TClientSocket cs;
        Trace t;
        t.attach(cs);
        cs.SetHost("::1");
        cs.SetPort(closedPort(kLoopback6));
        cs.SetActive(true); // the socket was made (for IPv4) before the lookup
        // Armed after SetActive returns, so the failure hits the IPv6 socket made once the lookup
        // answers.
        platform().failNext(net::Call::Socket, wsa::EAFNOSUPPORT_);
        QVERIFY(t.waitFor(E.arg(eeConnect).arg(10047)));
        QCOMPARE(t.lines, (QStringList{"Lookup inactive", "Connecting inactive", E.arg(eeConnect).arg(10047)}));
        QVERIFY(!cs.Active());
        // Closing an already inactive component is allowed.
        cs.SetActive(false);
    }

    void thousandCyclesLeakNoHandle()
    {
        LoopbackServer server;
        // The server stops tracking clients once they close, so a thousand cycles do not pile up
        // in it.
        server.setForgetClosed(true);
        TClientSocket cs;
        int connects = 0;
        cs.OnConnect = [&](TCustomSocket *, TCustomWinSocket *) { ++connects; };
        cs.SetHost("127.0.0.1");
        cs.SetPort(server.port());
        // Warm-up cycles first, so that lazily made things (lookup threads, buffers) are counted.
        for (int i = 0; i < 100; ++i) {
            cs.SetActive(true);
            // Each cycle waits until Connect has made the component active.
            QVERIFY(spinUntil([&] { return cs.Active(); }));
            cs.SetActive(false);
        }
        QVERIFY(spinUntil([&] { return server.acceptedCount() == 100 && server.openClientCount() == 0; }));
        // Runs pending deferred deletions so that objects already due to be deleted do not count
        // as growth.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A negative count means the system cannot report handles, as the check below uses.
        const int before = testsystem::openHandleCount();
        const long rssBefore = testsystem::residentKiB();
        for (int i = 0; i < 1000; ++i) {
            cs.SetActive(true);
            QVERIFY(spinUntil([&] { return cs.Active(); }));
            cs.SetActive(false);
        }
        // 100 warm-up cycles plus 1000 measured ones, each reaching Connect once.
        QCOMPARE(connects, 1100);
        QCOMPARE(platform().openSocketCount(), 0);
        QVERIFY(spinUntil([&] { return server.acceptedCount() == 1100 && server.openClientCount() == 0; }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const long rssAfter = testsystem::residentKiB();
        qInfo("1000 cycles: %d handles before, resident %ld KiB before, %ld KiB after", before, rssBefore, rssAfter);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer holds freed memory back on purpose
        // Allocator noise stays well under this; a leak of a kilobyte per cycle would not.
        QVERIFY2(rssAfter - rssBefore < 1024, qPrintable(QString::number(rssAfter - rssBefore)));
#endif
        // The server's ends are closed; a handle we leaked would still be open. (Wine does not
        // tell a process's handles; the platform's own count above holds there.)
        if (before < 0)
            QSKIP("this system does not tell a process's handles");
        // The handle count is back to where it was before the 1000 cycles.
        QCOMPARE(testsystem::openHandleCount(), before);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestClientSocket)
#include "tst_clientsocket.moc"
