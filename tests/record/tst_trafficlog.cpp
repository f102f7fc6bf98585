// The traffic log: entries as text, and the log the real window writes during a session.

#include "app/records.h"
#include "record/trafficlog.h"
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/tlspeer.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTest>

using trafficlog::Direction;

// QTest::addColumn<Direction> and QFETCH keep table values in QVariant, which needs Direction
// registered as a metatype.
Q_DECLARE_METATYPE(Direction)

namespace {
// Turns a UTF-16 literal into bytes through cp1254::fromUnicode, so a row can give status bytes as
// the program's code page holds them and expect the same text back in the entry.
QByteArray cp(const char16_t *text)
{
    return cp1254::fromUnicode(QString::fromUtf16(text));
}
} // namespace

class TestTrafficLog : public QObject {
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The stamp `entries` expects for the moment it fixes: 23 characters with milliseconds
        // padded to three digits (7 gives 007), then two spaces, 25 in all.
        const QString t = QStringLiteral("2026-12-10 09:05:03.007  ");
        // Continuation lines start under the first hex byte: 25 for the stamp plus 20 for label,
        // count and gap ("received        36  "), 45 columns.
        const QString more = QString(45, u' ');

        QTest::newRow("status in code page text")
            << Direction::Status << cp(u"127.0.0.1 Bağlanıyor...")
            << t + "status              127.0.0.1 Bağlanıyor...\n";
        // A status entry has no count or hex column; a control byte in its text becomes its
        // control picture, tab here.
        QTest::newRow("status with a control byte shown")
            << Direction::Status << QByteArray("a\tb") << t + "status              a\u2409b\n";
        // QByteArray::fromHex skips the space, so the request is 12 bytes; the hex column is
        // padded to 16 slots, so the text column starts where it does for a full line.
        QTest::newRow("a Modbus request")
            << Direction::Sent << QByteArray::fromHex("000100000006110300 6b0003")
            << t + "sent            12  00 01 00 00 00 06 11 03 00 6B 00 03              "
                   "\u2400\u2401\u2400\u2400\u2400\u2406\u2411\u2403\u2400k\u2400\u2403\n";
        // CR, LF and DEL each get a visible control picture in the text column, while the hex
        // column keeps their values.
        QTest::newRow("line ends and DEL visible")
            << Direction::Sent << QByteArray("AT\r\n\x7f")
            << t + "sent             5  41 54 0D 0A 7F                                   AT\u240D\u240A\u2421\n";
        // Each byte keeps its hex, and one that the code page gives no character becomes U+FFFD in
        // the text column instead of being dropped.
        QTest::newRow("Turkish capitals, undefined bytes")
            << Direction::Received << QByteArray("\xD0\xDC\xDE\xDD\xD6\xC7\x81\xFD\x80")
            << t + "received         9  D0 DC DE DD D6 C7 81 FD 80                       ĞÜŞİÖÇ\uFFFDı€\n";
        // Sixteen bytes fill the first line exactly, so no continuation line follows.
        QTest::newRow("exactly one line of 16")
            << Direction::Received << QByteArray("0123456789abcdef")
            << t + "received        16  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n";
        // 36 bytes split 16, 16 and 4; later lines carry no stamp, label or count, and the last
        // pads its hex so its text lines up.
        QTest::newRow("continuation lines under the first")
            << Direction::Received << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz")
            << t + "received        36  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n" + more +
                   "67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76  ghijklmnopqrstuv\n" + more +
                   "77 78 79 7A                                      wxyz\n";
        // With no bytes the entry ends after the count: no hex or text column and no trailing
        // spaces.
        QTest::newRow("a send of nothing") << Direction::Sent << QByteArray() << t + "sent             0\n";
    }
    void entries()
    {
        QFETCH(Direction, direction);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QDateTime when(QDate(2026, 12, 10), QTime(9, 5, 3, 7));
        // The entry comes back as UTF-8 bytes, so it is decoded before being compared with the
        // expected QString.
        QCOMPARE(QString::fromUtf8(trafficlog::entry(when, direction, bytes)), expected);
    }

    // A moment outside the years 1 to 9999 has a longer stamp; the entry still holds it whole.
    void stampsOfAnyYear()
    {
        const QByteArray text(40, 's');
        for (const int year : {-1, 10000, 275759}) {
            const QDateTime when(QDate(year, 1, 2), QTime(3, 4, 5, 6));
            // The expected stamp is built with the same format, since years outside four digits
            // make it longer than 23 characters.
            const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            const QByteArray e = trafficlog::entry(when, Direction::Status, text);
            // A single newline shows the longer stamp did not push the 40-byte status text onto a
            // second line.
            QVERIFY2(e.startsWith(stamp.toLatin1() + "  status") && e.endsWith(text + '\n') && e.count('\n') == 1,
                     e.constData());
        }
    }

    void aSessionIsLoggedInOrder()
    {
        LoopbackServer server;
        MainWindowFixture f;
        TfMain &w = f.open();
        const QString path = f.dir.filePath(QStringLiteral("run.log"));
        auto records = std::make_unique<Records>(w, QString(), path);
        w.cmb2->SetText(server.portText());
        w.btnbaglan->click();
        QVERIFY(spinUntil([&] { return f.connected(); }));
        QVERIFY(server.waitForClient());
        // With ch1 checked the bytes sent are not the typed text: the log below expects five
        // bytes, "AT+" then CR LF, for "AT#043".
        w.ch1->setChecked(true);
        w.Edit1->SetText("AT#043");
        w.btngonder->click();
        QVERIFY(server.waitForReceived(5));
        server.send("OK\r\n");
        QVERIFY(spinUntil([&] { return w.Memo3->Text().size() > 0; }));
        server.closeClient();
        QVERIFY(spinUntil([&] { return f.notConnected(); }));
        // Written while the program runs, without waiting for its end.
        QVERIFY(spinUntil([&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Kesildi");
        }));
        // Ends the record before the file is read as a whole.
        records.reset();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // Every entry ends in a newline, so the split leaves one empty string last; taking it
        // checks that and removes it.
        QCOMPARE(lines.takeLast(), QString());
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
        for (QString &line : lines) {
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
            // Drops the 25-character stamp prefix the pattern just matched, leaving lines that do
            // not depend on the clock.
            line = line.mid(25);
        }
        QCOMPARE(lines, (QStringList{
                            "status              127.0.0.1 Bağlanıyor...",
                            "status              127.0.0.1 Bağlanıldı.",
                            "sent             5  41 54 2B 0D 0A                                   AT+\u240D\u240A",
                            "received         4  4F 4B 0D 0A                                      OK\u240D\u240A",
                            "status              127.0.0.1 Bağlantı Kesildi.",
                        }));
    }

    // Over TLS the log holds the plaintext and the TLS status line, never the records.
    void aTlsSessionIsLoggedAsPlaintext()
    {
        MainWindowFixture f;
        const tlstest::Pki pki(f.dir.path());
        tlstest::Server server({pki.serverCert, pki.serverKey, {}, 0, true, {}});
        TfMain &w = f.open();
        // Gives the window the test CA, so the server's certificate can be verified.
        w.SetTlsCommandLine({pki.caCert, {}, {}});
        const QString path = f.dir.filePath(QStringLiteral("run.log"));
        auto records = std::make_unique<Records>(w, QString(), path);
        w.cmb1->SetText("tls://localhost");
        w.cmb2->SetText(server.portText());
        w.btnbaglan->click();
        QVERIFY(spinUntil([&] { return f.connected(); }));
        // Unchecked, so PING goes out as typed, four bytes.
        w.ch1->setChecked(false);
        w.Edit1->SetText("PING");
        w.btngonder->click();
        QVERIFY(server.waitForReceived(4));
        server.send("PONG");
        QVERIFY(spinUntil([&] { return w.Memo3->Text().size() > 0; }));
        w.btnkes->click();
        records.reset();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        for (QString &line : lines)
            line = line.mid(25);
        // Connecting, connected, TLS status, sent, received and disconnected; the first is not
        // compared.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1], QStringLiteral("status              tls://localhost Bağlanıldı."));
        // Only the start is compared; whatever follows "SHA-256 " is not checked.
        QVERIFY2(lines[2].startsWith(QStringLiteral("status              TLS 1.3, TLS_AES_256_GCM_SHA384; CN=localhost; SHA-256 ")),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("sent             4  50 49 4E 47                                      PING"));
        QCOMPARE(lines[4], QStringLiteral("received         4  50 4F 4E 47                                      PONG"));
        QCOMPARE(lines[5], QStringLiteral("status              tls://localhost Bağlantı Kesildi."));
    }
};

QTEST_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
