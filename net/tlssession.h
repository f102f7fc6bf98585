#pragma once
// One TLS client session, driven through memory: the socket's raw bytes go in (feed) and out
// (takeWire), plaintext comes out (takePlain) and goes in (write). Nothing here touches a socket,
// so the connection's notification model, its outgoing queue and its taps stay as they are.
//
// Trust: the peer's certificate is verified against the system's trust store, an optional CA
// file, and the host name or address connected to. When that fails the handshake stops before
// anything more is sent (NeedsTrust) until trust() gives the user's answer.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace net {

// Files named by the user: PEM; the key unencrypted. Empty: not used.
struct TlsOptions {
    QString caFile, certFile, keyFile;
    friend bool operator==(const TlsOptions &, const TlsOptions &) = default;
};

// The certificate the server showed.
struct TlsCertificate {
    QString subject, issuer; // one line each, RFC 2253
    QString notBefore, notAfter; // "2026-12-13 06:00:00 UTC"
    QByteArray sha256;           // 32 bytes
    // "AB:CD:..." as the fingerprint is written in the settings file and shown to the user.
    QString fingerprint() const;
};

// A host text's TLS part: "tls://HOST" (the scheme in any letter case) names HOST over TLS.
struct TlsTarget {
    bool tls = false;
    QByteArray host; // what is looked up: the text after the scheme, or all of it
};
TlsTarget tlsTarget(const QByteArray &hostText);

// Checks that the files can be read and used (the certificate and the key together); an empty
// text when they can, else "<file>: <reason>" in the library's words.
QString checkTlsOptions(const TlsOptions &options);

class TlsSession {
public:
    enum class Step {
        Handshake,   // under way: send what takeWire gives, feed what arrives
        NeedsTrust,  // the certificate is not trusted: the user is asked, then trust()
        Established, // the handshake completed and the certificate is trusted
        Closed,      // the peer sent close_notify
        Failed,      // error() says why
    };

    // host: the name or address looked up (brackets and zone of an IPv6 address allowed). The
    // server name is sent for names, not for addresses.
    TlsSession(const TlsOptions &options, const QByteArray &host);
    ~TlsSession();
    TlsSession(const TlsSession &) = delete;
    TlsSession &operator=(const TlsSession &) = delete;

    // The first flight (the client hello), or Failed when the options cannot be used.
    Step start();
    // Bytes that arrived from the peer: the handshake goes on, or they are decrypted.
    Step feed(QByteArrayView wire);
    // The user's answer while NeedsTrust.
    Step trust(bool yes);
    // The peer's side of the connection ended (without close_notify, or during the handshake):
    // Failed with the library's reason, unless it is waiting for the user's answer.
    Step endOfInput();
    // Plaintext to send, once Established; false (error()) when the session cannot take it.
    bool write(QByteArrayView plain);
    // close_notify, to be sent before the socket closes.
    void close();

    Step step() const;
    QByteArray takeWire();
    QByteArray takePlain();
    // Key log lines (NSS format, LF-ended) produced since the last call.
    QByteArray takeSecrets();

    QString error() const;
    // The verification's reason while NeedsTrust, e.g. "self-signed certificate".
    QString verifyError() const;
    // "TLS 1.3, TLS_AES_256_GCM_SHA384"
    QString agreed() const;
    TlsCertificate peerCertificate() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace net
