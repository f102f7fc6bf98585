/*
 * A TLS client that runs over memory buffers rather than a socket. Bytes from the wire go into
 * feed, takeWire hands out what is to be sent, takePlain gives decrypted bytes, and the session is
 * followed by its Step. start builds a context from the system's trust and the options' CA,
 * certificate and key files, sets the name or address the peer's certificate must match, and
 * begins the handshake. Where the library's check of that certificate fails, verify pauses the
 * handshake in NeedsTrust until trust() brings the user's answer.
 */
#include "net/tlssession.h"

#include "net/hostaddress.h"
#include "net/tlstrust.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <utility>

namespace net {

namespace {

constexpr QByteArrayView kScheme = "tls://";

// The library's reason for the last error on this thread, and the queue cleared.
QString libraryReason(const char *fallback)
{
    // Every queued error is taken, keeping the last, so none is left to be blamed on a later call.
    // The fallback stands when the queue was empty or the code has no reason text.
    unsigned long last = 0;
    while (const unsigned long e = ERR_get_error())
        last = e;
    const char *reason = last ? ERR_reason_error_string(last) : nullptr;
    return QString::fromUtf8(reason ? reason : fallback);
}

QString nameText(const X509_NAME *name)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // RFC 2253 with UTF-8 kept as it is, control characters escaped: always one line.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    const QString text = QString::fromUtf8(data, n);
    BIO_free(bio);
    return text;
}

QString timeText(const ASN1_TIME *t)
{
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return QString::fromLatin1(buf);
}

// A file's name as the system writes it, in what the user is told.
QString said(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The whole of a file named by the user, or its error.
bool readFile(const QString &path, QByteArray *data, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = said(path) + QStringLiteral(": ") + f.errorString();
        return false;
    }
    *data = f.readAll();
    return true;
}

struct Bio {
    BIO *bio;
    // BIO_new_mem_buf reads the QByteArray's bytes in place without copying them, so the array
    // must stay unchanged while the Bio is read.
    explicit Bio(const QByteArray &data) : bio(BIO_new_mem_buf(data.constData(), int(data.size()))) {}
    ~Bio() { BIO_free(bio); }
};

// The options' files loaded into a context: the CA file's certificates trusted, the client's
// certificate (with any chain after it) and key used. "<file>: <reason>" when one cannot be.
QString loadOptions(SSL_CTX *ctx, const TlsOptions &options)
{
    QByteArray data;
    QString error;
    ERR_clear_error();
    if (!options.caFile.isEmpty()) {
        if (!readFile(options.caFile, &data, &error))
            return error;
        Bio bio(data);
        STACK_OF(X509_INFO) *infos = PEM_X509_INFO_read_bio(bio.bio, nullptr, nullptr, nullptr);
        int added = 0;
        // Every PEM block is read and blocks without a certificate are skipped; the file fails
        // only when not one certificate was added.
        for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
            X509_INFO *info = sk_X509_INFO_value(infos, i);
            if (info->x509 && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), info->x509) == 1)
                ++added;
        }
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
        if (added == 0)
            return said(options.caFile) + QStringLiteral(": ") + libraryReason("no certificate found");
    }
    // Certificate and key come as a pair: with only keyFile set, the result is "<key file>: a key
    // without a certificate".
    if (options.certFile.isEmpty() != options.keyFile.isEmpty())
        return options.certFile.isEmpty() ? said(options.keyFile) + QStringLiteral(": a key without a certificate")
                                          : said(options.certFile) + QStringLiteral(": a certificate without a key");
    if (!options.certFile.isEmpty()) {
        if (!readFile(options.certFile, &data, &error))
            return error;
        Bio bio(data);
        X509 *cert = PEM_read_bio_X509(bio.bio, nullptr, nullptr, nullptr);
        if (!cert || SSL_CTX_use_certificate(ctx, cert) != 1) {
            X509_free(cert);
            return said(options.certFile) + QStringLiteral(": ") + libraryReason("no certificate found");
        }
        X509_free(cert);
        // Certificates after the first form its chain. SSL_CTX_add0_chain_cert takes ownership on
        // success, so a certificate is freed only when it was refused.
        while (X509 *more = PEM_read_bio_X509(bio.bio, nullptr, nullptr, nullptr)) {
            if (SSL_CTX_add0_chain_cert(ctx, more) != 1)
                X509_free(more);
        }
        ERR_clear_error(); // the end of the file, after the last certificate

        if (!readFile(options.keyFile, &data, &error))
            return error;
        Bio keyBio(data);
        // No password is asked for: an encrypted key fails here with the library's reason.
        EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio.bio, nullptr, [](char *, int, int, void *) { return 0; },
                                                nullptr);
        if (!key || SSL_CTX_use_PrivateKey(ctx, key) != 1) {
            EVP_PKEY_free(key);
            return said(options.keyFile) + QStringLiteral(": ") + libraryReason("no key found");
        }
        EVP_PKEY_free(key);
        if (SSL_CTX_check_private_key(ctx) != 1)
            return said(options.keyFile) + QStringLiteral(": ") + libraryReason("the key does not match the certificate");
    }
    return {};
}

} // namespace

