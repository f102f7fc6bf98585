#pragma once
// SockAddr to and from the system's sockaddr_in / sockaddr_in6, the same on both systems. Included
// by the per-system socket files after their own socket headers, which declare these structures.

#include "net/sockaddr.h"

#include <cstring>

namespace net::sys {

// Fills storage with addr; returns the length to pass to the call.
inline int toSystem(const SockAddr &addr, sockaddr_storage *storage)
{
    std::memset(storage, 0, sizeof *storage);
    if (addr.isIPv6()) {
        auto *sa = reinterpret_cast<sockaddr_in6 *>(storage);
        sa->sin6_family = AF_INET6;
        sa->sin6_port = addr.port;
        std::memcpy(&sa->sin6_addr, addr.addr6.data(), 16);
        sa->sin6_scope_id = addr.scope;
        return int(sizeof *sa);
    }
    auto *sa = reinterpret_cast<sockaddr_in *>(storage);
    sa->sin_family = AF_INET;
    sa->sin_port = addr.port;
    sa->sin_addr.s_addr = addr.addr;
    return int(sizeof *sa);
}

// False for a family other than IPv4 and IPv6.
inline bool fromSystem(const sockaddr_storage &storage, SockAddr *addr)
{
    *addr = SockAddr{};
    if (storage.ss_family == AF_INET6) {
        const auto *sa = reinterpret_cast<const sockaddr_in6 *>(&storage);
        addr->family = SockAddr::IPv6;
        addr->port = sa->sin6_port;
        std::memcpy(addr->addr6.data(), &sa->sin6_addr, 16);
        addr->scope = sa->sin6_scope_id;
        return true;
    }
    if (storage.ss_family == AF_INET) {
        const auto *sa = reinterpret_cast<const sockaddr_in *>(&storage);
        addr->port = sa->sin_port;
        addr->addr = sa->sin_addr.s_addr;
        return true;
    }
    return false;
}

inline int systemFamily(std::uint16_t family)
{
    return family == SockAddr::IPv6 ? AF_INET6 : AF_INET;
}

} // namespace net::sys
