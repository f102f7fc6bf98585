#pragma once
// The connection object of the client socket: it owns the platform socket, the notification
// target, the lookup state and a re-entrant lock, and turns platform notifications and lookup
// results into events for its component.
//
// States (non-blocking):
//
//   Closed --open--> Resolving address --lookup ok--> [Resolving service] --> Connecting
//     ^                   |  lookup error: OnError(eeLookup), OnDisconnect      |      |
//     |<------------------+                                 FD_CONNECT ok       |      | FD_CONNECT error:
//     |                                                 (Active true, OnConnect)|      | OnError(eeConnect)
//     |<-- Active false / FD_CLOSE (OnDisconnect) -- Connected <----------------+      v
//     |                                                                              Failed
//     +------------------------------ open again (the failed socket is released) ----+
//
// An open while an earlier attempt is still resolving or connecting replaces it: the earlier
// lookup is cancelled and its socket released without any event. A socket whose connect failed
// is released the same way at the next open or at destruction.
//
// A host written tls://HOST opens a TLS session over the connection (winsocket_tls.cpp): the TCP
// connect starts the handshake (TlsNotice::Handshake), and the connect event comes only once the
// handshake has completed and the certificate is trusted, the user asked through OnTlsTrust
// where the system's store and the CA file do not vouch for it. Meanwhile the connection is still
// connecting to its component (an open replaces it), but its TCP connection is up: the taps see
// it, and CloseConnection ends it. Sends and receives then carry plaintext; the platform carries
// the TLS records.

#include "net/outgoingqueue.h"
#include "net/platform.h"
#include "net/tlssession.h"
#include "net/traffictap.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TClientType { ctNonBlocking = 0, ctBlocking = 1 };
enum TErrorEvent { eeGeneral = 0, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };
enum TLookupPhase { lpNone = 0, lpHostName, lpService };
enum TSocketNotice { snLookup = 0, snConnecting, snConnect, snDisconnect, snListen, snAccept, snWrite, snRead };

class TCustomWinSocket;

using TSocketEventEvent = std::function<void(TCustomWinSocket *socket, TSocketNotice notice)>;
using TSocketErrorEventCallback = std::function<void(TCustomWinSocket *socket, TErrorEvent kind, int &code)>;

// What a TLS connection tells beyond the socket's events: the handshake started (after the TCP
// connect), what was agreed (after the connect event), or why it failed (before the disconnect).
enum class TlsNotice { Handshake, Agreed, Failed };
using TSocketTlsEvent = std::function<void(TCustomWinSocket *socket, TlsNotice notice, const net::TlsSession &session)>;
// Asked when the certificate is not trusted: true to trust it for this connection. May run an
// event loop (a modal box); the connection may end meanwhile.
using TSocketTrustEvent = std::function<bool(TCustomWinSocket *socket, const net::TlsSession &session)>;

class TCustomWinSocket {
public:
    explicit TCustomWinSocket(net::SocketHandle socket);
    virtual ~TCustomWinSocket();
    TCustomWinSocket(const TCustomWinSocket &) = delete;
    TCustomWinSocket &operator=(const TCustomWinSocket &) = delete;

    virtual void NotifyAccept(net::SocketHandle socket);
    virtual void NotifyConnect(net::SocketHandle socket);
    virtual void CloseConnection(net::SocketHandle socket);
    virtual void NotifyRead(net::SocketHandle socket);
    virtual void NotifyWrite(net::SocketHandle socket);

    // Data transfer. Each receive reads at most what is waiting. A send hands the bytes to the
    // platform at once when nothing is waiting before them; what the platform does not take is
    // kept, in order, in the outgoing queue and handed over at the next FD_WRITE, before any later
    // send's bytes. The result is what the platform took of this text now (-1 when it took
    // nothing because there was no room, or because earlier bytes are still waiting).
    // A send that would make the queue hold more than kMaxQueued bytes is refused whole with
    // ESocketError; closing the connection drops the queue.
    int SendBytes(const char *buffer, int count);
    int SendString(const QByteArray &text);
    int ReceiveBytes(char *buffer, int count);
    QByteArray ReceiveString();

    void Open(const QByteArray &host, const QByteArray &address, const QByteArray &service,
              quint16 port, bool blocking);

    net::SocketHandle SocketHandle() const { return FSocket; }
    bool Connected() const { return FConnected; }
    // A TLS connection whose TCP connection is up but whose handshake has not completed.
    bool Handshaking() const { return FTcpUp && !FConnected; }
    // The session of a TLS connection (from its TCP connect to its close), else null.
    const net::TlsSession *Tls() const { return FTls.get(); }
    // The files of later TLS connections (a CA to trust, the client's certificate and key).
    void SetTlsOptions(const net::TlsOptions &options) { FTlsOptions = options; }
    TLookupPhase LookupPhase() const { return FLookupState; }
    const net::SockAddr &AddressRecord() const { return FAddr; }
    unsigned NotifyMask() const { return FAsyncStyles; }
    void SetNotifyMask(unsigned mask);
    // Bytes accepted by a send and not yet handed to the platform.
    qint64 QueuedBytes() const { return FOutQueue.size(); }
    static constexpr qint64 kMaxQueued = net::OutgoingQueue::kMaxQueued;

