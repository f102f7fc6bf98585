#include "net/tlstrust.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <windows.h>
#include <wincrypt.h>

namespace net {

void addSystemTrust(SSL_CTX *context)
{
    // The library knows no Windows store: the root store's certificates are copied into the
    // context's own store, for this one session.
    HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    if (!store)
        return;
    X509_STORE *trusted = SSL_CTX_get_cert_store(context);
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = ::CertEnumCertificatesInStore(store, cert)) != nullptr) {
        const unsigned char *der = cert->pbCertEncoded;
        if (X509 *x = d2i_X509(nullptr, &der, long(cert->cbCertEncoded))) {
            X509_STORE_add_cert(trusted, x);
            X509_free(x);
        }
    }
    ::CertCloseStore(store, 0);
}

} // namespace net
