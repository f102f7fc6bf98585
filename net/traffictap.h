#pragma once
// What went over a connection, told as it happens, for records kept beside the window (a
// capture file, a traffic log). The connection object calls a tap right after the platform
// call it reports: bytes sent are what the platform took (bytes that waited in the outgoing
// queue are told when they leave), bytes received are what one recv read.
//
// On a TLS connection the bytes are told twice over: a wire tap (a capture) gets the TLS records
// as they went over the connection and the session's secrets before the records they decrypt; a
// plaintext tap (a log) gets what was sent and received inside the session. On a plain connection
// both get the same bytes.
//
// A tap must not throw and must not run an event loop: it is called in the middle of the
// connection's own work (a send, a receive or a close holds the connection's lock meanwhile).
// A tap that fails keeps that to itself and says so later, from the event loop.

#include "net/platform.h"

#include <QByteArray>
#include <QByteArrayView>

namespace net {

class TrafficTap {
public:
    enum class Layer { Wire, Plaintext };

    virtual ~TrafficTap() = default;
    virtual Layer layer() const { return Layer::Wire; }

    // The connect completed: the connection's own addresses, and the host (or address) it was
    // opened with, as given.
    virtual void connected(const SockAddr &local, const SockAddr &remote, const QByteArray &host) = 0;
    virtual void sent(QByteArrayView bytes) = 0;
    virtual void received(QByteArrayView bytes) = 0;
    // Key log lines (NSS key log format, each ending in LF) of a TLS session; wire taps only.
    virtual void secrets(QByteArrayView) {}
    // The peer closed its side in order (FD_CLOSE without an error).
    virtual void peerClosed() = 0;
    // The connection ended abnormally: a reset by the peer, an abort, a failed send or recv
    // (code in the Windows Sockets numbering).
    virtual void failed(int code) = 0;
    // The socket is being closed here. Comes after peerClosed or failed too. reset: bytes had
    // arrived that nobody read, so the system ends the connection with RST instead of FIN.
    virtual void closed(bool reset) = 0;
};

} // namespace net