    // Records told what goes over the connection; not owned, and they must outlive it or be
    // removed first.
    void AddTap(net::TrafficTap *tap);
    void RemoveTap(net::TrafficTap *tap);

    TSocketEventEvent OnSocketEvent;
    TSocketErrorEventCallback OnErrorEvent;
    TSocketTlsEvent OnTlsEvent;
    TSocketTrustEvent OnTlsTrust;

    void Lock() { FSocketLock.lock(); }
    void Unlock() { FSocketLock.unlock(); }

    // Message handling of the notification target.
    void HandleSocketNotification(const net::SocketNotifyEvent &msg);
    void HandleLookupComplete(const net::LookupCompleteEvent &msg);

protected:
    void Event(TSocketNotice notice);
    void Error(TErrorEvent kind, int &code);
    void AdvanceLookup(const QByteArray &host, const QByteArray &address, const QByteArray &service,
                       quint16 port, int queueSize, bool client);
    void StartConnect();
    void ApplyNotifyMask();
    void CheckSocketCall(bool failed, const char *api);
    QObject *NotifyWindow();
    // Releases an earlier attempt that is still resolving, connecting or failed, raising nothing.
    void ReleasePendingAttempt() noexcept;
    // Hands queued bytes to the platform until it has no room or the queue is empty.
    void FlushQueue();
    // A send failure other than "would block": reported, the connection closed, then raised.
    void SendFailed(int code);
    // The connect completed: the taps learn the connection's addresses.
    void TapConnected();
    // The socket is about to close: the taps are told, with whether the system will reset it.
    void TapClosed() noexcept;
    template <typename Fn>
    void Tap(Fn &&fn)
    {
        for (net::TrafficTap *tap : FTaps)
            fn(tap);
    }
    // Bytes as they went over the connection: every tap on a plain connection, the wire taps on
    // a TLS one; TapPlain: the plaintext of a TLS connection, to its plaintext taps.
    template <typename Fn>
    void TapWire(Fn &&fn)
    {
        for (net::TrafficTap *tap : FTaps)
            if (!FTls || tap->layer() == net::TrafficTap::Layer::Wire)
                fn(tap);
    }
    template <typename Fn>
    void TapPlain(Fn &&fn)
    {
        for (net::TrafficTap *tap : FTaps)
            if (tap->layer() == net::TrafficTap::Layer::Plaintext)
                fn(tap);
    }
    // Hands bytes to the platform as SendBytes did before TLS: at once when nothing waits, else
    // after what waits; the wire taps are told what the platform took.
    int SendWire(const char *buffer, int count);
    // One receive from the platform, told to nobody; -1 with the error in *code.
    int RecvWire(QByteArray *wire, int *code);
    void RecvFailed(int code);

    // TLS (winsocket_tls.cpp).
    void StartTls();
    // What the session did after a step: its secrets and records sent, then the step's outcome.
    void TlsAdvance(net::TlsSession::Step step);
    void TlsReceive();
    void TlsPeerClosed();
    // close_notify, when nothing else waits to go before it; then the session ends.
    void TlsClose();
    int TlsSend(const char *buffer, int count);
    void TlsEvent(TlsNotice notice);
    // The session's new secrets, to the wire taps.
    void TapSecrets();

    net::SocketHandle FSocket;
    bool FConnected;
    std::unique_ptr<QObject> FHandle; // the notification target, created on first need
    net::SockAddr FAddr;
    unsigned FAsyncStyles = net::Notify::Read | net::Notify::Write | net::Notify::Connect | net::Notify::Close;
    TLookupPhase FLookupState = lpNone;
    net::RequestHandle FGetHostData = 0;
    std::recursive_mutex FSocketLock;
    std::unique_ptr<char[]> FDataBuf;
    QByteArray FService;
    quint16 FPort = 0;
    bool FClient = false;
    int FQueueSize = 0;
    net::OutgoingQueue FOutQueue;
    std::vector<net::TrafficTap *> FTaps;
    QByteArray FTapHost; // the host or address of the last open, as given
    bool FTcpUp = false; // the TCP connection is up (before a TLS handshake completes too)
    net::TlsOptions FTlsOptions;
    std::unique_ptr<net::TlsSession> FTls;
    QByteArray FPlainIn; // plaintext received and not yet read
    QByteArray FWireIn;  // the buffer TLS records are received into, kept from one to the next
};

class TClientWinSocket : public TCustomWinSocket {
public:
    TClientWinSocket() : TCustomWinSocket(net::kInvalidSocket) {}
    void NotifyConnect(net::SocketHandle socket) override;

    TClientType ClientType() const { return FClientType; }
    void SetClientType(TClientType value);

private:
    TClientType FClientType = ctNonBlocking;
};
