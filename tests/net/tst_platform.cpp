// The socket platform's notification rules, tried on the platform itself (no component) against
// loopback peers, on every system the program is built for:
// - FD_CONNECT once when a connect completes, with the error when it failed;
// - FD_WRITE once after the connect, and again only after a send met "would block";
// - FD_READ when bytes wait, and not again until recv was called;
// - bytes waiting are delivered by FD_READ before FD_CLOSE; FD_CLOSE once, 0 or the error;
// - nothing is delivered for a socket after its closesocket;
// - handles are never reused.
//
// "Not again" is checked against a barrier: a connection of its own whose bytes are sent after
// the step under test; once they are told, whatever was due before them has been told too.

#include "net/platform.h"
#include "net/wsaerrors.h"
#include "tests/support/checks.h"
#include "tests/support/loopback.h"
#include "tests/support/testsystem.h"

#include <QTest>
#include <QtEndian>

using namespace net;

namespace {

struct Note {
    SocketHandle socket;
    unsigned event;
    int error;
};

const char *name(unsigned event)
{
    switch (event) {
    case Notify::Read: return "read";
    case Notify::Write: return "write";
    case Notify::Connect: return "connect";
    case Notify::Close: return "close";
    default: return "?";
    }
}

// The target of a socket's notifications: keeps those the platform lets through on delivery,
// as the component's target does.
class Probe : public QObject {
public:
    std::vector<Note> notes;

    bool event(QEvent *e) override
    {
        if (e->type() != SocketNotifyEvent::eventType())
            return QObject::event(e);
        const auto *n = static_cast<SocketNotifyEvent *>(e);
        if (platform().acceptNotification(*n))
            notes.push_back({n->socket, n->event, n->error});
        return true;
    }
    // The notes of s as "connect 0, write 0, ...".
    QString of(SocketHandle s) const
    {
        QStringList out;
        for (const Note &n : notes)
            if (n.socket == s)
                out << QStringLiteral("%1 %2").arg(QLatin1String(name(n.event))).arg(n.error);
        return out.join(QLatin1String(", "));
    }
    int count(SocketHandle s, unsigned event) const
    {
        return int(std::count_if(notes.begin(), notes.end(),
                                 [&](const Note &n) { return n.socket == s && n.event == event; }));
    }
};

SockAddr loopback(quint16 port)
{
    SockAddr a;
    a.addr = qToBigEndian<quint32>(0x7F000001);
    a.port = qToBigEndian<quint16>(port);
    return a;
}

constexpr unsigned kAll = Notify::Read | Notify::Write | Notify::Connect | Notify::Close;

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    Probe probe;

