/*
 * Drives the terminal's main window through its connect and disconnect buttons against a loopback
 * server. It checks the status lines the window writes, the stored settings file and the
 * exceptions raised. Faults are injected through net::platform, and cleanup clears them after each
 * case. Cases with a peer that resets are skipped where resets are not reported. Most cases wait
 * with spinUntil, because connecting completes asynchronously.
 */
#include "net/platform.h"
#include "net/wsaerrors.h"
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QTest>

using net::platform;

namespace {
// These suffixes follow the host in the status lines, and each begins with a blank.
const QString kConnecting = QStringLiteral(" Bağlanıyor...");
const QString kConnected = QStringLiteral(" Bağlanıldı.");
const QString kDisconnected = QStringLiteral(" Bağlantı Kesildi.");
// The error line carries only the code, with no host.
QString errorLine(int code)
{
    return QStringLiteral("Hata Oluştu. Hata Kodu:%1").arg(code);
}
} // namespace

class TestController : public QObject {
    Q_OBJECT

    // Connects the window to the server, as a user would.
    void connectTo(MainWindowFixture &f, LoopbackServer &server, const QByteArray &host = "127.0.0.1")
    {
        // The count is taken first so the wait below asks for one more client than before, even
        // when the server already served others.
        const int clients = server.clientCount();
        f.window->cmb1->SetText(host);
        f.window->cmb2->SetText(server.portText());
        f.window->btnbaglan->click();
        // Both sides must see the connection: the window reports it and the server accepts the
        // client.
        QVERIFY(spinUntil([&] { return f.connected(); }));
        QVERIFY(server.waitForClient(clients + 1));
    }

private slots:
    // Clearing here keeps an injected fault from reaching the next case.
    void cleanup() { platform().clearFaults(); }

    void firstStartShowsTheDefaults()
    {
        MainWindowFixture f;
        f.open();
        QCOMPARE(f.window->cmb1->Text(), QByteArray("127.0.0.1"));
        QCOMPARE(f.window->cmb2->Text(), QByteArray("9988"));
        // At first start the settings file is written with CRLF line ends, holding the port
        // section and the macro section.
        QVERIFY(f.settingsFile().startsWith("[PORT]\r\ncmb1=127.0.0.1\r\ncmb2=9988\r\n[MAKRO]\r\nMAKRO1=\r\n"));
        QVERIFY(f.exceptions.isEmpty());
        QVERIFY(f.notConnected());
    }

