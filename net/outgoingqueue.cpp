/*
 * Keeps the waiting bytes as a deque of copied chunks, the first read from m_head, with m_bytes as
 * their running total.
 */
#include "net/outgoingqueue.h"

namespace net {

void OutgoingQueue::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_chunks.emplace_back(bytes.data(), bytes.size());
    m_bytes += bytes.size();
}

void OutgoingQueue::clear() noexcept
{
    m_chunks.clear();
    m_head = 0;
    m_bytes = 0;
}

QByteArrayView OutgoingQueue::front() const
{
    const QByteArray &chunk = m_chunks.front();
    return QByteArrayView(chunk.constData() + m_head, qMin<qsizetype>(chunk.size() - m_head, 1 << 30));
}

void OutgoingQueue::taken(qsizetype n)
{
    m_bytes -= n;
    m_head += n;
    // A 10-byte chunk with 4 taken leaves m_head at 4, so front then offers the last 6.
    if (m_head == m_chunks.front().size()) {
        m_chunks.pop_front();
        m_head = 0;
    }
}

} // namespace net
