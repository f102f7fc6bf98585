// The pure text rules of the send path and the received display, by table: byte escapes as the
// send box decodes them, decimal lines as the decimal pane shows arrivals. No window needed.

#include "terminal/escapes.h"
#include "tests/support/bytes.h"
#include "ui/decimaltext.h"

#include <QTest>

// Checks decodeEscapes against a table of typed text and sent bytes, and the decimal writer
// against its own length count and a listing built here; every call is pure, so no window is
// built.
class TestTextRules : public QObject {
    Q_OBJECT
private slots:
    void escapes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("#065") << QByteArray("#065") << QByteArray("A");
        QTest::newRow("#256") << QByteArray("#256") << bytes({0});
        QTest::newRow("#300") << QByteArray("#300") << bytes({44});
        QTest::newRow("#999") << QByteArray("#999") << bytes({231});
        QTest::newRow("#-12") << QByteArray("#-12") << bytes({244});
        QTest::newRow("#+12") << QByteArray("#+12") << bytes({12});
        QTest::newRow("#$41") << QByteArray("#$41") << QByteArray("A");
        QTest::newRow("#x41") << QByteArray("#x41") << QByteArray("A");
        QTest::newRow("#X41") << QByteArray("#X41") << QByteArray("A");
        QTest::newRow("#$ff") << QByteArray("#$ff") << bytes({255});
        QTest::newRow("#xFF") << QByteArray("#xFF") << bytes({255});
        QTest::newRow("#0x7") << QByteArray("#0x7") << bytes({7});
        QTest::newRow("#-$1") << QByteArray("#-$1") << bytes({255});
        QTest::newRow("#-01") << QByteArray("#-01") << bytes({255});
        QTest::newRow("# 65") << QByteArray("# 65") << QByteArray("A");
        QTest::newRow("#  5") << QByteArray("#  5") << bytes({5});
        QTest::newRow("# -1") << QByteArray("# -1") << bytes({255});
        QTest::newRow("# $F") << QByteArray("# $F") << bytes({15});
        QTest::newRow("#65 at the end") << QByteArray("x#65") << QByteArray("xA");
        QTest::newRow("#6 at the end") << QByteArray("#6") << bytes({6});
        QTest::newRow("#$ at the end") << QByteArray("#$") << QByteArray("$");
        QTest::newRow("#abc") << QByteArray("#abc") << QByteArray("abc");
        QTest::newRow("#12a") << QByteArray("#12a") << QByteArray("12a");
        QTest::newRow("#65 and a letter") << QByteArray("#65b") << QByteArray("65b");
        QTest::newRow("#65 and a blank") << QByteArray("#65 ") << QByteArray("65 ");
        QTest::newRow("three blanks") << QByteArray("#   ") << QByteArray("   ");
        // A # with nothing after it vanishes; in ##065 the first # is dropped and the second still
        // starts an escape.
        QTest::newRow("a # that ends the text") << QByteArray("ab#") << QByteArray("ab");
        QTest::newRow("##065") << QByteArray("##065") << QByteArray("A");
        // A decoded # is not read again: #035 yields # and the 065 after it stays as text.
        QTest::newRow("#035 gives a plain #") << QByteArray("#035065") << QByteArray("#065");
        QTest::newRow("50#%") << QByteArray("50#%") << QByteArray("50%");
        // Only #065 decodes before CR LF; #65 takes the \r as its third character, which is not a
        // digit, so the text stays as typed.
        QTest::newRow("#65 before CR LF") << QByteArray("#65\r\n") << QByteArray("65\r\n");
        QTest::newRow("#065 before CR LF") << QByteArray("#065\r\n") << QByteArray("A\r\n");
        QTest::newRow("#010") << QByteArray("#010") << QByteArray("\n");
        // Bytes above 127 outside an escape pass unchanged.
        QTest::newRow("high bytes pass") << QByteArray("\xFE\xF0") << QByteArray("\xFE\xF0");
    }
    void escapes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sent);
        QCOMPARE(decodeEscapes(text), sent);
    }

    // decimalLine writes each byte in decimal followed by '-', so Hi (72, 105) gives 72-105- and
    // empty input gives empty output; decimalLength must always equal that output's size.
    void decimalLines()
    {
        QCOMPARE(decimalLine("Hi"), QByteArray("72-105-"));
        QCOMPARE(decimalLine({}), QByteArray());
        QCOMPARE(decimalLine(bytes({0, 9, 10, 99, 100, 128, 255})), QByteArray("0-9-10-99-100-128-255-"));
        QByteArray all, expected;
        for (int v = 0; v < 256; ++v) {
            all += char(v);
            expected += QByteArray::number(v) + '-';
        }
        QByteArray many; // long enough for every way the length is counted
        for (int i = 0; i < 9000; ++i)
            many += char((i * 7919) % 256);
        QCOMPARE(decimalLength(many), decimalLine(many).size());
        // A slice starting at offset 3 with an odd length checks the count away from the buffer's
        // start.
        QCOMPARE(decimalLength(many.mid(3, 4099)), decimalLine(many.mid(3, 4099)).size());
        for (qsizetype n = 0; n <= all.size(); ++n) { // every ending: nothing past 4 bytes a byte
            const QByteArray part = all.left(n);
            // The buffer holds 4 bytes per input byte, the most one byte needs (255-), plus 4
            // guard bytes of '#' that must stay untouched.
            QByteArray out(4 * n + 4, '#');
            const qsizetype length = writeDecimalLine(part, out.data());
            QCOMPARE(length, decimalLength(part));
            // part is the first n byte values in order, so its line is a prefix of expected.
            QCOMPARE(out.left(length), expected.left(length));
            QCOMPARE(out.mid(4 * n), QByteArray("####"));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
