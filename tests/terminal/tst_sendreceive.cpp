/*
 * Drives a terminal window's send and receive paths end to end against a loopback server, one
 * fresh window and server per test. init connects the window to the server's port and wraps the
 * socket's read handler so each handled read bumps a counter. sentBy and arrive turn an action or
 * a push from the server into something a test can wait on: bytes the server got, or one more
 * handled read. Tests cover the send box's #nnn escapes and CR LF option, the echo pane, the line
 * caps of all three panes, Enter key handling, the not-connected guard, large and queued sends,
 * peer resets and the text and decimal receive panes.
 */
#include "net/platform.h"
#include "net/wsaerrors.h"
#include "tests/support/bytes.h"
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

class TestSendReceive : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    // Owns the window; cleanup destroys it before the server so the client closes first.
    std::unique_ptr<MainWindowFixture> f;

    TfMain &w() { return *f->window; }

    // Sends what the server should see and waits for it.
    QByteArray sentBy(const std::function<void()> &action)
    {
        // Only the bytes after this mark are returned, so earlier traffic never leaks in; the wait
        // ends at the first growth or after 2000 ms, when an empty result makes the comparison
        // fail instead of hanging.
        const qsizetype before = server->received().size();
        action();
        spinUntil([&] { return server->received().size() > before; }, 2000);
        return server->received().mid(before);
    }
    // Pushes bytes from the server and waits until the window has shown them as one arrival.
    int arrivals = 0;
    void arrive(const QByteArray &data)
    {
        // Counts reads handled by the wrapper installed in init, not bytes, so a test waits for
        // the window itself to have shown the data.
        const int before = arrivals;
        server->send(data);
        QVERIFY(spinUntil([&] { return arrivals > before; }));
    }

