/*
 * Sorts host text into a name, an IPv6 address or malformed text, picks one address from a
 * lookup's results, and turns that address into a SockAddr. encode packs the SockAddr into the
 * lookup-complete message's bytes, decode unpacks them, and endpointText formats it for display.
 * Only toSockAddr looks at this machine's interfaces, to check a zone; the other functions work on
 * their arguments alone.
 */
#include "net/hostaddress.h"

#include <QNetworkInterface>
#include <QtEndian>

#include <cstring>

namespace net::hostaddress {

Literal parse(const QString &host)
{
    const bool opens = host.startsWith(u'['), closes = host.endsWith(u']');
    // Any bracket anywhere takes this path, so "a]b" is malformed rather than a name.
    if (opens || closes || host.contains(u'[') || host.contains(u']')) {
        // Brackets hold an IPv6 address and nothing else, and only around the whole text.
        const QString inner = host.mid(1, host.size() - 2);
        QHostAddress address;
        if (!opens || !closes || host.size() < 2 || inner.contains(u'[') || inner.contains(u']') ||
            !address.setAddress(inner) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return {Literal::Malformed, {}};
        return {Literal::IPv6, address};
    }
    QHostAddress address;
    if (host.contains(u':') && address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return {Literal::IPv6, address};
    return {Literal::Name, {}};
}

std::optional<QHostAddress> choose(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv6Protocol)
            return a;
    }
    return std::nullopt;
}

bool toSockAddr(const QHostAddress &address, SockAddr *out)
{
    *out = SockAddr{};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        out->addr = qToBigEndian(address.toIPv4Address());
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    out->family = SockAddr::IPv6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(out->addr6.data(), bytes.c, 16);
    const QString zone = address.scopeId();
    if (zone.isEmpty())
        return true;
    // A number is an interface's index, anything else its name; either must name an interface
    // this machine has.
    bool numeric = false;
    const uint index = zone.toUInt(&numeric);
    if (numeric) {
        // Index 0 is refused because a scope of 0 means no zone.
        if (index == 0 || !QNetworkInterface::interfaceFromIndex(int(index)).isValid())
            return false;
        out->scope = index;
        return true;
    }
    const int found = QNetworkInterface::interfaceIndexFromName(zone);
    if (found <= 0)
        return false;
    out->scope = std::uint32_t(found);
    return true;
}

QByteArray encode(const SockAddr &address)
{
    if (!address.isIPv6())
        return QByteArray(reinterpret_cast<const char *>(&address.addr), 4);
    QByteArray data(reinterpret_cast<const char *>(address.addr6.data()), 16);
    data.append(reinterpret_cast<const char *>(&address.scope), 4);
    return data;
}

bool decode(const QByteArray &data, SockAddr *address)
{
    *address = SockAddr{};
    // The length alone chooses the family, and the port always stays 0.
    if (data.size() == 4) {
        std::memcpy(&address->addr, data.constData(), 4);
        return true;
    }
    if (data.size() == 20) {
        address->family = SockAddr::IPv6;
        std::memcpy(address->addr6.data(), data.constData(), 16);
        std::memcpy(&address->scope, data.constData() + 16, 4);
        return true;
    }
    return false;
}

QString endpointText(const SockAddr &address)
{
    const QString port = QString::number(qFromBigEndian(address.port));
    if (!address.isIPv6())
        return QHostAddress(qFromBigEndian(address.addr)).toString() + u':' + port;
    return QStringLiteral("[%1]:%2").arg(QHostAddress(address.addr6.data()).toString(), port);
}

} // namespace net::hostaddress
