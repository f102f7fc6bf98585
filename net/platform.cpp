/*
 * Carries out Platform's calls on the sys layer, handing out its own socket and request handles.
 * Each socket's Entry is found by handle in sockets and by descriptor in byDescriptor, two maps
 * that closesocket and remake keep in step. The selector reports readiness by descriptor to
 * onNotify, which posts a SocketNotifyEvent when the socket's mask selects that event. Lookups
 * stay in lookups until their posted result is accepted or they are cancelled. The calls named in
 * Call first consume a failure queued by failNext.
 */
#include "net/platform.h"

#include "core/codepage.h"
#include "net/hostaddress.h"
#include "net/sys.h"
#include "net/wsaerrors.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QtEndian>

#include <cstring>
#include <map>
#include <memory>

namespace net {

QEvent::Type SocketNotifyEvent::eventType()
{
    // Registered once, on first use, through the static local, so every event of this class
    // carries the same type; the lookup event registers its own.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

SocketNotifyEvent::SocketNotifyEvent(SocketHandle s, unsigned ev, int err)
    : QEvent(eventType()), socket(s), event(ev), error(err)
{
}

QEvent::Type LookupCompleteEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

LookupCompleteEvent::LookupCompleteEvent(RequestHandle r, int err, QByteArray d)
    : QEvent(eventType()), request(r), error(err), data(std::move(d))
{
}

namespace {

// One open socket: its current descriptor and that descriptor's family, plus the target and mask
// from asyncSelect; a mask of 0 means nothing is selected, and the QPointer turns null when the
// target is destroyed.
struct Entry {
    sys::Descriptor fd = sys::kNoDescriptor;
    std::uint16_t family = SockAddr::IPv4;
    QPointer<QObject> target;
    unsigned mask = 0;
};

// posted turns true once the result is queued; onHostResult then ignores a late answer, and
// acceptLookup accepts only posted entries.
struct Lookup {
    QPointer<QObject> target;
    bool posted = false;
};

} // namespace

struct Platform::Private {
    // The selector reaches onNotify through this; as a member it is destroyed together with the
    // Private it calls.
    explicit Private(Platform *owner) : q(owner), selector([this](sys::Descriptor fd, unsigned event, int error) {
        onNotify(fd, event, error);
    })
    {
    }
    Platform *q;
    // Both counters start at 1, so 0 is never a request handle and the asynchronous lookups can
    // return 0 for failure.
    SocketHandle nextHandle = 1;
    RequestHandle nextRequest = 1;
    std::map<SocketHandle, std::unique_ptr<Entry>> sockets;
    std::map<sys::Descriptor, SocketHandle> byDescriptor;
    std::map<RequestHandle, Lookup> lookups;
    // At most one pending code per call; fault() removes it when used, so each failNext fails one
    // call.
    std::map<Call, int> faults;
    QObject context; // receives the results of host lookups
    sys::Selector selector;

    bool fault(Call call)
    {
        auto it = faults.find(call);
        if (it == faults.end())
            return false;
        q->m_lastError = it->second;
        faults.erase(it);
        return true;
    }

    Entry *entry(SocketHandle s)
    {
        auto it = sockets.find(s);
        if (it == sockets.end()) {
            q->m_lastError = wsa::ENOTSOCK_;
            return nullptr;
        }
        return it->second.get();
    }

    // The socket made anew for another family before its connect, in the mode and with the
    // notifications it had; the old one stays when the new one cannot be made (*error).
    bool remake(Entry &e, std::uint16_t family, int *error)
    {
        // A pending Socket failure also fails this remake, so failNext(Call::Socket) can fail an
        // IPv6 connect.
        if (fault(Call::Socket)) {
            *error = q->m_lastError;
            return false;
        }
        const sys::Descriptor fd = sys::openStream(family, error);
        if (fd == sys::kNoDescriptor)
            return false;
        // The handle is read before the old mapping is erased, and the new descriptor maps to that
        // same handle, so the target keeps seeing one handle across the change.
        const SocketHandle h = byDescriptor.at(e.fd);
        selector.forget(e.fd);
        byDescriptor.erase(e.fd);
        sys::close(e.fd);
        e.fd = fd;
        e.family = family;
        byDescriptor[fd] = h;
        // A socket with mask 0 was never selected, so nothing is selected for its new descriptor
        // either.
        if (e.mask != 0)
            selector.select(fd, e.mask);
        return true;
    }

    // A notification of the system's: posted to the socket's target when it selected the event.
    void onNotify(sys::Descriptor fd, unsigned event, int error)
    {
        auto it = byDescriptor.find(fd);
        // A descriptor missing from the map belongs to a closed socket; its notification is
        // dropped.
        if (it == byDescriptor.end())
            return;
        const Entry &e = *sockets.at(it->second);
        if (e.target && (e.mask & event))
            QCoreApplication::postEvent(e.target, new SocketNotifyEvent(it->second, event, error));
    }

    void onHostResult(RequestHandle request, const QHostInfo &info)
    {
        auto it = lookups.find(request);
        // Missing means cancelled or already accepted; posted means a result is already queued.
        if (it == lookups.end() || it->second.posted)
            return; // cancelled
        int error = 0;
        QByteArray data;
        // HostNotFound gives HOST_NOT_FOUND_, any other QHostInfo error TRY_AGAIN_, and a found
        // name with no IPv4 or IPv6 address, or whose zone names no interface, NO_DATA_.
        if (info.error() == QHostInfo::HostNotFound) {
            error = wsa::HOST_NOT_FOUND_;
        } else if (info.error() != QHostInfo::NoError) {
            error = wsa::TRY_AGAIN_;
        } else {
            error = wsa::NO_DATA_;
            SockAddr address;
            if (const auto chosen = hostaddress::choose(info.addresses());
                chosen && hostaddress::toSockAddr(*chosen, &address)) {
                data = hostaddress::encode(address);
                error = 0;
            }
        }
        deliverLookup(it, error, data);
    }

    void deliverLookup(std::map<RequestHandle, Lookup>::iterator it, int error, const QByteArray &data)
    {
        // With the target destroyed nothing can accept the result, so the entry is removed at
        // once.
        if (!it->second.target) {
            lookups.erase(it);
            return;
        }
        // Set before posting, so acceptLookup takes the event when it arrives.
        it->second.posted = true;
        QCoreApplication::postEvent(it->second.target, new LookupCompleteEvent(it->first, error, data));
    }
};

Platform &Platform::instance()
{
    // Never destroyed: notifications may still be handled while statics are torn down.
    static Platform *platform = new Platform;
    return *platform;
}

Platform::Platform() : d(new Private(this))
{
}

Platform::~Platform()
{
    delete d;
}

int Platform::startup()
{
    if (d->fault(Call::Startup))
        return m_lastError;
    return sys::startup();
}

int Platform::cleanup()
{
    if (d->fault(Call::Cleanup))
        return kSocketError;
    if (const int error = sys::cleanup()) {
        m_lastError = error;
        return kSocketError;
    }
    return 0;
}

SocketHandle Platform::socket()
{
    if (d->fault(Call::Socket))
        return kInvalidSocket;
    // Every socket starts as IPv4, matching Entry's default family; connect remakes it for IPv6.
    const sys::Descriptor fd = sys::openStream(SockAddr::IPv4, &m_lastError);
    if (fd == sys::kNoDescriptor)
        return kInvalidSocket;
    const SocketHandle h = d->nextHandle++;
    auto e = std::make_unique<Entry>();
    e->fd = fd;
    d->sockets.emplace(h, std::move(e));
    d->byDescriptor[fd] = h;
    return h;
}

int Platform::connect(SocketHandle s, const SockAddr &addr)
{
    if (d->fault(Call::Connect))
        return kSocketError;
    Entry *e = d->entry(s);
    if (!e)
        return kSocketError;
    int err = 0;
    sys::ConnectResult r;
    // Only a change of family remakes the socket. When that fails, Outcome with err takes the
    // failed-connect path: returned at once in blocking mode, handed to connectDone otherwise.
    if (addr.family != e->family && !d->remake(*e, addr.family, &err))
        r = sys::ConnectResult::Outcome; // told like any connect that failed at once
    else
        r = sys::connect(e->fd, addr, &err);

    if (e->mask == 0) { // blocking mode: the call's own outcome
        if (r == sys::ConnectResult::Connected)
            return 0;
        m_lastError = err;
        return kSocketError;
    }

    // In the select model a connect always answers "would block"; its outcome comes as FD_CONNECT.
    if (r == sys::ConnectResult::Connected || r == sys::ConnectResult::Outcome) {
        // Both outcomes known now go through the selector, 0 for Connected and err for a failure,
        // while the call itself still answers EWOULDBLOCK_.
        d->selector.connectDone(e->fd, r == sys::ConnectResult::Connected ? 0 : err);
        m_lastError = wsa::EWOULDBLOCK_;
        return kSocketError;
    }
    if (r == sys::ConnectResult::InProgress) {
        d->selector.connectStarted(e->fd);
        m_lastError = wsa::EWOULDBLOCK_;
        return kSocketError;
    }
    // Any other result reports err from this call directly, even in the select model.
    m_lastError = err;
    return kSocketError;
}

int Platform::send(SocketHandle s, const char *buf, int len)
{
    if (d->fault(Call::Send))
        return kSocketError;
    Entry *e = d->entry(s);
    if (!e)
        return kSocketError;
    const qint64 r = sys::send(e->fd, buf, len, &m_lastError);
    if (r < 0) {
        // The selector hears of a blocked send only for a selected socket; with mask 0 nothing is
        // watched.
        if (m_lastError == wsa::EWOULDBLOCK_ && e->mask)
            d->selector.sendBlocked(e->fd);
        return kSocketError;
    }
    return int(r);
}

int Platform::recv(SocketHandle s, char *buf, int len)
{
    Entry *e = d->entry(s);
    if (!e)
        return kSocketError;
    int result;
    // Unlike send, the handle is checked before a queued failure is consumed, so an unknown handle
    // leaves that failure pending.
    if (d->fault(Call::Recv)) {
        result = kSocketError;
    } else {
        const qint64 r = sys::recv(e->fd, buf, len, &m_lastError);
        result = r < 0 ? kSocketError : int(r);
    }
    // Told after every recv on a selected socket, failed or not, in line with the rule that
    // FD_READ waits for a recv call.
    if (e->mask)
        d->selector.received(e->fd);
    return result;
}

int Platform::closesocket(SocketHandle s)
{
    if (d->fault(Call::CloseSocket))
        return kSocketError;
    auto it = d->sockets.find(s);
    if (it == d->sockets.end()) {
        m_lastError = wsa::ENOTSOCK_;
        return kSocketError;
    }
    Entry &e = *it->second;
    // The selector forgets the descriptor and its mapping goes before it is closed; the Entry is
    // erased last because e refers into it.
    d->selector.forget(e.fd);
    d->byDescriptor.erase(e.fd);
    sys::close(e.fd);
    d->sockets.erase(it);
    return 0;
}

int Platform::ioctlFionread(SocketHandle s, unsigned long *waiting)
{
    Entry *e = d->entry(s);
    if (!e || !sys::bytesWaiting(e->fd, waiting, &m_lastError))
        return kSocketError;
    return 0;
}

int Platform::getsockname(SocketHandle s, SockAddr *addr)
{
    Entry *e = d->entry(s);
    if (!e || !sys::address(e->fd, sys::End::Local, addr, &m_lastError))
        return kSocketError;
    return 0;
}

int Platform::getpeername(SocketHandle s, SockAddr *addr)
{
    Entry *e = d->entry(s);
    if (!e || !sys::address(e->fd, sys::End::Peer, addr, &m_lastError))
        return kSocketError;
    return 0;
}

int Platform::ioctlFionbio(SocketHandle s, bool nonBlocking)
{
    Entry *e = d->entry(s);
    if (!e)
        return kSocketError;
    sys::setNonBlocking(e->fd, nonBlocking);
    return 0;
}

int Platform::asyncSelect(SocketHandle s, QObject *target, unsigned mask)
{
    Entry *e = d->entry(s);
    if (!e)
        return kSocketError;
    e->target = target;
    // A null target forces mask 0 whatever mask was passed, so select is given 0 and onNotify
    // posts nothing.
    e->mask = target ? mask : 0;
    d->selector.select(e->fd, e->mask);
    return 0;
}

RequestHandle Platform::asyncGetHostByName(QObject *target, const QByteArray &host)
{
    if (d->fault(Call::AsyncGetHostByName))
        return 0;
    const RequestHandle request = d->nextRequest++;
    // Recorded before any answer, since deliverLookup works on this entry even for answers given
    // at once.
    auto it = d->lookups.emplace(request, Lookup{target, false}).first;
    const QString text = cp1254::toUnicode(host);
    const hostaddress::Literal literal = hostaddress::parse(text);
    if (literal.kind == hostaddress::Literal::Name) {
        // The result arrives through d->context; the functor captures this, which lives for the
        // whole run because instance never destroys the Platform.
        QHostInfo::lookupHost(text, &d->context,
                              [this, request](const QHostInfo &info) { d->onHostResult(request, info); });
        return request;
    }
    // An IPv6 address needs no lookup: answered at once, delivered like any other result.
    SockAddr address;
    // Malformed text, or an IPv6 literal whose zone names no interface, is answered
    // HOST_NOT_FOUND_.
    if (literal.kind == hostaddress::Literal::IPv6 && hostaddress::toSockAddr(literal.address, &address))
        d->deliverLookup(it, 0, hostaddress::encode(address));
    else
        d->deliverLookup(it, wsa::HOST_NOT_FOUND_, {});
    return request;
}

RequestHandle Platform::asyncGetServByName(QObject *target, const QByteArray &service, const QByteArray &protocol)
{
    if (d->fault(Call::AsyncGetServByName))
        return 0;
    const RequestHandle request = d->nextRequest++;
    auto it = d->lookups.emplace(request, Lookup{target, false}).first;
    // A local file lookup: answered at once, delivered like any other lookup result.
    if (const std::uint16_t port = sys::servicePort(service, protocol)) {
        // The two port bytes are copied as servicePort gave them; 0 means no such service and
        // gives NO_DATA_.
        d->deliverLookup(it, 0, QByteArray(reinterpret_cast<const char *>(&port), 2));
    } else {
        d->deliverLookup(it, wsa::NO_DATA_, {});
    }
    return request;
}

int Platform::cancelAsyncRequest(RequestHandle request)
{
    if (d->fault(Call::CancelAsyncRequest))
        return kSocketError;
    auto it = d->lookups.find(request);
    if (it == d->lookups.end()) {
        m_lastError = wsa::EINVAL_;
        return kSocketError;
    }
    // The lookup itself is left to finish and its result is dropped (aborting a lookup that
    // has a receiver functor leaks the functor); a result already posted but not yet handled
    // is dropped on delivery.
    d->lookups.erase(it);
    return 0;
}

SockAddr Platform::gethostbyname(const QByteArray &host)
{
    const QString text = cp1254::toUnicode(host);
    const hostaddress::Literal literal = hostaddress::parse(text);
    std::optional<QHostAddress> chosen;
    if (literal.kind == hostaddress::Literal::IPv6)
        chosen = literal.address;
    else if (literal.kind == hostaddress::Literal::Name)
        chosen = hostaddress::choose(QHostInfo::fromName(text).addresses());
    SockAddr address;
    if (!chosen || !hostaddress::toSockAddr(*chosen, &address))
        return SockAddr{};
    return address;
}

std::uint16_t Platform::getservbyname(const QByteArray &service, const QByteArray &protocol)
{
    return sys::servicePort(service, protocol);
}

std::uint32_t Platform::inet_addr(const QByteArray &dotted)
{
    return sys::inetAddr(dotted);
}

void Platform::failNext(Call call, int code)
{
    // A second failNext for the same call replaces the pending code.
    d->faults[call] = code;
}

void Platform::clearFaults()
{
    d->faults.clear();
}

void Platform::postNotification(SocketHandle s, unsigned event, int error)
{
    auto it = d->sockets.find(s);
    // Unlike onNotify, the mask is not checked, so a test can post any event to a socket that has
    // a target.
    if (it != d->sockets.end() && it->second->target)
        QCoreApplication::postEvent(it->second->target, new SocketNotifyEvent(s, event, error));
}

int Platform::openSocketCount() const
{
    return int(d->sockets.size());
}

bool Platform::acceptNotification(const SocketNotifyEvent &e) const
{
    // Handles are never reused, so a notification of a closed socket never matches a later socket.
    return d->sockets.count(e.socket) != 0;
}

bool Platform::acceptLookup(const LookupCompleteEvent &e)
{
    auto it = d->lookups.find(e.request);
    // Erasing on acceptance means the same request cannot be accepted twice.
    if (it == d->lookups.end() || !it->second.posted)
        return false;
    d->lookups.erase(it);
    return true;
}

} // namespace net
