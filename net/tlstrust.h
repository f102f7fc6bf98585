#pragma once
// The system's own trust store, loaded into a TLS context: on POSIX the library's default
// certificate places, on Windows the certificates of the system's root store. One file per
// system (tlstrust_posix.cpp, tlstrust_win.cpp).

struct ssl_ctx_st;

namespace net {

void addSystemTrust(ssl_ctx_st *context);

} // namespace net
