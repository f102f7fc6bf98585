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

qint64 OutgoingQueue::flush(const Send &send)
{
    qint64 last = 0;
    while (!m_chunks.empty()) {
        const QByteArray &chunk = m_chunks.front();
        // A send of at most 1 GiB at a time: the platform's count is an int.
        const QByteArrayView rest(chunk.constData() + m_head, qMin<qsizetype>(chunk.size() - m_head, 1 << 30));
        last = send(rest);
        if (last <= 0)
            return last;
        const qsizetype taken = qMin<qsizetype>(qsizetype(last), rest.size());
        m_bytes -= taken;
        m_head += taken;
        if (m_head == chunk.size()) {
            m_chunks.pop_front();
            m_head = 0;
        }
    }
    return last;
}

} // namespace net
