// The capture file, read back by tshark (where it is installed) and by a reader of our own
// (everywhere): the real main window and socket against a loopback peer, a Modbus/TCP exchange
// typed with escapes, resets and several connections.

#include "app/commandline.h"
#include "app/program.h"
#include "app/records.h"
#include "record/capture.h"
#include "record/pcapng.h"
#include "net/platform.h"
#include "net/wsaerrors.h"
#include "tests/record/capturereader.h"
#include "tests/support/checks.h"
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/testsystem.h"
#include "tests/support/tlspeer.h"

#include <QCheckBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the space in the request
// written below only breaks up the text and adds no byte.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The outcome of one tshark run. exitCode stays -1 when the process did not exit normally. err
// holds only the lines run() kept, so an empty err means tshark complained about nothing.
struct Tshark {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

    QString tshark;
    // The peer the window connects to; its port is typed into cmb2 by connect().
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<MainWindowFixture> f;
    // The run's records for the window. Resetting it ends the capture file, so every read of the
    // file comes after finish() or after records is reset.
    std::unique_ptr<Records> records;
    QString capturePath;

    // Valid only while the fixture still holds its window; the test that resets f->window uses the
    // Program's window instead.
    TfMain &w() { return *f->window; }

    // Every run reads the capture with -r capturePath ahead of the caller's arguments. A run that
    // does not exit normally within the 60 s wait leaves exitCode at -1, so the caller's check
    // fails.
    Tshark run(const QStringList &args)
    {
        QProcess p;
        p.start(tshark, QStringList{"-r", capturePath} + args);
        p.waitForFinished(60000);
        Tshark r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                 p.readAllStandardError()};
        // Said whenever tshark runs as root, which the tests may.
        QStringList errLines;
        // Keeps every non-empty stderr line except the root notice, so running the tests as root
        // does not look like a failure.
        for (const QByteArray &line : r.err.split('\n'))
            if (!line.isEmpty() && !line.startsWith("Running as user \"root\""))
                errLines << QString::fromUtf8(line);
        // Joined again with newlines, so callers can test err.isEmpty() and print it as one
        // message.
        r.err = errLines.join(u'\n').toUtf8();
        return r;
    }
    // The rows of some fields, one list per packet.
    QList<QByteArrayList> fields(const QStringList &names, const QString &filter = {},
                                 const QStringList &extra = {})
    {
        // Extra options such as -o preferences go first. The '|' separator is what splits each
        // output line below, since field values may themselves hold commas.
        QStringList args = extra + QStringList{"-T", "fields", "-E", "separator=|"};
        for (const QString &n : names)
            args << "-e" << n;
        // -Y is a display filter, so it selects among packets already dissected with the
        // preferences in extra.
        if (!filter.isEmpty())
            args << "-Y" << filter;
        const Tshark r = run(args);
        // A failing run yields no rows, so callers check RETURN_IF_FAILED() before indexing into
        // the result.
        VERIFY2_OR_RETURN(r.exitCode == 0 && r.err.isEmpty(), r.err.constData(), {});
        QList<QByteArrayList> rows;
        // One row per packet, with fields in the order of names. A field with several values comes
        // back comma-joined, as "555,0,100" does for the reply's registers.
        for (const QByteArray &line : r.out.split('\n'))
            if (!line.isEmpty())
                rows << line.split('|');
        return rows;
    }
    // The bytes of one TCP stream in each direction, as "Follow TCP stream" gives them.
    QPair<QByteArray, QByteArray> follow(int stream)
    {
        // The raw follow output gives each segment's bytes as hex. The server's lines are indented
        // with a tab, the client's are not.
        const Tshark r = run({"-q", "-z", QStringLiteral("follow,tcp,raw,%1").arg(stream)});
        QByteArray fromClient, fromServer;
        // Separator lines start with '=', and header lines (the filter and the two node addresses)
        // contain a colon. Every other non-empty line is client hex.
        for (const QByteArray &line : r.out.split('\n')) {
            if (line.startsWith('\t'))
                fromServer += QByteArray::fromHex(line.trimmed());
            else if (!line.isEmpty() && !line.startsWith('=') && !line.contains(':'))
                fromClient += QByteArray::fromHex(line.trimmed());
        }
        return {fromClient, fromServer};
    }

    // Nothing the analyser takes for a fault (retransmissions, unseen segments, full windows,
    // malformed packets).
    void noWarnings(const QStringList &options = {})
    {
        // The caller's options come first so that preferences such as the Modbus port shape the
        // analysis too. The check below rests on the summary naming a Warns or Errors group only
        // when there is one.
        const Tshark expert = run(options + QStringList{"-q", "-z", "expert,warn"});
        QCOMPARE(expert.exitCode, 0);
        QVERIFY2(!expert.out.contains("Warns") && !expert.out.contains("Errors"), expert.out.constData());
    }

    // The file as our reader sees it: well formed, every checksum right.
    Capture read()
    {
        // Parses the whole file, so any bad block length, missing section header or non-TCP packet
        // shows in c.error.
        const Capture c = capturereader::read(capturePath);
        VERIFY2_OR_RETURN(c.error.isEmpty(), qPrintable(c.error), c);
        // 101 is the raw IP link type: each packet starts at its IP header, which is what the
        // reader parses.
        COMPARE_OR_RETURN(c.linkType, quint16(101), c);
        // The section header's application option must be the program's name and version separated
        // by one space.
        COMPARE_OR_RETURN(c.application,
                          QByteArray(QCoreApplication::applicationName().toUtf8() + ' ' +
                                     QCoreApplication::applicationVersion().toUtf8()),
                          c);
        // checksumsGood covers the IPv4 header checksum and the TCP checksum over the
        // pseudo-header, so this fails on the first segment where either is wrong.
        for (const CapturedSegment &seg : c.segments)
            VERIFY_OR_RETURN(seg.checksumsGood, c);
        return c;
    }

    // Only the port is set here; the host is whatever cmb1 already holds, which some tests change
    // first.
    void connect()
    {
        w().cmb2->SetText(server->portText());
        w().btnbaglan->click();
        QVERIFY(spinUntil([&] { return f->connected(); }));
    }
    // Types text into the send box and presses the send button, without CR LF.
    void type(const QByteArray &text)
    {
        w().ch1->setChecked(false);
        w().Edit1->SetText(text);
        w().btngonder->click();
    }
    // Ends the run's records: the file is complete.
    void finish() { records.reset(); }

