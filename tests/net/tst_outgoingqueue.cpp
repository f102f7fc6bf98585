// The outgoing queue on its own: order, the bound, dropping, and flushing through a send that
// takes all, part or none of what it is offered. No socket is needed.

#include "net/outgoingqueue.h"

#include <QTest>

#include <algorithm>
#include <utility>

using net::OutgoingQueue;

class TestOutgoingQueue : public QObject {
    Q_OBJECT
private slots:
    // Sends that take at most `each` bytes a call, and nothing once `room` bytes were taken; the
    // queue hands over exactly the oldest bytes, and the rest once there is room again.
    void flushHandsOverTheOldestBytesFirst_data()
    {
        QTest::addColumn<QByteArrayList>("appended");
        QTest::addColumn<qint64>("each");
        QTest::addColumn<qint64>("room");
        QTest::newRow("all at once") << QByteArrayList{"abc", "de", "f"} << qint64(1000) << qint64(1000);
        QTest::newRow("a byte a call") << QByteArrayList{"abc", "de", "f"} << qint64(1) << qint64(1000);
        QTest::newRow("no room after part of the first") << QByteArrayList{"abcdef", "gh"} << qint64(4) << qint64(2);
        QTest::newRow("no room at a chunk's end") << QByteArrayList{"abc", "def"} << qint64(3) << qint64(3);
        QTest::newRow("no room across chunks") << QByteArrayList{"ab", "cd", "ef"} << qint64(3) << qint64(5);
        QTest::newRow("no room at all") << QByteArrayList{"abc"} << qint64(3) << qint64(0);
        QTest::newRow("nothing waiting") << QByteArrayList{} << qint64(3) << qint64(3);
    }
    void flushHandsOverTheOldestBytesFirst()
    {
        QFETCH(QByteArrayList, appended);
        QFETCH(qint64, each);
        QFETCH(qint64, room);
        OutgoingQueue q;
        QByteArray all;
        for (const QByteArray &a : appended) {
            q.append(a);
            all += a;
        }
        QCOMPARE(q.size(), all.size());
        QByteArray sent;
        qint64 left = room;
        const auto send = [&](QByteArrayView bytes) -> qint64 {
            const qint64 n = std::min({each, left, qint64(bytes.size())});
            if (n == 0)
                return -1; // would block
            sent += bytes.first(n);
            left -= n;
            return n;
        };
        const qint64 last = q.flush(send);
        const qint64 expected = qMin<qint64>(room, all.size());
        QCOMPARE(sent, all.left(expected));
        QCOMPARE(q.size(), all.size() - expected);
        QCOMPARE(last < 0, expected < all.size());
        // Room again: the rest goes, in order, and nothing twice.
        left = all.size();
        QVERIFY(q.flush(send) >= 0);
        QCOMPARE(sent, all);
        QVERIFY(q.isEmpty());
    }

    // A send that would make the queue hold more than its bound does not fit, as a whole.
    void theBoundIsKeptExactly_data()
    {
        QTest::addColumn<qint64>("waiting");
        QTest::addColumn<qint64>("more");
        QTest::addColumn<bool>("fits");
        const qint64 max = OutgoingQueue::kMaxQueued;
        QTest::newRow("empty, the bound") << qint64(0) << max << true;
        QTest::newRow("empty, one over") << qint64(0) << max + 1 << false;
        QTest::newRow("up to the bound") << max - 10 << qint64(10) << true;
        QTest::newRow("one over the bound") << max - 10 << qint64(11) << false;
        QTest::newRow("full, nothing more") << max << qint64(0) << true;
        QTest::newRow("full, a byte") << max << qint64(1) << false;
    }
    void theBoundIsKeptExactly()
    {
        QFETCH(qint64, waiting);
        QFETCH(qint64, more);
        QFETCH(bool, fits);
        OutgoingQueue q;
        q.append(QByteArray(waiting, 'w'));
        QCOMPARE(q.fits(more), fits);
    }

    // Dropped when the connection ends: nothing of it goes later.
    void clearDropsEverything()
    {
        OutgoingQueue q;
        q.append("old");
        q.append("er");
        QByteArray sent;
        bool room = true; // for one byte
        QCOMPARE(q.flush([&](QByteArrayView b) -> qint64 {
                     if (!std::exchange(room, false))
                         return -1;
                     sent += b.first(1);
                     return 1;
                 }),
                 qint64(-1));
        QCOMPARE(q.size(), 4);
        q.clear();
        QVERIFY(q.isEmpty());
        q.append("new");
        q.flush([&](QByteArrayView b) -> qint64 { sent += b; return b.size(); });
        QCOMPARE(sent, QByteArray("onew")); // the first byte went before the drop
    }
};

QTEST_GUILESS_MAIN(TestOutgoingQueue)
#include "tst_outgoingqueue.moc"
