#pragma once
// TLS for tests, made at test time: a small PKI (a CA, server certificates good, self-signed,
// expired and for another name, a client certificate) written as PEM files, and a loopback TLS
// server on OpenSSL's memory BIOs over Qt sockets, so it runs wherever the tests do (under Wine
// too).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

namespace tlstest {

struct Pki {
    // Makes every file in dir.
    explicit Pki(const QString &dir);
    QString caCert;                    // the CA that signs server and client
    QString serverCert, serverKey;     // for localhost, 127.0.0.1 and ::1, signed by the CA
    QString selfSignedCert, selfSignedKey; // for localhost and 127.0.0.1, signing itself
    QString otherSelfSignedCert, otherSelfSignedKey; // the same names, another key
    QString expiredCert, expiredKey;   // signed by the CA, expired yesterday
    QString wrongNameCert, wrongNameKey; // signed by the CA, for other.invalid only
    QString clientCert, clientKey;     // signed by the CA
};

struct ServerOptions {
    QString cert, key;
    QString clientCa;      // not empty: a client certificate signed by it is required
    int maxVersion = 0;    // e.g. TLS1_2_VERSION; 0: the library's newest
    bool closeNotify = true; // close() sends close_notify before the TCP close
    QByteArray greeting;     // sent as soon as a handshake completes (a server that speaks first)
};

class Server : public QObject {
public:
    explicit Server(const ServerOptions &options,
                    const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    ~Server() override;

    quint16 port() const;
    QByteArray portText() const { return QByteArray::number(port()); }
    bool waitForHandshake(int count = 1);
    int handshakeCount() const;
    // Plaintext received over every connection, in order.
    const QByteArray &received() const;
    bool waitForReceived(qsizetype bytes);
    // The last connection's: sends plaintext, closes (with or without close_notify), resets.
    void send(const QByteArray &plain);
    void close();
    void reset();
    // What the last handshake agreed, and the failure of the last one that failed.
    QString version() const;
    // The server name the last client asked for (SNI), empty when it sent none.
    QString serverName() const;
    QString lastError() const;
    // The last connection's peer sent close_notify / closed the TCP connection.
    bool closeNotifyReceived() const;
    bool tcpClosed() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace tlstest
