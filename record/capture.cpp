/*
 * Turns the connection events reported through the traffic tap into pcapng blocks appended to the
 * record file, one connection at a time. Each public event stamps m_now once, so every segment it
 * writes shares that moment. Each segment then goes through segment, the one place that builds the
 * made-up headers, frames them and advances the sender's sequence number. connected must come
 * first: data and closes are dropped while m_open is false, and failed and closed clear it.
 */
#include "record/capture.h"

#include "core/codepage.h"
#include "net/hostaddress.h"
#include "record/pcapng.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <chrono>

using tcpheaders::ACK;
using tcpheaders::FIN;
using tcpheaders::PSH;
using tcpheaders::RST;
using tcpheaders::SYN;

namespace {

constexpr quint16 kWindow = 0xFFFF; // scaled by 2^14: about 1 GiB
constexpr quint32 kInterface = 0;
constexpr int kConnectionReset = 10054;

// MSS 65495, a no-op, window scale 14: the options of both SYNs.
constexpr char kSynOptions[] = {2, 4, char(0xFF), char(0xD7), 1, 3, 3, 14};

quint64 nowMicros()
{
    using namespace std::chrono;
    return quint64(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace

CaptureRecorder::CaptureRecorder(const QByteArray &application) : m_application(application) {}

CaptureRecorder::~CaptureRecorder() = default;

// A false return comes from the record file, which reports the failure itself. On success the
// section header and the one interface description are flushed at once, ahead of any connection.
bool CaptureRecorder::create(const QString &path)
{
    if (!m_file.create(path))
        return false;
    const QByteArray comment =
        "TCP connections of " + m_application +
        ", recorded by the program itself. The bytes and their moments are as sent and received; the IP and "
        "TCP headers are made up from the connection's addresses (handshake, sequence numbers, windows; no pure "
        "ACKs).";
    m_file.append(pcapng::sectionHeader(m_application, comment));
    // This is the first interface of the section, so it gets id 0, the kInterface that every
    // packet block names.
    m_file.append(pcapng::interfaceDescription(pcapng::kLinkTypeRaw, 0xFFFF, "miraven",
                                               "connections made by " + m_application));
    m_file.flush();
    return true;
}

void CaptureRecorder::segment(Side from, quint8 flags, QByteArrayView payload, QByteArrayView options,
                              const QByteArray &comment)
{
    const Side to = from == Local ? Remote : Local;
    tcpheaders::Segment s;
    s.from = m_end[from];
    s.to = m_end[to];
    s.ipId = m_ipId[from]++;
    s.seq = m_next[from];
    // Only the opening SYN lacks ACK; every other segment acknowledges all that the other side has
    // sent so far.
    s.ack = (flags & ACK) ? m_next[to] : 0;
    s.flags = flags;
    s.window = kWindow;
    s.options = options;
    const QByteArray headers = tcpheaders::headers(s, payload);
    const pcapng::PacketFrame frame =
        pcapng::packetFrame(kInterface, m_now, quint32(headers.size() + payload.size()), comment);
    m_file.append(frame.head);
    m_file.append(headers);
    m_file.append(payload);
    m_file.append(frame.tail);
    // SYN and FIN each take one sequence number. After the handshake each side's next number is
    // its random initial number plus 1, and a 100-byte send then moves it on by 100.
    m_next[from] += quint32(payload.size()) + ((flags & (SYN | FIN)) ? 1 : 0);
}

void CaptureRecorder::connected(const net::SockAddr &local, const net::SockAddr &remote, const QByteArray &host)
{
    if (m_file.failed())
        return;
    m_now = nowMicros();
    m_open = true;
    m_end[Local] = local;
    m_end[Remote] = remote;
    m_next[Local] = QRandomGenerator::global()->generate();
    m_next[Remote] = QRandomGenerator::global()->generate();
    const QString hostText = cp1254::toUnicode(host);
    const QByteArray comment = (QString::fromUtf8(m_application) +
                                // One arg() for all: a host holding "%1" stays as it is.
                                QStringLiteral(": connection to %1 port %2, %3 to %4")
                                    .arg(hostText, QString::number(qFromBigEndian(remote.port)),
                                         net::hostaddress::endpointText(m_end[Local]), net::hostaddress::endpointText(m_end[Remote])))
                                   .toUtf8();
    // Both SYNs carry the same options, and only the first carries the connection's comment; the
    // final ACK carries neither.
    const QByteArrayView options(kSynOptions, sizeof kSynOptions);
    segment(Local, SYN, {}, options, comment);
    segment(Remote, SYN | ACK, {}, options);
    segment(Local, ACK, {});
}

void CaptureRecorder::secrets(QByteArrayView keyLog)
{
    if (m_file.failed() || keyLog.isEmpty())
        return;
    // The first secrets make the file its owner's alone, and once that succeeds it is not tried
    // again; if it fails, these secrets are not written.
    if (!m_restricted && !(m_restricted = m_file.restrictToOwner()))
        return;
    m_file.append(pcapng::decryptionSecrets(keyLog));
}

void CaptureRecorder::data(Side from, QByteArrayView bytes)
{
    if (!m_open || m_file.failed())
        return;
    m_now = nowMicros();
    while (!bytes.isEmpty()) {
        // A longer run of bytes becomes consecutive segments with the same timestamp, their
        // sequence numbers continuing across each split.
        const qsizetype n = qMin(bytes.size(), tcpheaders::kMaxPayload);
        segment(from, PSH | ACK, bytes.first(n));
        bytes = bytes.sliced(n);
    }
}

void CaptureRecorder::sent(QByteArrayView bytes)
{
    data(Local, bytes);
}

void CaptureRecorder::received(QByteArrayView bytes)
{
    data(Remote, bytes);
}

void CaptureRecorder::peerClosed()
{
    if (!m_open || m_file.failed())
        return;
    m_now = nowMicros();
    segment(Remote, FIN | ACK, {});
}

void CaptureRecorder::failed(int code)
{
    if (!m_open || m_file.failed())
        return;
    m_now = nowMicros();
    // Only this code is drawn as a reset from the peer; any other error is drawn as a reset sent
    // from here, with the code in its comment.
    if (code == kConnectionReset)
        segment(Remote, RST | ACK, {}, {}, "connection reset by the peer (" + QByteArray::number(code) + ")");
    else
        segment(Local, RST | ACK, {}, {}, "connection ended with error " + QByteArray::number(code));
    m_open = false;
}

void CaptureRecorder::closed(bool reset)
{
    if (!m_open || m_file.failed())
        return;
    m_now = nowMicros();
    // A reset stands for a local close that left received bytes unread; any other close is an
    // orderly FIN from here.
    if (reset)
        segment(Local, RST | ACK, {}, {}, "closed here with received bytes unread");
    else
        segment(Local, FIN | ACK, {});
    m_open = false;
}
