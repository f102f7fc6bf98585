#include "net/tlstrust.h"

#include <openssl/ssl.h>

namespace net {

void addSystemTrust(SSL_CTX *context)
{
    // Looked up by hash when a chain is built, so a store of hundreds costs nothing up front.
    SSL_CTX_set_default_verify_paths(context);
}

} // namespace net
