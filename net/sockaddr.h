#pragma once
// A socket address of either family, as the platform layer and the records keep it: neutral of
// the system's own structures (whose IPv6 family number differs between systems).

#include <array>
#include <cstdint>

namespace net {

// Port and address bytes in network byte order, as the socket calls give them.
struct SockAddr {
    // The Windows Sockets numbers of the two families.
    enum Family : std::uint16_t { IPv4 = 2, IPv6 = 23 };

    std::uint16_t family = IPv4;
    std::uint16_t port = 0;
    std::uint32_t addr = 0;                // IPv4
    std::array<std::uint8_t, 16> addr6{}; // IPv6
    std::uint32_t scope = 0;               // IPv6 zone: the interface's index, 0 for none

    bool isIPv6() const { return family == IPv6; }
    friend bool operator==(const SockAddr &, const SockAddr &) = default;
};

} // namespace net
