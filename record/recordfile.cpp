#include "record/recordfile.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/system.h"
#include "core/systemtext.h"

#include <QDir>

#include <utility>

RecordFile::RecordFile()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFlushDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecordFile::flush);
}

RecordFile::~RecordFile()
{
    flush();
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_writer.join();
    }
    // Whatever was found and not said yet is said now: the loop that would have said it may
    // have ended already.
    takeFailure();
    sayFailure();
}

bool RecordFile::create(const QString &path)
{
    m_path = path;
    QString reason;
    if (!os::createForWriting(m_file, path, &reason)) {
        fail(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    m_buffer.reserve(kBufferRoom);
    m_writer = std::thread([this] { writerLoop(); });
    return true;
}

void RecordFile::append(QByteArrayView bytes)
{
    if (m_failed || !m_writer.joinable())
        return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushBytes)
        flush();
    else if (!m_timer.isActive())
        m_timer.start();
}

void RecordFile::flush()
{
    m_timer.stop();
    takeFailure();
    if (m_failed || m_buffer.isEmpty() || !m_writer.joinable())
        return;
    QByteArray next;
    {
        std::unique_lock lock(m_mutex);
        // Room for it, unless the writer has stopped (then nothing waits for it any more).
        m_changed.wait(lock, [&] { return m_queuedBytes < kMaxQueuedBytes || !m_writeFailure.isEmpty(); });
        if (!m_writeFailure.isEmpty()) {
            m_buffer.clear();
        } else {
            m_queuedBytes += m_buffer.size();
            m_queue.push_back(std::move(m_buffer));
            if (!m_spare.empty()) {
                next = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
    }
    m_changed.notify_all();
    if (next.capacity() == 0)
        next.reserve(kBufferRoom);
    m_buffer = std::move(next);
}

void RecordFile::writerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopped, everything written
        QByteArray chunk = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // A write that takes part of the bytes is tried again with the rest: the system says
        // why only when a write takes nothing (a disk that fills takes what fits first).
        QString failure;
        for (qsizetype done = 0; done < chunk.size();) {
            const qint64 n = m_file.write(chunk.constData() + done, chunk.size() - done);
            if (n <= 0) {
                failure = QStringLiteral("Cannot write to file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(m_path), trimmedSystemText(m_file.errorString()));
                break;
            }
            done += n;
        }
        lock.lock();
        m_queuedBytes -= chunk.size();
        if (!failure.isEmpty()) {
            m_writeFailure = failure;
            m_queue.clear();
            m_queuedBytes = 0;
            lock.unlock();
            m_changed.notify_all();
            // The window learns it from its own thread (the queued call goes with this object).
            QMetaObject::invokeMethod(this, [this] { takeFailure(); }, Qt::QueuedConnection);
            return;
        }
        chunk.resize(0);
        if (m_spare.size() < 2)
            m_spare.push_back(std::move(chunk));
        m_changed.notify_all();
    }
}

bool RecordFile::restrictToOwner()
{
    if (m_failed || !m_writer.joinable())
        return false;
    QString reason;
    if (!os::restrictToOwner(m_file, m_path, &reason)) {
        fail(QStringLiteral("Cannot make file \"%1\" readable by its owner alone, as a record holding secrets "
                            "must be. %2. The record ends here.")
                 .arg(QDir::toNativeSeparators(m_path), reason));
        return false;
    }
    return true;
}

void RecordFile::takeFailure()
{
    if (m_failed)
        return; // the first failure is the one said
    QString failure;
    {
        std::lock_guard lock(m_mutex);
        failure = m_writeFailure;
    }
    if (!failure.isEmpty())
        fail(failure);
}

void RecordFile::fail(const QString &message)
{
    m_failed = true;
    m_timer.stop();
    m_buffer = QByteArray();
    m_unsaid = message;
    // Said from the event loop: the failure may be found in the middle of a send or a receive.
    // When the record ends first, its destructor says it.
    QTimer::singleShot(0, this, &RecordFile::sayFailure);
}

void RecordFile::sayFailure()
{
    if (m_unsaid.isEmpty())
        return;
    const Exception e(std::exchange(m_unsaid, QString()).toStdString());
    guard::report(e);
}