    // A socket selected for every notification, connecting to port: the connect always answers
    // "would block" and tells its outcome through FD_CONNECT.
    SocketHandle open(quint16 port)
    {
        const SocketHandle s = platform().socket();
        VERIFY_OR_RETURN(s != kInvalidSocket, s);
        COMPARE_OR_RETURN(platform().asyncSelect(s, &probe, kAll), 0, s);
        COMPARE_OR_RETURN(platform().connect(s, loopback(port)), kSocketError, s);
        COMPARE_OR_RETURN(platform().lastError(), int(wsa::EWOULDBLOCK_), s);
        return s;
    }
    bool waitFor(SocketHandle s, unsigned event, int count = 1)
    {
        return spinUntil([&] { return probe.count(s, event) >= count; });
    }
    // A connected socket and the server's side of it.
    SocketHandle connected(int *client)
    {
        const int before = server->clientCount();
        *client = before;
        const SocketHandle s = open(server->port());
        VERIFY_OR_RETURN(waitFor(s, Notify::Write), s);
        VERIFY_OR_RETURN(server->waitForClient(before + 1), s);
        return s;
    }
    // Everything due before this call has been told when it returns.
    void barrier()
    {
        int client = 0;
        const SocketHandle b = connected(&client);
        RETURN_IF_FAILED();
        server->send("!", client);
        const bool told = waitFor(b, Notify::Read);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        platform().closesocket(b);
        QVERIFY(told);
    }
    QByteArray receiveAll(SocketHandle s)
    {
        QByteArray got;
        char buffer[4096];
        for (;;) {
            const int n = platform().recv(s, buffer, sizeof buffer);
            if (n <= 0)
                return got;
            got.append(buffer, n);
        }
    }

private slots:
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        probe.notes.clear();
    }
    void cleanup()
    {
        server.reset();
        QCOMPARE(platform().openSocketCount(), 0);
    }

    void aRefusedConnectIsToldOnceWithItsError()
    {
        const SocketHandle s = open(closedPort());
        RETURN_IF_FAILED();
        QVERIFY(waitFor(s, Notify::Connect));
        barrier();
        RETURN_IF_FAILED();
        QCOMPARE(probe.of(s), QStringLiteral("connect 10061"));
        platform().closesocket(s);
    }

    void aConnectIsToldOnceThenWriteOnce()
    {
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        barrier(); // the socket stays writable: no second FD_WRITE without a "would block"
        RETURN_IF_FAILED();
        QCOMPARE(probe.of(s), QStringLiteral("connect 0, write 0"));
        platform().closesocket(s);
    }

    void readIsNotToldAgainUntilRecv()
    {
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        server->send("a", client);
        QVERIFY(waitFor(s, Notify::Read));
        server->send("b", client);
        barrier();
        RETURN_IF_FAILED();
        QCOMPARE(probe.count(s, Notify::Read), 1);
        QVERIFY(spinUntil([&] {
            unsigned long waiting = 0;
            return platform().ioctlFionread(s, &waiting) == 0 && waiting == 2;
        }));
        QCOMPARE(receiveAll(s), QByteArray("ab"));
        server->send("c", client);
        QVERIFY(waitFor(s, Notify::Read, 2));
        QCOMPARE(receiveAll(s), QByteArray("c"));
        platform().closesocket(s);
    }

    // The peer sends and closes: its bytes are told by FD_READ first, its close once after.
    void bytesWaitingComeBeforeTheClose()
    {
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        server->send("xyz", client);
        server->closeClient(client);
        QVERIFY(waitFor(s, Notify::Read));
        QByteArray got;
        QVERIFY(spinUntil([&] {
            got += receiveAll(s);
            return probe.count(s, Notify::Close) > 0;
        }));
        QCOMPARE(got, QByteArray("xyz"));
        barrier();
        RETURN_IF_FAILED();
        const QString told = probe.of(s);
        QVERIFY2(told.startsWith(QLatin1String("connect 0, write 0, read 0")) && told.endsWith(QLatin1String("close 0")),
                 qPrintable(told));
        QCOMPARE(probe.count(s, Notify::Close), 1);
        platform().closesocket(s);
    }

    void aResetIsToldAsCloseWithItsError()
    {
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        server->resetClient(client);
        QVERIFY(waitFor(s, Notify::Close));
        barrier();
        RETURN_IF_FAILED();
        QCOMPARE(probe.of(s), QStringLiteral("connect 0, write 0, close 10054"));
        platform().closesocket(s);
    }

    // Sends until the system has no room ("would block"), then the peer reads: FD_WRITE comes
    // once more, and not again while nothing else met "would block".
    void writeComesAgainAfterWouldBlock()
    {
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        server->setReading(false);
        const QByteArray chunk(256 * 1024, 's');
        qint64 sent = 0;
        for (int i = 0; i < 4096; ++i) {
            const int n = platform().send(s, chunk.constData(), int(chunk.size()));
            if (n == kSocketError)
                break;
            sent += n;
        }
        QCOMPARE(platform().lastError(), int(wsa::EWOULDBLOCK_));
        QCOMPARE(probe.count(s, Notify::Write), 1); // the connect's; the loop above let none in
        server->setReading(true);
        QVERIFY(waitFor(s, Notify::Write, 2));
        QVERIFY(server->waitForReceived(sent));
        barrier();
        RETURN_IF_FAILED();
        QCOMPARE(probe.count(s, Notify::Write), 2);
        platform().closesocket(s);
    }

    // What was due for a socket when it was closed is never delivered, and its handle is not
    // given again.
    void nothingAfterCloseAndNoHandleTwice()
    {
        int client = 0;
        const SocketHandle s = connected(&client);
        RETURN_IF_FAILED();
        server->send("late", client);
        server->closeClient(client);
        platform().postNotification(s, Notify::Read, 0); // one already on its way
        platform().closesocket(s);
        const SocketHandle next = platform().socket();
        QVERIFY(next != kInvalidSocket);
        QVERIFY(next > s);
        barrier();
        RETURN_IF_FAILED();
        QCOMPARE(probe.of(s), QStringLiteral("connect 0, write 0"));
        QCOMPARE(probe.of(next), QString());
        platform().closesocket(next);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