    void connectAndDisconnect()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        f.window->cmb2->SetText(server.portText());
        f.window->btnbaglan->click();
        // Nothing yet: the lookup is asynchronous; the settings are stored after the open returned.
        QVERIFY(f.statusLines().isEmpty());
        QVERIFY(f.notConnected());
        // The settings are written before it is known whether the connection succeeds.
        QVERIFY(f.settingsFile().contains("cmb2=" + server.portText() + "\r\n"));
        QVERIFY(spinUntil([&] { return f.connected(); }));
        // The connecting and connected lines both name the host as typed.
        QCOMPARE(f.statusLines(), (QStringList{"127.0.0.1" + kConnecting, "127.0.0.1" + kConnected}));
        f.window->btnkes->click();
        QCOMPARE(f.statusLines().last(), "127.0.0.1" + kDisconnected);
        QVERIFY(f.notConnected());
        QVERIFY(server.waitForClientClosed());
        QVERIFY(f.exceptions.isEmpty());
    }

    void refusedAddsOnlyTheErrorLine()
    {
        MainWindowFixture f;
        f.open();
        f.window->cmb2->SetText(QByteArray::number(closedPort()));
        f.window->btnbaglan->click();
        // For a refused connection (10061), only the error line follows the connecting line, with
        // no disconnected line.
        QVERIFY(spinUntil([&] { return f.statusLines().contains(errorLine(10061)); }));
        QCOMPARE(f.statusLines(), (QStringList{"127.0.0.1" + kConnecting, errorLine(10061)}));
        QVERIFY(f.notConnected());
        // A second press tries again.
        LoopbackServer server;
        f.window->cmb2->SetText(server.portText());
        f.window->btnbaglan->click();
        QVERIFY(spinUntil([&] { return f.connected(); }));
        QVERIFY(f.exceptions.isEmpty());
    }

    void unknownHost()
    {
        MainWindowFixture f;
        f.open();
        f.window->cmb1->SetText("no-such-host.invalid");
        f.window->btnbaglan->click();
        QVERIFY(spinUntil([&] { return f.statusLines().size() == 2; }));
        // A failed lookup gives the error line first, then the disconnected line, and no
        // connecting line.
        QCOMPARE(f.statusLines(), (QStringList{errorLine(11001), "no-such-host.invalid" + kDisconnected}));
        QVERIFY(f.notConnected());
    }

    void emptyHost()
    {
        MainWindowFixture f;
        f.open();
        f.window->cmb1->SetText("");
        f.window->btnbaglan->click();
        // Both lines come inside the press; the disconnected line begins with a blank.
        QCOMPARE(f.statusLines(), (QStringList{errorLine(1110), kDisconnected}));
        // The empty host is stored as it is.
        QVERIFY(f.settingsFile().contains("cmb1=\r\n"));
        QVERIFY(f.exceptions.isEmpty());
        // The next start shows and stores the default again.
        f.window.reset();
        f.open();
        QCOMPARE(f.window->cmb1->Text(), QByteArray("127.0.0.1"));
        QVERIFY(f.settingsFile().contains("cmb1=127.0.0.1\r\n"));
    }

    void peerClosesResetsAndAborts()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        connectTo(f, server);
        // An orderly close by the server shows only the disconnected line.
        server.closeClient(0);
        QVERIFY(spinUntil([&] { return f.notConnected(); }));
        QCOMPARE(f.statusLines().last(), "127.0.0.1" + kDisconnected);

        // A reset: the error line, and the window stays Connected.
        f.window->Memo1->Clear();
        connectTo(f, server);
        // The skip comes after the second connect, so the closing case above always runs.
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        server.resetClient(1);
        QVERIFY(spinUntil([&] { return f.statusLines().contains(errorLine(10054)); }));
        // After a reset the error line is the last line, and no disconnected line follows it.
        QCOMPARE(f.statusLines().last(), errorLine(10054));
        QVERIFY(f.connected());
        QVERIFY(f.window->kontrol()); // the guard still passes
        f.window->btnkes->click();
        QCOMPARE(f.statusLines().last(), "127.0.0.1" + kDisconnected);

        // 10053: the disconnected line first, then the error line.
        f.window->Memo1->Clear();
        connectTo(f, server);
        // A Close notification carrying the aborted code is posted straight to the window's socket
        // handle through the platform.
        platform().postNotification(f.window->CS1.Socket()->SocketHandle(), net::Notify::Close, wsa::ECONNABORTED_);
        QVERIFY(spinUntil([&] { return f.notConnected(); }));
        // mid(2) skips the connecting and connected lines of this connect.
        QCOMPARE(f.statusLines().mid(2), (QStringList{"127.0.0.1" + kDisconnected, errorLine(10053)}));
        QVERIFY(f.exceptions.isEmpty());
    }

    void aFailedSendClosesTheConnection()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        connectTo(f, server);
        f.window->Memo1->Clear();
        // The next send fails as if the peer had reset the connection.
        platform().failNext(net::Call::Send, wsa::ECONNRESET_);
        f.window->gonder("x");
        // The error line, the disconnected line, then the echo after them (on a line of its own,
        // since the first status line in an empty pane ends in a line break).
        QCOMPARE(f.statusLines(), (QStringList{errorLine(10054), "127.0.0.1" + kDisconnected, "x"}));
        QVERIFY(f.notConnected());
        QVERIFY(f.exceptions.isEmpty());
    }

    void destroyedWhileConnected()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        connectTo(f, server);
        QString lastText;
        TfMain *w = f.window.get();
        // Wraps the disconnect handler to capture the pane's text while the window still exists,
        // since it is gone after reset.
        w->CS1.OnDisconnect = [&, w](TCustomSocket *s, TCustomWinSocket *sock) {
            w->CS1Disconnect(s, sock);
            lastText = MainWindowFixture::shown(w->Memo1);
        };
        f.window.reset();
        // Only the last line matters, and trimmed drops the line break at the end.
        const QStringList lastLines = lastText.trimmed().split(u'\n');
        QCOMPARE(lastLines.last(), "127.0.0.1" + kDisconnected);
        QVERIFY(server.waitForClientClosed());
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("leading blank") << " %1";
        QTest::newRow("plus") << "+%1";
        QTest::newRow("dollar hex") << "$%1";
        QTest::newRow("0x hex") << "0x%1";
    }
    void portTexts()
    {
        QFETCH(QString, form);
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        // The hex forms ($ and 0x) get the port in base 16 and the others in base 10; for example,
        // port 9988 becomes "$2704" or " 9988".
        const QString number = form.contains(u'$') || form.contains(u'x') ? QString::number(server.port(), 16)
                                                                           : QString::number(server.port());
        const QByteArray text = QString(form).replace(QLatin1String("%1"), number).toLatin1();
        f.window->cmb2->SetText(text);
        f.window->btnbaglan->click();
        QVERIFY(spinUntil([&] { return f.connected(); }));
        QVERIFY(server.waitForClient());
        // The port box text is stored exactly as typed, not as the number it stands for.
        QVERIFY(f.settingsFile().contains("cmb2=" + text + "\r\n"));
    }

    void portTextsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A trailing blank is refused, while a leading blank is accepted.
        QTest::newRow("trailing blank") << QByteArray("9988 ");
        QTest::newRow("empty") << QByteArray("");
    }
    void portTextsRefused()
    {
        QFETCH(QByteArray, text);
        MainWindowFixture f;
        f.open();
        const QByteArray before = f.settingsFile();
        f.window->cmb1->SetText("elsewhere");
        f.window->cmb2->SetText(text);
        f.window->btnbaglan->click();
        // The exception quotes the text, so an empty text gives ''.
        QCOMPARE(f.exceptions, QStringList{QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text))});
        // A refused port leaves the settings file unchanged, the typed host included, and opens no
        // socket.
        QCOMPARE(f.settingsFile(), before);
        QVERIFY(f.statusLines().isEmpty());
        QCOMPARE(platform().openSocketCount(), 0);
    }

    void hostSpellingKeptAcrossACaseOnlyChange()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        // The host names differ only in case, and the second connect keeps the first spelling in
        // its lines.
        connectTo(f, server, "LocalHost");
        f.window->btnkes->click();
        f.window->Memo1->Clear();
        connectTo(f, server, "LOCALHOST");
        QCOMPARE(f.statusLines(), (QStringList{"LocalHost" + kConnecting, "LocalHost" + kConnected}));
        // Editing the host box while connected changes nothing until the next press.
        f.window->cmb1->SetText("127.0.0.1");
        f.window->btnkes->click();
        // The disconnected line keeps the spelling used at connect time, not what is now in the
        // box.
        QCOMPARE(f.statusLines().last(), "LocalHost" + kDisconnected);
    }

    void statusLinesIgnoreTheLineCap()
    {
        LoopbackServer server;
        MainWindowFixture f;
        f.open();
        // Status lines are still added when the pane already holds more lines than its cap: 10005
        // + 2 = 10007.
        f.window->Memo1->SetText(QByteArray("x\r\n").repeated(10005));
        connectTo(f, server);
        QCOMPARE(f.window->Memo1->LineCount(), 10007);
    }

    void guardRefusesWithoutAConnection()
    {
        MainWindowFixture f;
        f.open();
        // Answers the message box that the guard shows, counting it and recording its text.
        ModalAnswerer answer;
        QVERIFY(!f.window->kontrol());
        QCOMPARE(answer.seen(), 1);
        QCOMPARE(answer.texts, QStringList{"Öncelikle Port Bağlantısını Yapmalısınız."});
    }

    void settingsThatCannotBeWritten()
    {
        MainWindowFixture f;
        // A folder in the place of the settings file makes writing it fail.
        QVERIFY(QDir().mkpath(f.settingsPath()));
        f.open();
        QCOMPARE(f.exceptions, QStringList{"Unable to write to " + QDir::toNativeSeparators(f.settingsPath())});
        // The defaults still show even though they could not be stored.
        QCOMPARE(f.window->cmb1->Text(), QByteArray("127.0.0.1"));
        QCOMPARE(f.window->cmb2->Text(), QByteArray("9988"));
    }
};

QTEST_MAIN(TestController)
#include "tst_controller.moc"