// Colon-separated upper-case hex: a 32-byte SHA-256 digest gives 64 digits and 31 colons, 95
// characters in all; an empty digest gives an empty string.
QString TlsCertificate::fingerprint() const
{
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

TlsTarget tlsTarget(const QByteArray &hostText)
{
    if (hostText.size() > kScheme.size() && hostText.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) == 0)
        return {true, hostText.mid(kScheme.size())};
    return {false, hostText};
}

QString checkTlsOptions(const TlsOptions &options)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return libraryReason("the TLS library cannot start");
    const QString error = loadOptions(ctx, options);
    SSL_CTX_free(ctx);
    return error;
}

struct TlsSession::Private {
    TlsOptions options;
    QByteArray host;
    SSL_CTX *ctx = nullptr;
    SSL *ssl = nullptr;
    BIO *in = nullptr, *out = nullptr; // owned by ssl
    Step step = Step::Handshake;
    QString error, verifyError;
    // plain gathers decrypted bytes and secrets gathers the key-log lines, each until its take
    // call empties it.
    QByteArray plain, secrets;
    // None until trust() is called; the answer then stands for every later check in this session.
    enum class Answer { None, Yes, No } answer = Answer::None;
    X509 *unverified = nullptr; // the peer's certificate while its trust is asked for

    ~Private()
    {
        X509_free(unverified);
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }

    Step fail(const QString &reason)
    {
        step = Step::Failed;
        error = reason;
        ERR_clear_error();
        return step;
    }

    // The certificate check: the library's own, then the user's answer where it failed.
    static int verify(X509_STORE_CTX *store, void *arg)
    {
        // Replaces the library's chain check; under SSL_VERIFY_PEER a 0 ends the handshake. On a
        // failed check the reason goes into verifyError; Yes clears the error and accepts, No
        // refuses. With no answer yet, the certificate is held with a reference of its own, and
        // SSL_set_retry_verify makes SSL_do_handshake stop with SSL_ERROR_WANT_RETRY_VERIFY, which
        // handshake() turns into NeedsTrust. After trust(), the next SSL_do_handshake calls this
        // again, now with the answer.
        auto *d = static_cast<Private *>(arg);
        if (X509_verify_cert(store) == 1)
            return 1;
        d->verifyError = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
        switch (d->answer) {
        case Answer::Yes:
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        case Answer::No: return 0;
        case Answer::None: break;
        }
        X509_free(d->unverified);
        d->unverified = X509_STORE_CTX_get0_cert(store);
        X509_up_ref(d->unverified);
        SSL *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        // The handshake stops here, before the client's next flight, until the answer.
        return ssl ? SSL_set_retry_verify(ssl) : 0;
    }

    Step handshake()
    {
        const int r = SSL_do_handshake(ssl);
        if (r == 1) {
            step = Step::Established;
            // Records that arrived with the server's last handshake flight are decrypted at once,
            // so none wait for another feed.
            return readPlain();
        }
        switch (SSL_get_error(ssl, r)) {
        case SSL_ERROR_WANT_READ: return step = Step::Handshake;
        case SSL_ERROR_WANT_RETRY_VERIFY: return step = Step::NeedsTrust;
        default:
            // A handshake the user refused reports the check's own reason rather than the
            // library's generic failure.
            if (answer == Answer::No)
                return fail(verifyError);
            return fail(libraryReason("the handshake failed"));
        }
    }