private slots:
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        f = std::make_unique<MainWindowFixture>();
        // Connecting, then waiting on both the window and the server, must finish before Memo1 is
        // cleared, so connection status lines never reach the comparisons.
        f->open();
        w().cmb2->SetText(server->portText());
        w().btnbaglan->click();
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QVERIFY(server->waitForClient());
        w().Memo1->Clear();
        arrivals = 0;
        // Calls the window's own CS1Read first, then counts, so a counted arrival is already on
        // screen.
        w().CS1.OnRead = [this](TCustomSocket *s, TCustomWinSocket *sock) {
            w().CS1Read(s, sock);
            ++arrivals;
        };
    }
    void cleanup()
    {
        f.reset();
        server.reset();
        // Clears any faults injected into the platform layer so they cannot carry into the next
        // test.
        net::platform().clearFaults();
    }

    // Traced rows: "ABC#013" turns #013 into byte 13 and CR LF is added, giving 65 66 67 13 13 10,
    // while the pane shows the lone CR as a break. "#65" has only two digits, so it is sent as
    // text; "#%" drops the '#'; byte zero is sent but ends what the pane shows.
    void sendBoxEndToEnd_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("pane");
        QTest::newRow("ABC#013") << QByteArray("ABC#013") << true << bytes({65, 66, 67, 13, 13, 10}) << QByteArray("ABC\r\n\r\n");
        QTest::newRow("A#000B") << QByteArray("A#000B") << true << bytes({65, 0, 66, 13, 10}) << QByteArray("A");
        QTest::newRow("empty with CR LF") << QByteArray() << true << QByteArray("\r\n") << QByteArray("\r\n");
        QTest::newRow("#65 at the end with CR LF") << QByteArray("#65") << true << bytes({54, 53, 13, 10}) << QByteArray("65\r\n");
        QTest::newRow("#065 at the end with CR LF") << QByteArray("#065") << true << QByteArray("A\r\n") << QByteArray("A\r\n");
        QTest::newRow("#010") << QByteArray("#010") << false << QByteArray("\n") << QByteArray("\r\n");
        QTest::newRow("50#%") << QByteArray("50#%") << false << QByteArray("50%") << QByteArray("50%");
        QTest::newRow("every high byte") << QByteArray("\x80\xFE\xFF") << false << QByteArray("\x80\xFE\xFF") << QByteArray("\x80\xFE\xFF");
    }
    void sendBoxEndToEnd()
    {
        QFETCH(QByteArray, typed);
        QFETCH(bool, crlf);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, pane);
        w().Edit1->SetText(typed);
        w().ch1->setChecked(crlf);
        QCOMPARE(sentBy([&] { w().btngonder->click(); }), sent);
        // The echo goes to Memo1 exactly as the pane column says, not as the bytes sent.
        QCOMPARE(w().Memo1->Text(), pane);
        QCOMPARE(w().Memo1->SelStart(), pane.size()); // caret at the end
        QCOMPARE(w().Edit1->Text(), typed); // the box keeps its text
    }

    void echoContinuesAfterAByteZeroAndAfterAStatusLine()
    {
        w().ch1->setChecked(true);
        w().Edit1->SetText("A#000B");
        w().btngonder->click();
        w().Edit1->SetText("C");
        w().btngonder->click();
        // The first send shows only "A" because of byte zero; the second echoes "C" and its CR LF
        // on the same line.
        QCOMPARE(w().Memo1->Text(), QByteArray("AC\r\n"));
        w().Memo1->SetText("ab");
        w().Memo1->AddLine("line"); // after an unfinished line: a break, then the line without one
        w().gonder("x");
        QCOMPARE(w().Memo1->Text(), QByteArray("ab\r\nlinex"));
    }

    // With nothing typed and no CR LF the pane keeps its text, but the selection collapses to the
    // end: SelStart 2, length 0.
    void emptySendWithoutCrLfChangesNothingButTheCaret()
    {
        w().Memo1->SetText("ab");
        w().Memo1->Select(0, 1);
        w().ch1->setChecked(false);
        w().Edit1->SetText("");
        w().btngonder->click();
        QCOMPARE(w().Memo1->Text(), QByteArray("ab"));
        QCOMPARE(w().Memo1->SelStart(), 2);
        QCOMPARE(w().Memo1->SelLength(), 0);
    }

    void lineCapClearsTheSentPane()
    {
        // 10000 lines is still under the cap; one more line passes it.
        w().Memo1->SetText(QByteArray("x\r\n").repeated(10000));
        w().gonder("y\r\n"); // 10001 lines: cleared, the new text included
        QCOMPARE(w().Memo1->Text(), QByteArray());
        w().gonder("z");
        QCOMPARE(w().Memo1->Text(), QByteArray("z"));
    }

    void enterInTheSendBox()
    {
        w().ch1->setChecked(true);
        w().Edit1->setFocus();
        w().Edit1->SetText("hi");
        w().Edit1->setCursorPosition(2);
        // The press, the auto-repeat pair and the shifted release together must produce a single
        // "hi\r\n".
        const QByteArray sent = sentBy([&] {
            QTest::keyPress(w().Edit1, Qt::Key_Return);
            QCOMPARE(w().Edit1->Text(), QByteArray("hi")); // Enter never enters the box
            // Held down: auto-repeated presses and releases send nothing.
            QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(w().Edit1, &repeatPress);
            QApplication::sendEvent(w().Edit1, &repeatRelease);
            QTest::keyRelease(w().Edit1, Qt::Key_Return, Qt::ShiftModifier); // modifiers are not looked at
        });
        QCOMPARE(sent, QByteArray("hi\r\n"));
        QCOMPARE(w().Memo1->Text(), QByteArray("hi\r\n"));
    }

    void guardPopsOncePerKeyReleaseWhileNotConnected()
    {
        // After btnkes the window is not connected, so every send attempt meets the guard instead
        // of the socket.
        w().btnkes->click();
        const QByteArray paneBefore = w().Memo1->Text();
        ModalAnswerer answer;
        w().Edit1->setFocus();
        // Three typed keys give three releases and so three messages, while the characters still
        // go into the box.
        QTest::keyClicks(w().Edit1, "abc");
        QVERIFY(spinUntil([&] { return answer.seen() == 3; })); // the last release settles first
        QCOMPARE(answer.texts.first(), QStringLiteral("Öncelikle Port Bağlantısını Yapmalısınız."));
        QCOMPARE(w().Edit1->Text(), QByteArray("abc"));
        w().btngonder->click(); // and the button: nothing is sent or echoed
        QCOMPARE(answer.seen(), 4);
        QCOMPARE(w().Memo1->Text(), paneBefore);
        QCOMPARE(server->received(), QByteArray());
    }

    // Key sequences as X11 delivers them. A held key comes as release/press pairs with equal
    // timestamps, and under load their auto-repeat flag is missing.
    void heldEnterSendsOnce_data()
    {
        QTest::addColumn<int>("pairs");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("tapped") << 0 << false;
        QTest::newRow("held, pairs flagged as auto-repeat") << 20 << true;
        QTest::newRow("held, the flag lost under load") << 20 << false;
    }
    // With 20 pairs the presses run from 1000 in 33 ms steps to 1660, each release sharing its
    // press's timestamp; the final release at 1700 must yield one "h", sent without CR LF because
    // ch1 is unchecked.
    void heldEnterSendsOnce()
    {
        QFETCH(int, pairs);
        QFETCH(bool, flagged);
        w().ch1->setChecked(false);
        w().Edit1->setFocus();
        w().Edit1->SetText("h");
        const auto key = [&](QEvent::Type type, quint64 time, bool repeat) {
            QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
            e.setTimestamp(time);
            QApplication::sendEvent(w().Edit1, &e);
        };
        quint64 time = 1000;
        key(QEvent::KeyPress, time, false);
        for (int i = 0; i < pairs; ++i) {
            time += 33;
            key(QEvent::KeyRelease, time, flagged);
            key(QEvent::KeyPress, time, flagged);
        }
        // The final release carries no repeat flag and a later timestamp, so it is the one that
        // ends the hold.
        key(QEvent::KeyRelease, time + 40, false);
        QVERIFY(server->waitForReceived(1));
        // Then a tap of another key and one more Enter: each is a release of its own.
        QTest::keyClick(w().Edit1, Qt::Key_End);
        // Pressed and released 60 ms apart, after the End key, this Enter counts as a fresh one
        // and sends the second "h".
        key(QEvent::KeyPress, time + 500, false);
        key(QEvent::KeyRelease, time + 560, false);
        QVERIFY(server->waitForReceived(2));
        QVERIFY(spinUntil([&] { return w().Memo1->Text().size() >= 2; }));
        QCOMPARE(server->received(), QByteArray("hh"));
        QCOMPARE(w().Memo1->Text(), QByteArray("hh"));
    }

    // The send box holds and sends a megabyte whole; a pasted line break ends what is pasted.
    void aMegabytePasteIsSentWhole()
    {
        // Distinct first and last bytes make a cut at either end show up in the comparison.
        QByteArray text(1 << 20, 'm');
        text[0] = 'A';
        text[text.size() - 1] = 'Z';
        // The clipboard holds Unicode, so the bytes pass through the cp1254 code page on the way
        // in.
        QGuiApplication::clipboard()->setText(cp1254::toUnicode(text));
        w().Edit1->clear();
        w().Edit1->paste();
        QCOMPARE(w().Edit1->Text().size(), text.size());
        w().ch1->setChecked(true);
        w().btngonder->click();
        QVERIFY(server->waitForReceived(text.size() + 2));
        QVERIFY(server->received() == text + "\r\n");
    }

    void aSendAfterAResetByThePeer()
    {
        // The macro skips the test where the platform does not report resets.
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server->resetClient();
        const QString resetLine = QStringLiteral("Hata Oluştu. Hata Kodu:10054");
        QVERIFY(spinUntil([&] { return f->statusLines().contains(resetLine); }));
        // The reset line alone leaves the window connected; only the next send brings the
        // disconnected line.
        QVERIFY(f->connected());
        w().Memo1->Clear();
        w().gonder("x");
        // The error line, then the disconnected line; the text is echoed as always.
        QCOMPARE(f->statusLines(), (QStringList{resetLine, QStringLiteral("127.0.0.1 Bağlantı Kesildi."), "x"}));
        QVERIFY(f->notConnected());
        QVERIFY(f->exceptions.isEmpty());
    }

    // A peer that stops reading: every send is echoed at once and reaches the peer whole, in
    // order, when it reads again.
    void aSlowReaderGetsEveryByte()
    {
        // With the server not reading, the 200 sends of 32002 bytes each, 6400400 in all, must
        // still be echoed in full at once.
        server->setReading(false);
        QByteArray expected;
        for (int i = 0; i < 200; ++i) {
            const QByteArray text = QByteArray(32000, char('a' + i % 26)) + "\r\n";
            w().gonder(text);
            expected += text;
        }
        QCOMPARE(w().Memo1->Text().size(), expected.size());
        // Bytes still held in the socket's outgoing queue show that sending did not block.
        QVERIFY(w().CS1.Socket()->QueuedBytes() > 0);
        server->setReading(true);
        QVERIFY(server->waitForReceived(expected.size()));
        QCOMPARE(server->received().size(), expected.size());
        QVERIFY(server->received() == expected);
        QVERIFY(f->exceptions.isEmpty());
    }

    // A send that would pass the outgoing queue's bound is refused whole and not echoed.
    void aSendPastTheQueueBoundIsRefused()
    {
        server->setReading(false);
        const QByteArray big(16 << 20, 'b');
        // Fills the queue with 16 MiB sends for as long as one more still fits under kMaxQueued,
        // so the next one must pass it.
        while (w().CS1.Socket()->QueuedBytes() + big.size() <= TCustomWinSocket::kMaxQueued)
            w().gonder(big);
        w().Memo1->Clear();
        // Clearing the pane and the exception list leaves only the refused send to count.
        f->exceptions.clear();
        w().Edit1->SetText(big);
        w().ch1->setChecked(false);
        w().btngonder->click(); // through the guard, as a user's click
        QCOMPARE(f->exceptions.size(), 1);
        QVERIFY(f->exceptions.first().startsWith(QStringLiteral("Can't send %1 bytes").arg(big.size())));
        QCOMPARE(w().Memo1->Text(), QByteArray());
        QVERIFY(f->connected());
    }

    // Memo2 shows the text, and Memo3 shows each arrival as one line of decimals, each followed by
    // '-'. A lone CR or LF shows as CR LF, so "A\r" then "\nB" gives "A\r\n\r\nB", and byte zero
    // ends that arrival's text.
    void receivedDisplay_data()
    {
        QTest::addColumn<QList<QByteArray>>("arrivals");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("decimal");
        using L = QList<QByteArray>;
        QTest::newRow("Hi CR LF") << L{bytes({72, 105, 13, 10})} << QByteArray("Hi\r\n") << QByteArray("72-105-13-10-\r\n");
        QTest::newRow("A 0 B then C") << L{bytes({65, 0, 66}), "C"} << QByteArray("AC") << QByteArray("65-0-66-\r\n67-\r\n");
        QTest::newRow("CR then LF") << L{"A\r", "\nB"} << QByteArray("A\r\n\r\nB") << QByteArray("65-13-\r\n10-66-\r\n");
        QTest::newRow("ab then cd") << L{"ab", "cd"} << QByteArray("abcd") << QByteArray("97-98-\r\n99-100-\r\n");
        QTest::newRow("LF CR") << L{"\n\r"} << QByteArray("\r\n\r\n") << QByteArray("10-13-\r\n");
        QTest::newRow("high bytes") << L{bytes({128, 0xFE, 255})} << QByteArray("\x80\xFE\xFF") << QByteArray("128-254-255-\r\n");
    }
    void receivedDisplay()
    {
        QFETCH(QList<QByteArray>, arrivals);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, decimal);
        // One arrival per list item, each waited for, so every item becomes its own decimal line.
        for (const QByteArray &a : arrivals)
            arrive(a);
        QCOMPARE(w().Memo2->Text(), text);
        QCOMPARE(w().Memo3->Text(), decimal);
        QCOMPARE(w().Memo2->SelStart(), text.size());
        QCOMPARE(w().Memo3->SelStart(), decimal.size());
    }

    void highBytesShowAsTheCodePage()
    {
        arrive("\xDE\xFE\xD0\xF0\xDD\xFD");
        // Bytes above 127 are shown through the cp1254 code page, not as Latin-1.
        QCOMPARE(MainWindowFixture::shown(w().Memo2), QStringLiteral("ŞşĞğİı"));
    }

    void anArrivalWithNothingWaiting()
    {
        arrive("ab");
        // A read with no data waiting leaves the text pane as it is but adds an empty line to the
        // decimal pane.
        w().CS1Read(&w().CS1, w().CS1.Socket());
        QCOMPARE(w().Memo2->Text(), QByteArray("ab"));
        QCOMPARE(w().Memo3->Text(), QByteArray("97-98-\r\n\r\n"));
    }

    void eachPaneHasItsOwnLineCap()
    {
        // The text pane starts at 10000 lines and the decimal pane at 9999, so one arrival puts
        // them on opposite sides of the cap.
        w().Memo2->SetText(QByteArray("t\r\n").repeated(10000));
        for (int i = 0; i < 9999; ++i)
            w().Memo3->AddDecimalLine("d");
        arrive("z\n"); // the text pane passes 10000 lines, the decimal pane reaches 10000
        QCOMPARE(w().Memo2->Text(), QByteArray());
        QCOMPARE(w().Memo3->LineCount(), 10000);
        arrive("y"); // now the decimal pane passes it
        // Memo2 was cleared by the first arrival, so it now holds only the new text.
        QCOMPARE(w().Memo2->Text(), QByteArray("y"));
        QCOMPARE(w().Memo3->Text(), QByteArray());
    }

    void aResetInTheMiddleOfAFlood()
    {
        // The flood is queued before the skip check, so the reset lands while data is still
        // arriving.
        server->send(QByteArray(1 << 20, 'f'));
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server->resetClient();
        QVERIFY(spinUntil([&] { return f->statusLines().contains(QStringLiteral("Hata Oluştu. Hata Kodu:10054")); }));
        QVERIFY(f->connected()); // as a reset always leaves it
        QVERIFY(f->exceptions.isEmpty());
    }
};

// Runs every private slot, with init before and cleanup after each test.
QTEST_MAIN(TestSendReceive)
#include "tst_sendreceive.moc"