private slots:
    // Runs once before all tests. An empty tshark path makes every test stop after its reader
    // checks.
    void initTestCase()
    {
        // Installed by scripts/install-deps.sh; a Windows build under Wine cannot run it, and
        // is checked by the reader alone.
        tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        // tshark is required only where the build machine's tools can run; elsewhere its absence
        // is allowed.
        if (testsystem::buildMachineToolsRun())
            QVERIFY2(!tshark.isEmpty(), "tshark is not installed (scripts/install-deps.sh installs it)");
    }
    void init()
    {
        // The server comes first so its port exists. Records comes after open() because it is
        // built on the window, and the capture path sits in the fixture's own directory.
        server = std::make_unique<LoopbackServer>();
        f = std::make_unique<MainWindowFixture>();
        f->open();
        capturePath = f->dir.filePath(QStringLiteral("run.pcapng"));
        records = std::make_unique<Records>(w(), capturePath, QString());
    }
    void cleanup()
    {
        // Records is released before the fixture, whose window it was built on, and the server
        // goes last.
        records.reset();
        f.reset();
        server.reset();
    }

    void modbusRequestAndReplyAreDissectedAndFollowed()
    {
        connect();
        QVERIFY(server->waitForClient());
        // Read holding registers 107..109 of unit 17, typed as escapes.
        type("#000#001#000#000#000#006#017#003#000#107#000#003");
        // Transaction 1, protocol 0, length 6, unit 0x11 = 17, function 3, first register 0x006b =
        // 107, count 3. These are the decimals typed as escapes above, e.g. #107 is 0x6b.
        const QByteArray request = hex("000100000006110300 6b0003");
        QVERIFY(server->waitForReceived(request.size()));
        QCOMPARE(server->received(), request);
        // Transaction 1, length 9, unit 17, function 3, six data bytes, then registers 0x022b =
        // 555, 0 and 0x0064 = 100, which are the values tshark must report below.
        const QByteArray reply = hex("000100000009110306022b00000064");
        server->send(reply);
        QVERIFY(spinUntil([&] { return !w().Memo3->Text().isEmpty(); }));
        // The peer closes first, so its FIN precedes the one from here in the flags below.
        server->closeClient();
        QVERIFY(spinUntil([&] { return f->notConnected(); }));
        finish();

        // The handshake, the request and the reply, FIN from the peer and FIN from here.
        const QList<Capture::Stream> streams = read().streams();
        RETURN_IF_FAILED();
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams[0].serverPort, server->port());
        QCOMPARE(streams[0].fromClient, request);
        QCOMPARE(streams[0].fromServer, reply);
        // Letters come in the order A P R S F, so the peer's SYN-ACK reads "as". The sequence is:
        // SYN, SYN-ACK, ACK, request, reply, the peer's FIN, then the FIN from here.
        QCOMPARE(streams[0].flags, QStringLiteral("S as A AP ap af AF"));
        if (tshark.isEmpty())
            return;

        // A plain read of the whole file must succeed with nothing on stderr before any field is
        // trusted.
        const Tshark all = run({});
        QVERIFY2(all.exitCode == 0 && all.err.isEmpty(), all.err.constData());
        // The peer's port is Modbus/TCP's, as 502 is by default.
        const QString modbusPort = QStringLiteral("mbtcp.tcp.port:%1").arg(server->port());
        // Without the -o preference, the loopback server's port would not be taken for Modbus/TCP
        // and no mbtcp rows would appear.
        const auto modbus = fields({"mbtcp.trans_id", "mbtcp.unit_id", "modbus.func_code", "modbus.reference_num",
                                    "modbus.word_cnt", "modbus.regval_uint16", "_ws.expert.message"},
                                   "mbtcp", {"-o", modbusPort});
        RETURN_IF_FAILED();
        QCOMPARE(modbus.size(), 2);
        QCOMPARE(modbus[0], (QByteArrayList{"1", "17", "3", "107", "3", "", ""}));
        // In the reply the reference and count fields are empty, and the three register values
        // arrive comma-joined. An empty expert message means nothing was flagged.
        QCOMPARE(modbus[1], (QByteArrayList{"1", "17", "3", "", "", "555,0,100", ""}));

        const auto [fromClient, fromServer] = follow(0);
        QCOMPARE(fromClient, request);
        QCOMPARE(fromServer, reply);

        // Checksum checking is off by default in tshark; turning it on makes status 1 mean
        // verified good.
        const auto flags = fields({"tcp.srcport", "tcp.flags.str", "tcp.checksum.status", "ip.checksum.status"}, {},
                                  {"-o", "tcp.check_checksum:TRUE", "-o", "ip.check_checksum:TRUE"});
        RETURN_IF_FAILED();
        QStringList seen;
        for (const QByteArrayList &row : flags) {
            QCOMPARE(row.value(2), QByteArray("1")); // good (0 bad, 2 not checked)
            QCOMPARE(row.value(3), QByteArray("1"));
            const bool fromPeer = row.value(0).toUShort() == server->port();
            // tcp.flags.str marks unset bits with '·'. Removing them leaves tshark's own letter
            // order, so a SYN-ACK shows as "AS".
            seen << (fromPeer ? "peer " : "here ") + QString::fromUtf8(row.value(1)).remove(u'·');
        }
        // The same seven segments the reader found, but in tshark's spelling and marked by sender
        // rather than by letter case.
        QCOMPARE(seen, (QStringList{"here S", "peer AS", "here A", "here AP", "peer AP", "peer AF", "here AF"}));
        noWarnings({"-o", modbusPort});
    }

    void theFileSaysWhichProgramAndWhichHostAndPort()
    {
        w().cmb1->SetText("localhost");
        connect();
        finish();
        const Capture c = read();
        RETURN_IF_FAILED();
        // Three segments: SYN, SYN-ACK and ACK. The connection comment rides on the first of them,
        // the SYN.
        QCOMPARE(c.segments.size(), 3); // the handshake; the record ends with the connection open
        const QByteArray comment = c.segments[0].comment;
        QVERIFY2(comment.startsWith(QCoreApplication::applicationName().toUtf8() + ' ') &&
                     comment.contains(": connection to localhost port " + server->portText() + ", 127.0.0.1:"),
                 comment.constData());
        if (tshark.isEmpty())
            return;
        // The filter selects the SYN without ACK, which must be the only packet carrying that
        // comment.
        const auto comments = fields({"frame.comment"}, "tcp.flags.syn==1 && tcp.flags.ack==0");
        RETURN_IF_FAILED();
        QCOMPARE(comments, (QList<QByteArrayList>{{comment}}));
        // capinfos reports the section header's application option as "Capture application".
        QProcess capinfos;
        capinfos.start(QStandardPaths::findExecutable(QStringLiteral("capinfos")), {capturePath});
        QVERIFY(capinfos.waitForFinished(30000));
        QCOMPARE(capinfos.exitCode(), 0);
        const QByteArray out = capinfos.readAllStandardOutput();
        QVERIFY2(out.contains("Capture application: " + c.application), out.constData());
    }

    // The connection comment holds the host as it was given, "%1" and all.
    void aHostWithPercentSignsStaysAsItIs()
    {
        // The test's Records is ended first, so the recorder below writes capturePath alone.
        finish();
        const QByteArray application =
            QCoreApplication::applicationName().toUtf8() + ' ' + QCoreApplication::applicationVersion().toUtf8();
        {
            // The block ends the recorder's lifetime before the file is read.
            CaptureRecorder recorder(application);
            QVERIFY(recorder.create(capturePath));
            net::SockAddr local, remote;
            local.addr = remote.addr = qToBigEndian<quint32>(0x7F000001);
            local.port = qToBigEndian<quint16>(40000);
            remote.port = qToBigEndian<quint16>(502);
            recorder.connected(local, remote, "plc%1%2.local");
        }
        const Capture c = read();
        RETURN_IF_FAILED();
        // The expected text keeps "%1%2" literally, in the form "host port P, local to remote".
        QCOMPARE(c.segments.value(0).comment,
                 application + ": connection to plc%1%2.local port 502, 127.0.0.1:40000 to 127.0.0.1:502");
    }

    // A comment longer than an option holds is cut before a whole character, never inside one.
    void aLongCommentIsCutOnACharacter()
    {
        // Leads of 0 to 3 bytes move where the size limit falls relative to the 2-byte and 3-byte
        // characters. Each pair of characters is 5 bytes, so 30000 pairs make 150000 bytes, well
        // past the limit.
        for (const QByteArray &lead : {QByteArray(), QByteArray("a"), QByteArray("ab"), QByteArray("abc")}) {
            const QByteArray comment = lead + QStringLiteral("ğ€").repeated(30000).toUtf8(); // 2 and 3 bytes
            const pcapng::PacketFrame frame = pcapng::packetFrame(0, 0, 0, comment);
            const QByteArray value = capturereader::option(frame.tail, 1);
            // The value may fall short of 0xFFFC only by the few bytes of a character that did not
            // fit.
            QVERIFY(value.size() > 0xFFFC - 3 && value.size() <= 0xFFFC);
            QVERIFY(comment.startsWith(value));
            // A UTF-8 round trip through QString replaces a partial sequence, so equality proves
            // the cut fell between characters.
            QCOMPARE(QString::fromUtf8(value).toUtf8(), value); // whole characters only
        }
    }

    void aResetByThePeerShowsAsRst()
    {
        SKIP_UNLESS_RESETS_ARE_REPORTED();
        connect();
        QVERIFY(server->waitForClient());
        type("ping");
        QVERIFY(server->waitForReceived(4));
        server->resetClient();
        // 10054 is the Winsock code for a connection reset by the peer; the status lines must
        // report it.
        QVERIFY(spinUntil([&] { return f->statusLines().join(u'\n').contains(QLatin1String("10054")); }));
        finish();
        const Capture c = read();
        RETURN_IF_FAILED();
        // "ar" is the peer's RST with ACK, and no FIN or other segment follows it.
        QCOMPARE(c.streams().value(0).flags, QStringLiteral("S as A AP ar")); // nothing after the reset
        // The segment closing the stream carries a comment naming the error code.
        QVERIFY2(c.segments.last().comment.contains("10054"), c.segments.last().comment.constData());
        if (tshark.isEmpty())
            return;
        const auto resets = fields({"tcp.srcport", "frame.comment"}, "tcp.flags.reset==1");
        RETURN_IF_FAILED();
        QCOMPARE(resets.size(), 1);
        // Exactly one RST, and its source port is the server's, so it came from the peer.
        QCOMPARE(resets[0].value(0).toUShort(), server->port());
    }

    // A send that fails here (the connection aborted on this side) ends the stream with an RST
    // from this side, and the window's closing after it adds nothing.
    void anErrorHereShowsAsRstFromHere()
    {
        connect();
        QVERIFY(server->waitForClient());
        type("ping");
        QVERIFY(server->waitForReceived(4));
        // The next send call fails as if the connection were aborted here, so sending "lost" is
        // what ends the connection.
        net::platform().failNext(net::Call::Send, wsa::ECONNABORTED_);
        type("lost");
        QVERIFY(spinUntil([&] { return f->notConnected(); }));
        // Cleared before anything else runs, so closing the socket and later tests do not hit the
        // injected fault.
        net::platform().clearFaults();
        finish();
        const Capture c = read();
        RETURN_IF_FAILED();
        // The RST comes from here, and "lost" never reaches the stream: fromClient is only "ping".
        // The error code in the comment, 10053, is Winsock's connection aborted.
        QCOMPARE(c.streams().value(0).flags, QStringLiteral("S as A AP AR"));
        QCOMPARE(c.streams().value(0).fromClient, QByteArray("ping"));
        QVERIFY2(c.segments.last().comment.contains("10053"), c.segments.last().comment.constData());
        if (tshark.isEmpty())
            return;
        const auto resets = fields({"tcp.srcport"}, "tcp.flags.reset==1");
        RETURN_IF_FAILED();
        QCOMPARE(resets.size(), 1);
        QVERIFY(resets[0].value(0).toUShort() != server->port());
    }

    // A run as the program makes it: closing its window while connected closes the connection,
    // and that end is in both records.
    void closingTheWindowWhileConnectedEndsBothRecords()
    {
        // The fixture's records and window are dropped, so the Program built below owns both the
        // capture and the log.
        records.reset();
        f->window.reset();
        // The command line names the capture file, a log file and the port, as a user would start
        // the program.
        CommandLine start;
        start.capture = capturePath;
        start.log = f->dir.filePath(QStringLiteral("run.log"));
        start.port = server->portText();
        auto run = std::make_unique<Program>(start);
        TfMain &w = run->window();
        w.btnbaglan->click();
        // The disconnect button being enabled is taken as the sign that the connection is up.
        QVERIFY(spinUntil([&] { return w.btnkes->isEnabled(); }));
        QVERIFY(server->waitForClient());
        w.ch1->setChecked(false);
        w.Edit1->SetText("ping");
        w.btngonder->click();
        QVERIFY(server->waitForReceived(4));
        server->send("pong");
        QVERIFY(spinUntil([&] { return w.Memo2->Text() == "pong"; }));
        // Destroying the Program closes its window while still connected, which has to end both
        // the capture and the log.
        run.reset(); // the window closed while connected, the run ends
        const Capture c = read();
        RETURN_IF_FAILED();
        // After the ping and pong, the connection ends with a FIN from here.
        QCOMPARE(c.streams().value(0).flags, QStringLiteral("S as A AP ap AF"));
        QFile log(start.log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log's last line must be a status line carrying the disconnect text.
        const QByteArrayList lines = log.readAll().trimmed().split('\n');
        QVERIFY2(lines.last().contains("status") && lines.last().contains(QStringLiteral("Bağlantı Kesildi").toUtf8()),
                 lines.last().constData());
    }

    // "Bağlantı Kes" while bytes that arrived are still unread: the system resets the
    // connection, and so does the record (RST from here, no FIN).
    void aDownloadCutHereEndsWithRstFromHere()
    {
        connect();
        QVERIFY(server->waitForClient());
        // 64 KiB the window has not yet read when the button is pressed.
        server->send(QByteArray(64 * 1024, 'd'));
        w().btnkes->click(); // before the window has read them
        QVERIFY(f->notConnected());
        finish();
        const Capture c = read();
        RETURN_IF_FAILED();
        // There is no "ap" segment: none of the 64 KiB enter the record, and the stream ends with
        // an RST from here.
        QCOMPARE(c.streams().value(0).flags, QStringLiteral("S as A AR"));
        if (tshark.isEmpty())
            return;
        const auto resets = fields({"tcp.srcport"}, "tcp.flags.reset==1");
        RETURN_IF_FAILED();
        QCOMPARE(resets.size(), 1);
        QVERIFY(resets[0].value(0).toUShort() != server->port());
    }

    void twoConnectionsAreTwoStreams()
    {
        connect();
        QVERIFY(server->waitForClient(1));
        type("first");
        QVERIFY(server->waitForReceived(5));
        server->send("one");
        QVERIFY(spinUntil([&] { return w().Memo2->Text() == "one"; }));
        w().btnkes->click();
        QVERIFY(f->notConnected());
        connect();
        QVERIFY(server->waitForClient(2));
        type("second");
        // 11 is "first" plus "second", 5 + 6 bytes, so the count spans both connections.
        QVERIFY(server->waitForReceived(11));
        server->send("two", 1);
        // Memo2 keeps the first connection's text, so the second reply makes it "onetwo".
        QVERIFY(spinUntil([&] { return w().Memo2->Text() == "onetwo"; }));
        w().btnkes->click();
        finish();

        const QList<Capture::Stream> streams = read().streams();
        RETURN_IF_FAILED();
        QCOMPARE(streams.size(), 2);
        // streams() tells connections apart by their port pair, so the two client ports must
        // differ.
        QVERIFY(streams[0].clientPort != streams[1].clientPort);
        QCOMPARE(streams[0].fromClient + '|' + streams[0].fromServer, QByteArray("first|one"));
        QCOMPARE(streams[1].fromClient + '|' + streams[1].fromServer, QByteArray("second|two"));
        QCOMPARE(streams[1].flags, QStringLiteral("S as A AP ap AF"));
        if (tshark.isEmpty())
            return;
        const auto synStreams = fields({"tcp.stream"}, "tcp.flags.syn==1 && tcp.flags.ack==0");
        RETURN_IF_FAILED();
        // One SYN without ACK per connection, numbered 0 and 1 in file order.
        QCOMPARE(synStreams, (QList<QByteArrayList>{{"0"}, {"1"}}));
        QCOMPARE(follow(0), (QPair<QByteArray, QByteArray>("first", "one")));
        QCOMPARE(follow(1), (QPair<QByteArray, QByteArray>("second", "two")));
        noWarnings();
    }

    // An IPv6 connection carries IPv6 headers, an IPv4 one IPv4 headers, in one file.
    void anIPv6AndAnIPv4ConnectionInOneFile()
    {
        // A second server, on the IPv6 loopback, alongside the IPv4 one from init().
        LoopbackServer server6(QHostAddress(QHostAddress::LocalHostIPv6));
        if (!server6.isListening())
            QSKIP("this machine cannot listen on ::1");
        // The brackets mark an IPv6 address as the host, and the connection comment repeats it in
        // that form.
        w().cmb1->SetText("[::1]");
        w().cmb2->SetText(server6.portText());
        w().btnbaglan->click();
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QVERIFY(server6.waitForClient());
        type("six");
        QVERIFY(server6.waitForReceived(3));
        server6.send("VI");
        QVERIFY(spinUntil([&] { return w().Memo2->Text() == "VI"; }));
        w().btnkes->click();
        QVERIFY(f->notConnected());
        w().cmb1->SetText("127.0.0.1");
        connect();
        QVERIFY(server->waitForClient());
        type("four");
        QVERIFY(server->waitForReceived(4));
        server->send("IV");
        QVERIFY(spinUntil([&] { return w().Memo2->Text() == "VIIV"; }));
        w().btnkes->click();
        finish();

        const Capture c = read();
        RETURN_IF_FAILED();
        const QList<Capture::Stream> streams = c.streams();
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams[0].fromClient + '|' + streams[0].fromServer, QByteArray("six|VI"));
        QCOMPARE(streams[1].fromClient + '|' + streams[1].fromServer, QByteArray("four|IV"));
        // ::1 as the 16 address bytes the reader keeps: fifteen zeros, then 1.
        const QByteArray loopback6 = QByteArray(15, '\0') + '\1';
        int six = 0;
        for (const CapturedSegment &seg : c.segments) {
            if (seg.ipVersion == 6) {
                QCOMPARE(seg.src, loopback6);
                QCOMPARE(seg.dst, loopback6);
                ++six;
            } else {
                QCOMPARE(seg.src, QByteArray("\x7F\0\0\1", 4));
            }
        }
        QCOMPARE(six, 6); // the handshake, one send, one arrival, FIN from here
        const QByteArray comment = c.segments[0].comment;
        QVERIFY2(comment.contains(": connection to [::1] port " + server6.portText() + ", [::1]:") &&
                     comment.endsWith(" to [::1]:" + server6.portText()),
                 comment.constData());
        if (tshark.isEmpty())
            return;
        // The filter matches both the SYN and the SYN-ACK, giving two rows per stream. ip.src is
        // empty on IPv6 rows and ipv6.src on IPv4 rows.
        const auto addresses = fields({"tcp.stream", "ipv6.src", "ip.src", "tcp.checksum.status"}, "tcp.flags.syn==1",
                                      {"-o", "tcp.check_checksum:TRUE"});
        RETURN_IF_FAILED();
        QCOMPARE(addresses, (QList<QByteArrayList>{{"0", "::1", "", "1"}, {"0", "::1", "", "1"},
                                                   {"1", "", "127.0.0.1", "1"}, {"1", "", "127.0.0.1", "1"}}));
        QCOMPARE(follow(0), (QPair<QByteArray, QByteArray>("six", "VI")));
        QCOMPARE(follow(1), (QPair<QByteArray, QByteArray>("four", "IV")));
        noWarnings();
    }

    // A TLS session: the records as they went over the wire, the session's secrets before the
    // first record they decrypt, the file its owner's alone; tshark decrypts it from the file.
    void aTlsSessionIsRecordedWithItsSecrets()
    {
        tlstest::Pki pki(f->dir.path());
        // The server's greeting, "220 ready", arrives before anything is typed and is what the
        // wait on Memo2 below sees.
        tlstest::ServerOptions options{pki.serverCert, pki.serverKey, {}, 0, true, "220 ready\r\n"};
        tlstest::Server tls(options);
        // The client trusts the test PKI's CA certificate, so the handshake with the test server
        // succeeds.
        w().SetTlsCommandLine({pki.caCert, {}, {}});
        w().cmb1->SetText("tls://localhost");
        w().cmb2->SetText(tls.portText());
        w().btnbaglan->click();
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QVERIFY(spinUntil([&] { return !w().Memo2->Text().isEmpty(); }));
        // #013#010 are CR and LF, so the server receives 9 + 2 = 11 bytes.
        type("HELO here#013#010");
        QVERIFY(tls.waitForReceived(11));
        tls.send("250 hello\r\n");
        QVERIFY(spinUntil([&] { return w().Memo2->Text() == "220 ready\r\n250 hello\r\n"; }));
        w().btnkes->click();
        // Disconnecting must send a TLS close_notify before the TCP FIN.
        QVERIFY(spinUntil([&] { return tls.closeNotifyReceived(); }));
        finish();

        const Capture c = read();
        RETURN_IF_FAILED();
        QVERIFY(!c.secrets.isEmpty());
        QByteArray keyLog;
        // The secrets blocks are joined in file order into one key log.
        for (const auto &s : c.secrets)
            keyLog += s.second;
        QVERIFY2(keyLog.contains("CLIENT_TRAFFIC_SECRET_0 ") && keyLog.contains("SERVER_TRAFFIC_SECRET_0 "),
                 keyLog.constData());
        // Every encrypted record comes after secrets; the wire bytes are TLS records, not text.
        for (int i = 0; i < c.segments.size(); ++i) {
            // 0x17 is the TLS application-data record type. Its segment index must not come before
            // the first secrets block, which records how many segments preceded it.
            if (c.segments[i].payload.startsWith('\x17'))
                QVERIFY2(c.secrets.first().first <= i, qPrintable(QString::number(i)));
        }
        const QList<Capture::Stream> streams = c.streams();
        QCOMPARE(streams.size(), 1);
        // 0x16 is a TLS handshake record with major version 3, and the typed HELO never appears in
        // clear.
        QVERIFY(streams[0].fromClient.startsWith("\x16\x03")); // a handshake record: the client hello
        QVERIFY(!streams[0].fromClient.contains("HELO"));
        QCOMPARE(streams[0].flags.split(' ').last(), QStringLiteral("AF"));
        // A nullopt answer means the system cannot tell; only a definite answer is checked.
        if (const std::optional<bool> ownerOnly = testsystem::onlyOwnerMayRead(capturePath))
            QVERIFY(*ownerOnly);
        else
            qInfo("this system keeps no file access lists: the file's owner-only access is not checked here");
        if (tshark.isEmpty())
            return;
        // Decrypted with nothing but the file, in one pass.
        const Tshark decrypted = run({"-q", "-z", "follow,tls,ascii,0"});
        QVERIFY2(decrypted.exitCode == 0 && decrypted.err.isEmpty(), decrypted.err.constData());
        QVERIFY2(decrypted.out.contains("220 ready") && decrypted.out.contains("HELO here") &&
                     decrypted.out.contains("250 hello"),
                 decrypted.out.constData());
        noWarnings();
    }

    void aLargeSendAndArrivalAreSplitIntoPacketsAndFollowedWhole()
    {
        connect();
        QVERIFY(server->waitForClient());
        // Letters only: no escapes, no line breaks, so the text pane holds it as it came.
        QByteArray big(300000, 'A');
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char('A' + (i * 7 + i / 26) % 26);
        type(big);
        QVERIFY(server->waitForReceived(big.size()));
        server->send(big);
        // 20 s rather than the default wait, since 300000 bytes come back through the window.
        QVERIFY(spinUntil([&] { return w().Memo2->Text().size() >= big.size(); }, 20000));
        w().btnkes->click();
        finish();
        const Capture c = read();
        RETURN_IF_FAILED();
        const QList<Capture::Stream> streams = c.streams();
        QCOMPARE(streams.size(), 1);
        // streams() adds "(gap)" when a data segment does not start where the previous one in its
        // direction ended.
        QVERIFY(!streams[0].flags.contains(QLatin1String("gap")));
        QVERIFY(streams[0].fromClient == big);
        QVERIFY(streams[0].fromServer == big);
        for (const CapturedSegment &seg : c.segments)
            QVERIFY(seg.payload.size() <= 65535 - 40);
        if (tshark.isEmpty())
            return;
        const auto [fromClient, fromServer] = follow(0);
        QVERIFY(fromClient == big);
        QVERIFY(fromServer == big);
        noWarnings();
    }
};

// Builds a test program that runs every private slot of TestCapture in order, calling init()
// before each test and cleanup() after it.
QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