    Step readPlain()
    {
        // Straight into the plaintext's own buffer, a record at a time; room for all the records
        // waiting is made at once (their plaintext is a little shorter).
        constexpr int kRecord = 16384;
        // For 40000 bytes pending in in, room for 56384 more bytes is reserved. Each read asks for
        // up to 16384 bytes into space just added, and the resize trims the tail to what it
        // returned, so a failed read adds nothing.
        plain.reserve(plain.size() + qsizetype(BIO_ctrl_pending(in)) + kRecord);
        for (;;) {
            const qsizetype had = plain.size();
            plain.resize(had + kRecord);
            const int r = SSL_read(ssl, plain.data() + had, kRecord);
            plain.resize(had + qMax(r, 0));
            if (r > 0)
                continue;
            // Wanting more input leaves the step as it was. Any other outcome fails the session,
            // including input ended by endOfInput without an orderly close.
            switch (SSL_get_error(ssl, r)) {
            case SSL_ERROR_WANT_READ: return step;
            case SSL_ERROR_ZERO_RETURN: return step = Step::Closed;
            default: return fail(libraryReason("the session failed"));
            }
        }
    }
};

TlsSession::TlsSession(const TlsOptions &options, const QByteArray &host) : d(std::make_unique<Private>())
{
    d->options = options;
    d->host = host;
}

TlsSession::~TlsSession() = default;

TlsSession::Step TlsSession::start()
{
    ERR_clear_error();
    d->ctx = SSL_CTX_new(TLS_client_method());
    if (!d->ctx)
        return d->fail(libraryReason("the TLS library cannot start"));
    addSystemTrust(d->ctx);
    if (const QString error = loadOptions(d->ctx, d->options); !error.isEmpty())
        return d->fail(error);
    SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(d->ctx, &Private::verify, d.get());
    // A lambda without captures, so it converts to the library's function pointer. It finds
    // Private through the app data set below, before any handshake can log a line.
    SSL_CTX_set_keylog_callback(d->ctx, [](const SSL *ssl, const char *line) {
        auto *p = static_cast<Private *>(SSL_get_app_data(ssl));
        p->secrets.append(line).append('\n');
    });

    d->ssl = SSL_new(d->ctx);
    d->in = BIO_new(BIO_s_mem());
    d->out = BIO_new(BIO_s_mem());
    if (!d->ssl || !d->in || !d->out) {
        BIO_free(d->in);
        BIO_free(d->out);
        d->in = d->out = nullptr;
        return d->fail(libraryReason("the TLS library cannot start"));
    }
    BIO_set_mem_eof_return(d->in, -1); // no bytes yet is "want more", not the end
    SSL_set_bio(d->ssl, d->in, d->out);
    SSL_set_app_data(d->ssl, d.get());
    SSL_set_connect_state(d->ssl);

    // What the certificate must name: the address as an address (without brackets or zone),
    // anything else as a name, which the server is told too.
    const QString text = QString::fromLatin1(d->host);
    // An IPv6 literal's zone is dropped, since a certificate's address has none; IPv4 text is
    // checked as it stands. Only a name is sent to the server as its host name; an address is not.
    const hostaddress::Literal literal = hostaddress::parse(text);
    X509_VERIFY_PARAM *param = SSL_get0_param(d->ssl);
    QHostAddress v4;
    if (literal.kind == hostaddress::Literal::IPv6) {
        QHostAddress bare = literal.address;
        bare.setScopeId({});
        X509_VERIFY_PARAM_set1_ip_asc(param, bare.toString().toLatin1().constData());
    } else if (v4.setAddress(text) && v4.protocol() == QAbstractSocket::IPv4Protocol) {
        X509_VERIFY_PARAM_set1_ip_asc(param, d->host.constData());
    } else {
        X509_VERIFY_PARAM_set1_host(param, d->host.constData(), size_t(d->host.size()));
        SSL_set_tlsext_host_name(d->ssl, d->host.constData());
    }
    return d->handshake();
}

