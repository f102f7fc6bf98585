#pragma once
// What a connection accepted for sending and the platform has not taken yet: bytes in order,
// at most kMaxQueued of them. A send that would make it hold more is refused whole by the
// connection (fits() answers before anything is kept); the queue is emptied when the
// connection ends. flush() hands the bytes, oldest first, to a send function that may take
// all, part or none of what it is offered.

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

namespace net {

class OutgoingQueue {
public:
    static constexpr qint64 kMaxQueued = 64 * 1024 * 1024;

    qint64 size() const { return m_bytes; }
    bool isEmpty() const { return m_bytes == 0; }
    // Whether count more bytes may wait.
    bool fits(qint64 count) const { return count <= kMaxQueued - m_bytes; }

    // Keeps bytes after everything already waiting.
    void append(QByteArrayView bytes);
    void clear() noexcept;

    // Offers the waiting bytes to send, oldest first, until they are all taken or send takes
    // nothing: send returns how many of the bytes it took (0 to all), or a negative number when
    // it took none (no room, or a failure the caller then looks at). What was taken leaves the
    // queue; the result is send's last answer, or 0 when nothing was waiting.
    template <typename Send>
    qint64 flush(Send &&send);

private:
    // What the first chunk still holds, at most 1 GiB (the platform's count is an int).
    QByteArrayView front() const;
    // The first n bytes of front() were taken.
    void taken(qsizetype n);

    std::deque<QByteArray> m_chunks; // in order; the first is sent from m_head
    qsizetype m_head = 0;
    qint64 m_bytes = 0;
};

template <typename Send>
qint64 OutgoingQueue::flush(Send &&send)
{
    qint64 last = 0;
    while (!m_chunks.empty()) {
        const QByteArrayView rest = front();
        last = send(rest);
        if (last <= 0)
            return last;
        taken(qMin<qsizetype>(qsizetype(last), rest.size()));
    }
    return last;
}

} // namespace net
