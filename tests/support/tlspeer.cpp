/*
 * Builds a small throwaway PKI with OpenSSL and serves TLS on a Qt TCP server, without letting
 * OpenSSL touch the socket. Each accepted socket gets a Connection whose SSL reads from one memory
 * BIO and writes to another. readyRead copies the socket's bytes into the in BIO and calls pump,
 * which drives the handshake or reads plaintext. flush then moves whatever OpenSSL wrote to the
 * out BIO onto the socket. Plaintext from every connection collects in one buffer, and send, close
 * and reset act on the newest connection.
 */
#include "tests/support/tlspeer.h"

#include "tests/support/spin.h"
#include "tests/support/testsystem.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <vector>

namespace tlstest {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey()
{
    // Makes an EC key on the P-256 curve, owned by the returned pointer.
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

void addExtension(X509 *x, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject both go into the context, so values such as "hash" and "keyid" can be
    // taken from the subject's and the issuer's keys.
    X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
    // When the extension cannot be made, the certificate goes without it and no error is raised.
    if (X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

// A certificate for key, named cn and sans, signed by issuer (itself when null), valid from
// `from` to `to` seconds from now.
Cert makeCert(EVP_PKEY *key, const char *cn, const char *sans, X509 *issuer, EVP_PKEY *issuerKey, long from, long to,
              bool ca)
{
    Cert x(X509_new(), &X509_free);
    // The value 2 means an X.509 v3 certificate, which the extensions need.
    X509_set_version(x.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the random 64-bit serial positive as an ASN.1 integer.
    serial[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
    // from and to are offsets in seconds from now, negative for the past; for example -day to
    // 30*day is valid from yesterday for thirty days.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), to);
    X509_set_pubkey(x.get(), key);
    X509_NAME *name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    // Without an issuer, the subject and issuer names are the same, which makes the certificate
    // self-signed.
    X509_set_issuer_name(x.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : x.get();
    addExtension(x.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    addExtension(x.get(), signer, NID_subject_key_identifier, "hash");
    // A CA gets key usage for signing certificates and CRLs but no names, while a leaf gets the
    // subject alternative names instead.
    if (ca)
        addExtension(x.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    else
        addExtension(x.get(), signer, NID_subject_alt_name, sans);
    // Only a certificate with a separate issuer points at that issuer's key identifier.
    if (issuer)
        addExtension(x.get(), signer, NID_authority_key_identifier, "keyid");
    // The certificate is signed with the issuer's key, or with its own key when issuerKey is null.
    X509_sign(x.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return x;
}

void writePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // A certificate, a key, or both go into one PEM buffer, in that order.
    if (cert)
        PEM_write_bio_X509(bio, cert);
    if (key)
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QFile f(path);
    // A file that cannot be opened is left unwritten, and nothing reports it.
    if (f.open(QIODevice::WriteOnly))
        f.write(data, n);
    BIO_free(bio);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString reason()
{
    unsigned long last = 0;
    // Drains the whole OpenSSL error queue and keeps the last entry, so the next failure starts
    // from an empty queue.
    while (const unsigned long e = ERR_get_error())
        last = e;
    const char *r = last ? ERR_reason_error_string(last) : nullptr;
    return QString::fromUtf8(r ? r : "unknown");
}

} // namespace

Pki::Pki(const QString &dir)
{
    const QDir d(dir);
    // Certificate times are in seconds, so one day is 86400.
    const long day = 24 * 3600;
    // These are the names that every localhost certificate answers to.
    const char *names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    Key caKey = newKey();
    // The CA signs itself and is valid from a day ago for thirty days. Only its certificate is
    // written to disk; its key stays in memory to sign the leaves.
    Cert ca = makeCert(caKey.get(), "Test CA", nullptr, nullptr, nullptr, -day, 30 * day, true);
    caCert = d.filePath("ca.pem");
    writePem(caCert, ca.get(), nullptr);

    // Makes one leaf key and certificate, signed by the CA or by itself, writes them as base.pem
    // and base.key, and fills in the two paths.
    const auto leaf = [&](const char *base, const char *cn, const char *sans, bool selfSigned, long from, long to,
                          QString *certPath, QString *keyPath) {
        Key key = newKey();
        Cert cert = selfSigned ? makeCert(key.get(), cn, sans, nullptr, nullptr, from, to, false)
                               : makeCert(key.get(), cn, sans, ca.get(), caKey.get(), from, to, false);
        *certPath = d.filePath(QString::fromLatin1(base) + ".pem");
        *keyPath = d.filePath(QString::fromLatin1(base) + ".key");
        writePem(*certPath, cert.get(), nullptr);
        writePem(*keyPath, nullptr, key.get());
    };
    leaf("server", "localhost", names, false, -day, 30 * day, &serverCert, &serverKey);
    leaf("selfsigned", "localhost", names, true, -day, 30 * day, &selfSignedCert, &selfSignedKey);
    leaf("otherselfsigned", "localhost", names, true, -day, 30 * day, &otherSelfSignedCert, &otherSelfSignedKey);
    // Valid from thirty days ago until yesterday, so it is already expired when made.
    leaf("expired", "localhost", names, false, -30 * day, -day, &expiredCert, &expiredKey);
    leaf("wrongname", "other.invalid", "DNS:other.invalid", false, -day, 30 * day, &wrongNameCert, &wrongNameKey);
    leaf("client", "Test client", "DNS:client.invalid", false, -day, 30 * day, &clientCert, &clientKey);
}

// One accepted TLS connection: the socket, its SSL object, and the two memory BIOs that the SSL
// owns after SSL_set_bio.
struct Connection {
    QTcpSocket *socket = nullptr;
    SSL *ssl = nullptr;
    BIO *in = nullptr, *out = nullptr;
    // Set once the handshake finishes; pump reads plaintext only after that.
    bool established = false;
    // Set when SSL_read reports the peer's close_notify as a zero return.
    bool closeNotify = false;
    // Set from the socket's disconnected signal.
    bool tcpClosed = false;
};

struct Server::Private {
    ServerOptions options;
    QTcpServer server;
    SSL_CTX *ctx = nullptr;
    std::vector<std::unique_ptr<Connection>> connections;
    QByteArray received;
    int handshakes = 0;
    QString version, lastError, serverName;

    ~Private()
    {
        // The sockets go first: their last signals must not reach freed connections.
        for (auto &c : connections) {
            QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
            delete c->socket;
            // Freeing the SSL frees the two BIOs too, since SSL_set_bio handed them over.
            SSL_free(c->ssl);
        }
        SSL_CTX_free(ctx);
    }

    void flush(Connection &c)
    {
        char *data = nullptr;
        const long n = BIO_get_mem_data(c.out, &data);
        // Bytes that OpenSSL wrote are discarded, not kept, when the socket is no longer
        // connected.
        if (n > 0 && c.socket->state() == QAbstractSocket::ConnectedState) {
            c.socket->write(data, n);
            c.socket->flush();
        }
        (void)BIO_reset(c.out);
    }

    void pump(Connection &c)
    {
        if (!c.established) {
            // The SSL was put in accept state, so this continues the server side of the handshake
            // with whatever is in the in BIO.
            const int r = SSL_do_handshake(c.ssl);
            if (r != 1) {
                const int e = SSL_get_error(c.ssl, r);
                // WANT_READ only means more client bytes are needed, so the handshake messages so
                // far are flushed and pump waits for the next readyRead.
                if (e != SSL_ERROR_WANT_READ) {
                    lastError = reason();
                    flush(c); // the alert
                    c.socket->disconnectFromHost();
                    return;
                }
                flush(c);
                return;
            }
            c.established = true;
            ++handshakes;
            // These hold the latest handshake across all connections and overwrite earlier ones.
            version = QString::fromLatin1(SSL_get_version(c.ssl));
            const char *name = SSL_get_servername(c.ssl, TLSEXT_NAMETYPE_host_name);
            serverName = QString::fromLatin1(name ? name : "");
            // The greeting is encrypted into the out BIO here and reaches the socket with the
            // flush at the end.
            if (!options.greeting.isEmpty())
                SSL_write(c.ssl, options.greeting.constData(), int(options.greeting.size()));
        }
        char buf[16384];
        // Reads until OpenSSL has no whole record left, so several records arriving in one
        // readyRead all reach received.
        for (;;) {
            const int r = SSL_read(c.ssl, buf, sizeof buf);
            if (r > 0) {
                received.append(buf, r);
                continue;
            }
            const int e = SSL_get_error(c.ssl, r);
            // A zero return is the peer's close_notify and WANT_READ is just an empty in BIO; any
            // other error is stored as lastError.
            if (e == SSL_ERROR_ZERO_RETURN)
                c.closeNotify = true;
            else if (e != SSL_ERROR_WANT_READ)
                lastError = reason();
            break;
        }
        // Flushed after every read too, since reading may make OpenSSL write something of its own.
        flush(c);
    }
};

Server::Server(const ServerOptions &options, const QHostAddress &address) : d(std::make_unique<Private>())
{
    d->options = options;
    // One context serves every connection; each accepted socket gets its own SSL from it.
    d->ctx = SSL_CTX_new(TLS_server_method());
    const QByteArray cert = readAll(options.cert), key = readAll(options.key);
    BIO *cb = BIO_new_mem_buf(cert.constData(), int(cert.size()));
    BIO *kb = BIO_new_mem_buf(key.constData(), int(key.size()));
    X509 *x = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    EVP_PKEY *k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    // The context takes its own references, so the local certificate and key are freed right
    // after.
    SSL_CTX_use_certificate(d->ctx, x);
    SSL_CTX_use_PrivateKey(d->ctx, k);
    X509_free(x);
    EVP_PKEY_free(k);
    BIO_free(cb);
    BIO_free(kb);
    if (!options.clientCa.isEmpty()) {
        const QByteArray ca = readAll(options.clientCa);
        BIO *b = BIO_new_mem_buf(ca.constData(), int(ca.size()));
        X509 *caCert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        X509_STORE_add_cert(SSL_CTX_get_cert_store(d->ctx), caCert);
        X509_free(caCert);
        BIO_free(b);
        // Client verification applies only when a client CA is given; a client without a
        // certificate signed by that CA then fails the handshake.
        SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    // Zero leaves the library's highest version in place.
    if (options.maxVersion)
        SSL_CTX_set_max_proto_version(d->ctx, options.maxVersion);

    QObject::connect(&d->server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending socket, since one newConnection signal can stand for several.
        while (QTcpSocket *s = d->server.nextPendingConnection()) {
            auto c = std::make_unique<Connection>();
            c->socket = s;
            c->ssl = SSL_new(d->ctx);
            c->in = BIO_new(BIO_s_mem());
            c->out = BIO_new(BIO_s_mem());
            // An empty in BIO reports retry instead of end of file, so SSL answers WANT_READ while
            // it waits for more bytes.
            BIO_set_mem_eof_return(c->in, -1);
            SSL_set_bio(c->ssl, c->in, c->out);
            SSL_set_accept_state(c->ssl);
            // The raw pointer stays valid while connections holds the unique_ptr, and Private's
            // destructor cuts the signals before that ends.
            Connection *raw = c.get();
            d->connections.push_back(std::move(c));
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, raw] {
                const QByteArray data = raw->socket->readAll();
                BIO_write(raw->in, data.constData(), int(data.size()));
                d->pump(*raw);
            });
            QObject::connect(s, &QTcpSocket::disconnected, this, [raw] { raw->tcpClosed = true; });
        }
    });
    // Port 0 lets the system choose a free port, and port() tells which one.
    d->server.listen(address, 0);
}

Server::~Server() = default;

quint16 Server::port() const
{
    return d->server.serverPort();
}

bool Server::waitForHandshake(int count)
{
    // Handshakes are counted over all connections, so count is a total, for example 2 after the
    // client reconnects once.
    return spinUntil([&] { return d->handshakes >= count; });
}

int Server::handshakeCount() const
{
    return d->handshakes;
}

const QByteArray &Server::received() const
{
    return d->received;
}

bool Server::waitForReceived(qsizetype bytes)
{
    return spinUntil([&] { return d->received.size() >= bytes; }, 20000);
}

void Server::send(const QByteArray &plain)
{
    // Acts on the newest connection, so at least one must exist.
    Connection &c = *d->connections.back();
    SSL_write(c.ssl, plain.constData(), int(plain.size()));
    d->flush(c);
}

void Server::close()
{
    Connection &c = *d->connections.back();
    if (d->options.closeNotify) {
        // close_notify is flushed before the TCP close so the client receives it first.
        SSL_shutdown(c.ssl);
        d->flush(c);
    }
    c.socket->disconnectFromHost();
}

void Server::reset()
{
    Connection &c = *d->connections.back();
    // Setting SO_LINGER to zero before abort turns the close into a reset.
    testsystem::setResetOnClose(c.socket->socketDescriptor());
    c.socket->abort();
}

QString Server::version() const
{
    return d->version;
}

QString Server::serverName() const
{
    return d->serverName;
}

QString Server::lastError() const
{
    return d->lastError;
}

bool Server::closeNotifyReceived() const
{
    // Answers false when no client ever connected.
    return !d->connections.empty() && d->connections.back()->closeNotify;
}

bool Server::tcpClosed() const
{
    return !d->connections.empty() && d->connections.back()->tcpClosed;
}

} // namespace tlstest
