/*
 * Holds a client connection's settings and its Active state, and drives an owned TClientWinSocket
 * from them. The setters throw while the connection is active, unless a stored form is being read.
 * SetActive goes to ApplyActive, which opens or closes the inner socket. The inner socket's
 * callbacks, wired in the constructor, come back through FireEvent, and outside design and loading
 * only FireEvent sets FActive.
 */
#include "net/clientsocket.h"

namespace {
// Texts are compared with only the ASCII letters folded, so the stored spelling stays.
bool sameText(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

void TAbstractSocket::SetActive(bool value)
{
    // Setting false while a handshake runs still passes, even though FActive is already false:
    // with value false and Handshaking true, false || !true is false, so ApplyActive can end the
    // attempt.
    if (value == FActive && (value || !Handshaking()))
        return;
    if (FDesigning || FLoading)
        FActive = value;
    // While loading, opening waits for Loaded(), which applies the stored FActive.
    if (!FLoading)
        ApplyActive(value);
}

void TAbstractSocket::Loaded()
{
    // Cleared first, so the setters again refuse changes while the connection is active.
    FLoading = false;
    ApplyActive(FActive);
}

void TAbstractSocket::SetText(QByteArray &field, const QByteArray &value)
{
    if (sameText(field, value))
        return;
    if (FActive && !FLoading)
        throw ESocketError(socketmsg::CantChangeWhileActive);
    field = value;
}

void TAbstractSocket::SetHost(const QByteArray &value)
{
    SetText(FHost, value);
}

void TAbstractSocket::SetAddress(const QByteArray &value)
{
    SetText(FAddress, value);
}

void TAbstractSocket::SetService(const QByteArray &value)
{
    SetText(FService, value);
}

void TAbstractSocket::SetPort(int value)
{
    if (value == FPort)
        return;
    if (FActive && !FLoading)
        throw ESocketError(socketmsg::CantChangeWhileActive);
    FPort = value;
}

void TCustomSocket::FireEvent(TCustomWinSocket *socket, TSocketNotice notice)
{
    const auto call = [&](const TSocketNotifyEvent &handler) {
        if (handler)
            handler(this, socket);
    };
    switch (notice) {
    case snLookup: call(OnLookup); break;
    case snConnecting: call(OnConnecting); break;
    // FActive changes before the handler runs, so OnConnect and OnDisconnect already see the new
    // state.
    case snConnect: FActive = true; call(OnConnect); break;
    case snDisconnect: FActive = false; call(OnDisconnect); break;
    case snListen: FActive = true; call(OnListen); break;
    case snAccept: call(OnAccept); break;
    case snWrite: call(OnWrite); break;
    case snRead: call(OnRead); break;
    }
}

void TCustomSocket::FireError(TCustomWinSocket *socket, TErrorEvent kind, int &code)
{
    if (OnError)
        OnError(this, socket, kind, code);
}

TClientSocket::TClientSocket() : FClientSocket(std::make_unique<TClientWinSocket>())
{
    FClientSocket->OnSocketEvent = [this](TCustomWinSocket *s, TSocketNotice n) { FireEvent(s, n); };
    FClientSocket->OnErrorEvent = [this](TCustomWinSocket *s, TErrorEvent k, int &c) { FireError(s, k, c); };
    FClientSocket->OnTlsEvent = [this](TCustomWinSocket *, TlsNotice n, const net::TlsSession &session) {
        if (OnTls)
            OnTls(this, n, session);
    };
    FClientSocket->OnTlsTrust = [this](TCustomWinSocket *, const net::TlsSession &session) {
        // An unset OnTlsTrust answers false, which refuses the certificate.
        return OnTlsTrust && OnTlsTrust(this, session);
    };
}

TClientSocket::~TClientSocket() = default;

void TClientSocket::ApplyActive(bool value)
{
    if (!value && FClientSocket->Handshaking()) {
        FClientSocket->CloseConnection(FClientSocket->SocketHandle());
        return;
    }
    // Nothing is opened or closed in design, or when the inner socket's connection already matches
    // value.
    if (value == FClientSocket->Connected() || FDesigning)
        return;
    if (FClientSocket->Connected()) {
        FClientSocket->CloseConnection(FClientSocket->SocketHandle());
        return;
    }
    // Only the low 16 bits of FPort are used, so 65616 becomes port 80.
    FClientSocket->Open(FHost, FAddress, FService, static_cast<quint16>(FPort & 0xFFFF),
                        FClientSocket->ClientType() == ctBlocking);
}
