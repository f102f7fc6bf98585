#pragma once
// What the host box's text names, and which of a name's addresses a connection uses. Pure
// functions but for the zone of a link-local address, which names one of this machine's
// interfaces.

#include "net/sockaddr.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace net::hostaddress {

// A host text is an IPv6 address (bare or in brackets, with a zone after '%' or not), a text
// that brackets something other than an IPv6 address (malformed), or anything else: a name or a
// dotted IPv4 address, for the system's lookup.
struct Literal {
    enum Kind { Name, IPv6, Malformed } kind = Name;
    QHostAddress address; // IPv6: the address, its zone as written
};
Literal parse(const QString &host);

// The address a connection to a name uses: its first IPv4 address, otherwise its first IPv6
// address; none when it has neither.
std::optional<QHostAddress> choose(const QList<QHostAddress> &addresses);

// The socket address of an address (port 0); false when its zone names no interface of this
// machine (an interface's name or number).
bool toSockAddr(const QHostAddress &address, SockAddr *out);

// A lookup's result as the lookup-complete message carries it: 4 bytes for IPv4 (network order),
// 20 for IPv6 (16 bytes, then the zone's interface index in the machine's order).
QByteArray encode(const SockAddr &address);
// False for data of another length.
bool decode(const QByteArray &data, SockAddr *address);

// "192.0.2.1:80" or "[2001:db8::1]:80" (the zone left out).
QString endpointText(const SockAddr &address);

} // namespace net::hostaddress
