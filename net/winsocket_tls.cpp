// The TLS side of the connection object: a session started at the TCP connect, fed with what
// arrives, its records handed to the platform through the same path (and outgoing queue) as
// plain bytes, its secrets told to the wire taps before the records they decrypt.

#include "net/socketerror.h"
#include "net/winsocket.h"
#include "net/wsaerrors.h"

using net::TlsSession;
using Step = net::TlsSession::Step;

namespace {

// The most a send of count plaintext bytes can add to the outgoing queue: records of at most
// 16 KiB, each with its header, padding and tag well under 64 bytes.
qint64 wireBound(qint64 count)
{
    return count + (count / 16384 + 1) * 64;
}

} // namespace

void TCustomWinSocket::StartTls()
{
    FTcpUp = true;
    TapConnected();
    FTls = std::make_unique<TlsSession>(FTlsOptions, net::tlsTarget(FTapHost).host);
    const net::SocketHandle socket = FSocket;
    TlsEvent(TlsNotice::Handshake);
    if (FSocket != socket || !FTls)
        return;
    TlsAdvance(FTls->start());
}

void TCustomWinSocket::TlsEvent(TlsNotice notice)
{
    if (OnTlsEvent && FTls)
        OnTlsEvent(this, notice, *FTls);
}

void TCustomWinSocket::TapSecrets()
{
    if (const QByteArray secrets = FTls->takeSecrets(); !secrets.isEmpty())
        TapWire([&](net::TrafficTap *t) { t->secrets(secrets); });
}

void TCustomWinSocket::TlsAdvance(Step step)
{
    const net::SocketHandle socket = FSocket;
    // Handlers run below may close the connection, or open a new one.
    const auto gone = [&] { return FSocket != socket || !FTls; };

    TapSecrets();
    if (const QByteArray wire = FTls->takeWire(); !wire.isEmpty()) {
        SendWire(wire.constData(), int(wire.size()));
        if (gone())
            return; // the send failed and closed the connection
    }
    // Plaintext that came with this step, told as one arrival.
    const auto deliver = [&] {
        const QByteArray plain = FTls->takePlain();
        if (plain.isEmpty() || !FConnected)
            return;
        TapPlain([&](net::TrafficTap *t) { t->received(plain); });
        if (FPlainIn.isEmpty())
            FPlainIn = plain; // shared, not copied
        else
            FPlainIn += plain;
        Event(snRead);
    };

    switch (step) {
    case Step::Handshake: return;
    case Step::NeedsTrust: {
        // Nothing more is read or sent until the answer; events go on meanwhile.
        const bool yes = OnTlsTrust && OnTlsTrust(this, *FTls);
        if (gone() || FTls->step() != Step::NeedsTrust)
            return;
        TlsAdvance(FTls->trust(yes));
        // What arrived while the user was asked: its FD_READ was left unanswered.
        if (!gone() && (FTls->step() == Step::Handshake || FTls->step() == Step::Established))
            TlsReceive();
        return;
    }
    case Step::Established:
        if (!FConnected) {
            FConnected = true;
            Event(snConnect);
            if (gone())
                return;
            TlsEvent(TlsNotice::Agreed);
            if (gone())
                return;
            Event(snWrite); // as the first FD_WRITE of a plain connection
            if (gone())
                return;
        }
        deliver();
        return;
    case Step::Closed: // close_notify from the peer: answered, and the connection closed
        deliver();
        if (!gone())
            CloseConnection(FSocket);
        return;
    case Step::Failed:
        deliver();
        if (gone())
            return;
        TlsEvent(TlsNotice::Failed);
        if (!gone())
            CloseConnection(FSocket);
        return;
    }
}

void TCustomWinSocket::TlsReceive()
{
    if (!FTls || FTls->step() == Step::NeedsTrust)
        return; // left waiting until the user has answered
    // What is waiting is read in a few receives, up to kTlsReadBytes, and told as one arrival:
    // records are decrypted in bulk, and a flood takes fewer turns of the event loop.
    constexpr qsizetype kTlsReadBytes = 1 << 20;
    qsizetype got = 0;
    Step step = FTls->step();
    while (got < kTlsReadBytes) {
        QByteArray &wire = FWireIn;
        int code = 0;
        const int n = RecvWire(&wire, &code);
        if (n < 0) {
            if (code == wsa::EWOULDBLOCK_)
                break;
            RecvFailed(code);
            return;
        }
        if (n == 0)
            break; // the peer's close: FD_CLOSE tells it
        got += n;
        step = FTls->feed(wire);
        // The secrets these records gave go before them, so that a reader of the capture can
        // decrypt them in one pass.
        TapSecrets();
        TapWire([&](net::TrafficTap *t) { t->received(wire); });
        if (step != Step::Established)
            break; // the handshake's steps, one flight at a time
    }
    if (got > 0)
        TlsAdvance(step);
}

void TCustomWinSocket::TlsPeerClosed()
{
    // The TCP connection ended without close_notify (else the session is closed already): the
    // session says so in its words, unless it waits for the user, whose box is left to end.
    const Step step = FTls->endOfInput();
    if (step == Step::Failed)
        TlsAdvance(step);
    else
        CloseConnection(FSocket);
}

void TCustomWinSocket::TlsClose()
{
    if (!FTls)
        return;
    // close_notify only when no records wait before it: after a dropped record it could not be
    // read anyway. Handed to the platform at once, as much as it takes; the close follows.
    if (FOutQueue.isEmpty() && FTls->step() == Step::Established) {
        FTls->close();
        const QByteArray wire = FTls->takeWire();
        const int n = net::platform().send(FSocket, wire.constData(), int(wire.size()));
        if (n > 0)
            TapWire([&](net::TrafficTap *t) { t->sent(QByteArrayView(wire).first(n)); });
    }
}

int TCustomWinSocket::TlsSend(const char *buffer, int count)
{
    if (count <= 0)
        return 0;
    if (!FOutQueue.fits(wireBound(count)))
        throw ESocketError(socketmsg::sendQueueFull(count, FOutQueue.size(), kMaxQueued).toStdString());
    const QByteArrayView plain(buffer, count);
    if (!FTls->write(plain)) {
        TlsEvent(TlsNotice::Failed);
        CloseConnection(FSocket);
        return net::kSocketError;
    }
    TapPlain([&](net::TrafficTap *t) { t->sent(plain); });
    const QByteArray wire = FTls->takeWire();
    SendWire(wire.constData(), int(wire.size()));
    return count;
}