TlsSession::Step TlsSession::feed(QByteArrayView wire)
{
    // Bytes are buffered in every step that has an input BIO, so what arrives during NeedsTrust is
    // read once trust() resumes the handshake.
    if (!wire.isEmpty() && d->in)
        BIO_write(d->in, wire.data(), int(wire.size()));
    switch (d->step) {
    case Step::Handshake: return d->handshake();
    case Step::Established: return d->readPlain();
    default: return d->step; // kept for later (NeedsTrust) or of no more use
    }
}

TlsSession::Step TlsSession::trust(bool yes)
{
    if (d->step != Step::NeedsTrust)
        return d->step;
    d->answer = yes ? Private::Answer::Yes : Private::Answer::No;
    d->step = Step::Handshake;
    return d->handshake();
}

TlsSession::Step TlsSession::endOfInput()
{
    if (!d->in || (d->step != Step::Handshake && d->step != Step::Established))
        return d->step;
    // From here, an empty input reads as the end of the stream instead of "want more", so the
    // handshake or readPlain meets that end. Without a close_notify already received, the session
    // fails.
    BIO_set_mem_eof_return(d->in, 0);
    return feed({});
}

bool TlsSession::write(QByteArrayView plain)
{
    if (d->step != Step::Established)
        return false;
    while (!plain.isEmpty()) {
        // SSL_write takes an int, so the plaintext goes in pieces of at most 2^30 bytes, and its
        // records collect in out for takeWire. Before Established, nothing is written and the
        // session does not fail.
        const int n = int(qMin<qsizetype>(plain.size(), 1 << 30));
        const int r = SSL_write(d->ssl, plain.data(), n);
        if (r <= 0) {
            d->fail(libraryReason("the session cannot send"));
            return false;
        }
        plain = plain.sliced(r);
    }
    return true;
}

void TlsSession::close()
{
    // Queues the close_notify in out; it leaves only by way of takeWire.
    if (d->step == Step::Established || d->step == Step::Closed)
        SSL_shutdown(d->ssl);
    ERR_clear_error();
}

TlsSession::Step TlsSession::step() const
{
    return d->step;
}

QByteArray TlsSession::takeWire()
{
    QByteArray wire;
    if (!d->out)
        return wire;
    char *data = nullptr;
    const long n = BIO_get_mem_data(d->out, &data);
    // The bytes are copied and the BIO emptied, so each call returns only what was produced since
    // the last.
    if (n > 0) {
        wire = QByteArray(data, n);
        (void)BIO_reset(d->out);
    }
    return wire;
}

QByteArray TlsSession::takePlain()
{
    return std::exchange(d->plain, {});
}

QByteArray TlsSession::takeSecrets()
{
    return std::exchange(d->secrets, {});
}

QString TlsSession::error() const
{
    return d->error;
}

QString TlsSession::verifyError() const
{
    return d->verifyError;
}

QString TlsSession::agreed() const
{
    if (!d->ssl)
        return {};
    QString version = QString::fromLatin1(SSL_get_version(d->ssl)); // "TLSv1.3"
    // "TLSv1.3" becomes "TLS 1.3". With the cipher's standard name, the result reads like "TLS
    // 1.3, TLS_AES_128_GCM_SHA256", with "?" when no cipher is set.
    version.replace(QLatin1String("TLSv"), QLatin1String("TLS "));
    const SSL_CIPHER *cipher = SSL_get_current_cipher(d->ssl);
    const char *name = cipher ? SSL_CIPHER_standard_name(cipher) : nullptr;
    return version + QStringLiteral(", ") + QString::fromLatin1(name ? name : "?");
}

TlsCertificate TlsSession::peerCertificate() const
{
    TlsCertificate c;
    const X509 *x = d->unverified;
    // The certificate held by verify comes first, otherwise the session's peer certificate. With
    // neither, a TlsCertificate with every field empty is returned.
    if (!x && d->ssl)
        x = SSL_get0_peer_certificate(d->ssl);
    if (!x)
        return c;
    c.subject = nameText(X509_get_subject_name(x));
    c.issuer = nameText(X509_get_issuer_name(x));
    c.notBefore = timeText(X509_get0_notBefore(x));
    c.notAfter = timeText(X509_get0_notAfter(x));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(x, EVP_sha256(), md, &n) == 1)
        c.sha256 = QByteArray(reinterpret_cast<const char *>(md), int(n));
    return c;
}

} // namespace net
