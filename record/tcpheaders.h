#pragma once
// IPv4 or IPv6 and TCP headers for a segment of a connection seen from one of its ends, with
// correct checksums (the TCP one covers the payload), so that a capture made of them reads as if
// taken from the wire.

#include "net/sockaddr.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace tcpheaders {

enum Flag : quint8 { FIN = 0x01, SYN = 0x02, RST = 0x04, PSH = 0x08, ACK = 0x10 };

// One end of a connection, as the socket calls give it; both ends of a segment are of one family.
using Endpoint = net::SockAddr;

struct Segment {
    Endpoint from, to;
    quint16 ipId = 0; // IPv4 only
    quint32 seq = 0, ack = 0;
    quint8 flags = 0;
    quint16 window = 0;
    QByteArrayView options; // TCP options, a multiple of 4 bytes
};

// The most payload one segment without options can carry: an IPv4 packet's length is 16 bits (an
// IPv6 packet's payload length too, which leaves it more).
inline constexpr qsizetype kMaxPayload = 65535 - 20 - 20;

// The IP header (of the ends' family) followed by the TCP header of a segment carrying payload
// (at most kMaxPayload bytes and 40 bytes of options).
QByteArray headers(const Segment &s, QByteArrayView payload);

// The Internet checksum's one's-complement sum of bytes taken as 16-bit words in the machine's
// own byte order (the sum comes out in that order too), as if they started at an even offset;
// not yet folded or complemented.
quint64 onesSum(QByteArrayView bytes, quint64 sum = 0);
// The checksum of a sum, to be stored with memcpy (in the order it was summed in).
quint16 fold(quint64 sum);

} // namespace tcpheaders
