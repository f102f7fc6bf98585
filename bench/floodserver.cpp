/*
 * Supplies the flood benchmarks with their data and their yardstick. floodBlock makes one 64 KiB
 * block of the chosen kind. FloodServer listens on a loopback port the system picks; once start
 * runs, a thread accepts one client and sends the block over and over, either plainly or through
 * OpenSSL, adding each write to an atomic count that sent() reads from another thread.
 * rawRecvMiBps times a plain recv loop against the same sender, and percentile summarizes timer
 * lateness samples.
 */
#include "bench/floodserver.h"

#include <algorithm>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <random>

const char *kindName(FloodKind kind)
{
    switch (kind) {
    case FloodKind::Lines: return "lines";
    case FloodKind::Binary: return "binary";
    case FloodKind::NoBreaks: return "nobreaks";
    }
    // Reached only for a value outside the three kinds.
    return "?";
}

bool parseKind(const char *name, FloodKind *kind)
{
    // On no match *kind is left untouched and false is returned.
    for (FloodKind k : {FloodKind::Lines, FloodKind::Binary, FloodKind::NoBreaks})
        if (qstrcmp(name, kindName(k)) == 0) {
            *kind = k;
            return true;
        }
    return false;
}

QByteArray floodBlock(FloodKind kind)
{
    QByteArray block;
    block.reserve(65536);
    switch (kind) {
    case FloodKind::Lines: {
        // 80-byte lines: 78 printable characters and CR LF.
        int n = 0;
        // A line is added only while a whole 80-byte line still fits, so the block holds 819 lines
        // (65520 bytes) and stops short of 64 KiB rather than cutting a line in two.
        while (block.size() + 80 <= 65536) {
            // The prefix plus eight digits and a space is 25 bytes; the filler then adds 'A' +
            // size % 26, so 'Z' at size 25, then 'A', 'B' and so on up to 78.
            QByteArray line = "PLC 0001 status " + QByteArray::number(n++).rightJustified(8, '0') + " ";
            while (line.size() < 78)
                line += char('A' + line.size() % 26);
            block += line + "\r\n";
        }
        break;
    }
    case FloodKind::Binary: {
        // A fixed seed makes every run send the same bytes.
        std::mt19937 rng(12345);
        block.resize(65536);
        for (auto &c : block)
            c = char(rng() & 0xFF);
        break;
    }
    case FloodKind::NoBreaks:
        for (int i = 0; i < 65536; ++i)
            block.append(char('a' + i % 26));
        break;
    }
    return block;
}

namespace {
int listenLoopback(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port stays 0 from the zeroed struct, so bind lets the system choose one and getsockname
    // below reads it back; the backlog of 1 is enough for the single client.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::listen(fd, 1);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

void pushAll(int fd, const QByteArray &block, std::int64_t volume, std::atomic<std::int64_t> *sent)
{
    std::int64_t left = volume;
    while (left > 0) {
        // The last piece is cut to what is left, so no more than volume bytes are sent.
        const size_t n = size_t(std::min<std::int64_t>(left, block.size()));
        // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t w = ::send(fd, block.constData(), n, MSG_NOSIGNAL);
        if (w <= 0)
            break;
        left -= w;
        // sent is null for the raw loop, which does not count.
        if (sent)
            *sent += w;
    }
}
} // namespace

namespace {

// A context with a fresh self-signed certificate for 127.0.0.1.
SSL_CTX *selfSignedContext()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // The certificate is valid from an hour before now to a day after, so small clock differences
    // do not matter.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The address goes into subjectAltName as an IP entry, where hostname checks look for an IP
    // address.
    if (X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, key, EVP_sha256());
    SSL_CTX *c = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(c, x);
    SSL_CTX_use_PrivateKey(c, key);
    // The context holds its own references after the two use calls, so the local ones are released
    // here.
    X509_free(x);
    EVP_PKEY_free(key);
    return c;
}

void pushAllTls(int fd, const QByteArray &block, std::int64_t volume, std::atomic<std::int64_t> *sent)
{
    SSL_CTX *ctx = selfSignedContext();
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // If the handshake fails, nothing is written and the objects are only freed.
    if (SSL_accept(ssl) == 1) {
        std::int64_t left = volume;
        while (left > 0) {
            const int n = int(std::min<std::int64_t>(left, block.size()));
            const int w = SSL_write(ssl, block.constData(), n);
            if (w <= 0)
                break;
            left -= w;
            *sent += w;
        }
        // Sends the TLS close_notify before the TCP shutdown that start does afterwards.
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
}

} // namespace

FloodServer::FloodServer(FloodKind kind, std::int64_t volume, bool tls) : m_kind(kind), m_volume(volume), m_tls(tls)
{
    m_listen = listenLoopback(&m_port);
}

FloodServer::~FloodServer()
{
    // Waits for the serving thread before the listening socket it may still be using is closed.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
}

void FloodServer::start()
{
    m_thread = std::thread([this] {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        if (m_tls)
            pushAllTls(fd, floodBlock(m_kind), m_volume, &m_sent);
        else
            pushAll(fd, floodBlock(m_kind), m_volume, &m_sent);
        ::shutdown(fd, SHUT_WR);
        char c;
        while (::recv(fd, &c, 1, 0) > 0) {
        }
        ::close(fd);
    });
}

double rawRecvMiBps(FloodKind kind, std::int64_t volume)
{
    quint16 port = 0;
    const int lfd = listenLoopback(&port);
    std::thread server([&] {
        const int fd = ::accept(lfd, nullptr, nullptr);
        pushAll(fd, floodBlock(kind), volume, nullptr);
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    // A 1 MiB buffer keeps the number of recv calls, and their cost, low.
    QByteArray buf(1 << 20, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    std::int64_t got = 0;
    for (;;) {
        const ssize_t r = ::recv(fd, buf.data(), size_t(buf.size()), 0);
        if (r <= 0)
            break;
        got += r;
    }
    // The clock runs from just after connect until recv returns 0 or an error when the sender
    // closes.
    const double secs = double(t.nsecsElapsed()) / 1e9;
    ::close(fd);
    server.join();
    ::close(lfd);
    return double(got) / (1 << 20) / secs;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index p·n is clamped to the last element: with 100 values, p = 0.5 gives index 50, 0.99
    // gives 99, and 1.0 gives 100, clamped to 99, which is the maximum.
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}
