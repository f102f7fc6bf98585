/*
 * Checks the program's start-up pieces. parseCommandLine is tested for each action (run, help,
 * version, error), for host, port and --connect, for the capture and log files and for the TLS
 * files. The built program is run as a child process to check exit codes, output and the file-size
 * limit. Also tested are the title taken from a program file, the period rule of the exception box
 * and Qt's translations, and the constructor of the main window is run with a folder where its
 * settings file should be. Tests that change process-wide state (the current folder, the settings
 * program path, the exception handler, the translations) set it back before they end.
 */
#include "app/application.h"
#include "app/commandline.h"
#include "app/exceptionbox.h"
#include "core/apptitle.h"
#include "core/guard.h"
#include "terminal/fmain.h"
#include "terminal/settings.h"
#include "tests/support/testsystem.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/modal.h"
#include "tests/support/tlspeer.h"
#include "ui/edit.h"
#include "ui/glyphbutton.h"

#include <QAbstractButton>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPushButton>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// QTest runs each private slot as one test; a slot named X_data supplies the rows that the slot X
// fetches by column name.
class TestApp : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the arguments with the program path first, the expected action as an int, and
    // a piece of text that the parser's text must contain.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("says");
        const QString p = QStringLiteral("/usr/bin/miraven");
        // An empty expected text means the text must be empty; commandLine checks exactly that.
        QTest::newRow("nothing") << QStringList{p} << int(CommandLine::Run) << "";
        QTest::newRow("Qt's own options") << QStringList{p, "-platform", "offscreen", "--style", "Fusion", "-reverse"}
                                          << int(CommandLine::Run) << "";
        QTest::newRow("Qt 6's font engine option") << QStringList{p, "-fontengine", "freetype"} << int(CommandLine::Run) << "";
        // The message starts with the program's name as given, here "MIRAVEN" taken from a path
        // with backslashes, so its case and the name without its extension come from the first
        // argument.
        QTest::newRow("named as on Windows") << QStringList{"C:\\Program Files\\Miraven\\MIRAVEN.EXE", "h", "p"}
                                             << int(CommandLine::Error) << "MIRAVEN: 'p' is not a valid port (try --help)";
        // An option Qt no longer takes is refused like any other unknown option, and the message
        // names it without its dash.
        QTest::newRow("an X11 option of Qt 4") << QStringList{p, "-bg", "red"} << int(CommandLine::Error)
                                               << "miraven: Unknown option 'bg'. (try --help)";
        QTest::newRow("--help") << QStringList{p, "--help"} << int(CommandLine::Help) << "Usage: miraven [options]";
        QTest::newRow("-h") << QStringList{p, "-h"} << int(CommandLine::Help) << "--version";
        // "miraven 2." is matched against the version that commandLine sets before it parses.
        QTest::newRow("--version") << QStringList{p, "--version"} << int(CommandLine::Version) << "miraven 2.";
        QTest::newRow("a third argument") << QStringList{p, "host", "23", "more"} << int(CommandLine::Error)
                                          << "miraven: unexpected argument 'more' (try --help)";
        QTest::newRow("an unknown option") << QStringList{p, "--port=1"} << int(CommandLine::Error)
                                           << "miraven: Unknown option 'port'. (try --help)";
        QTest::newRow("a Qt option without its value") << QStringList{p, "-style"} << int(CommandLine::Error)
                                                       << "miraven: Missing value after '-style'. (try --help)";
        // A refusal is one line whatever the arguments hold.
        QTest::newRow("a host holding LF")
            << QStringList{p, "plc\n--help", "23"} << int(CommandLine::Error)
            << "miraven: the host 'plc\\n--help' holds characters its box cannot (try --help)";
        // A carriage return is shown as the escape \r, so the message still fits on one line.
        QTest::newRow("an option holding CR")
            << QStringList{p, "-a\rb"} << int(CommandLine::Error) << "miraven: Unknown option 'a\\rb'. (try --help)";
        QTest::newRow("an extra argument holding controls")
            << QStringList{p, "h", "1", "x\x1b[2J\u2028y\t"} << int(CommandLine::Error)
            << "miraven: unexpected argument 'x\\x1b[2J\\u2028y\\t' (try --help)";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, says);
        // The version row relies on this version being set before parsing.
        QCoreApplication::setApplicationName(QStringLiteral("miraven"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        const CommandLine c = parseCommandLine(args);
        QCOMPARE(int(c.action), action);
        if (says.isEmpty()) // a run says nothing
            QVERIFY2(c.text.isEmpty(), qPrintable(c.text));
        else
            QVERIFY2(c.text.contains(says), qPrintable(c.text));
        // An error must be one printable line: no character below 0x20, no DEL and no U+2028 line
        // separator.
        if (action == CommandLine::Error) { // one line
            for (const QChar ch : c.text)
                QVERIFY2(ch.unicode() >= 0x20 && ch.unicode() != 0x7F && ch.unicode() != 0x2028, qPrintable(c.text));
        }
    }

    // A host and a port to start with, and --connect: what the run starts with, or the error.
    void startArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // The value_or("-") calls in startArguments turn an absent host or port into "-", so "-"
        // in a row means not given.
        QTest::addColumn<QByteArray>("host"); // "-": none given
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("error"); // empty: it runs
        const QString p = QStringLiteral("/usr/bin/miraven");
        QTest::newRow("nothing") << QStringList{p} << QByteArray("-") << QByteArray("-") << false << "";
        QTest::newRow("a host") << QStringList{p, "plc.local"} << QByteArray("plc.local") << QByteArray("-") << false << "";
        QTest::newRow("an unknown option") << QStringList{p, "--capture-free", "x"} << QByteArray("-") << QByteArray("-")
                                             << false << "miraven: Unknown option 'capture-free'. (try --help)";
        QTest::newRow("host and decimal port, connect")
            << QStringList{p, "192.168.0.10", "502", "--connect"} << QByteArray("192.168.0.10") << QByteArray("502") << true << "";
        QTest::newRow("connect first, hexadecimal port")
            << QStringList{p, "--connect", "10.0.0.1", "$2704"} << QByteArray("10.0.0.1") << QByteArray("$2704") << true << "";
        QTest::newRow("0x and blanks as the port box takes them")
            << QStringList{p, "h", " 0x1F6"} << QByteArray("h") << QByteArray(" 0x1F6") << false << "";
        // The host is kept as code-page bytes, the form its box holds, so "İ" arrives as the byte
        // 0xDD.
        QTest::newRow("a Turkish host name") << QStringList{p, "İzmir-plc", "23"} << QByteArray("\xDDzmir-plc")
                                             << QByteArray("23") << false << "";
        // --connect without a host or port leaves both absent, so the run uses the stored ones.
        QTest::newRow("connect alone: the stored host and port")
            << QStringList{p, "--connect"} << QByteArray("-") << QByteArray("-") << true << "";
        QTest::newRow("a port that is not a number") << QStringList{p, "h", "telnet"} << QByteArray("-") << QByteArray("-")
                                                     << false << "miraven: 'telnet' is not a valid port (try --help)";
        // Digits alone are not enough: a value that does not fit in 32 bits is refused like a
        // word.
        QTest::newRow("a port too large for 32 bits") << QStringList{p, "h", "99999999999"} << QByteArray("-")
                                                      << QByteArray("-") << false
                                                      << "miraven: '99999999999' is not a valid port (try --help)";
        // A host with characters outside the code page is refused, because the box could not hold
        // it.
        QTest::newRow("a host outside the code page") << QStringList{p, "主机", "23"} << QByteArray("-") << QByteArray("-")
                                                      << false << "miraven: the host '主机' holds characters its box cannot (try --help)";
    }
    void startArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, port);
        QFETCH(bool, connect);
        QFETCH(QString, error);
        const CommandLine c = parseCommandLine(args);
        // Error rows compare the whole text, not just a part of it.
        if (!error.isEmpty()) {
            QCOMPARE(int(c.action), int(CommandLine::Error));
            QCOMPARE(c.text, error);
            return;
        }
        QCOMPARE(int(c.action), int(CommandLine::Run));
        QCOMPARE(c.host.value_or("-"), host);
        QCOMPARE(c.port.value_or("-"), port);
        QCOMPARE(c.connect, connect);
    }

    void recordArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("error"); // empty: it runs
        // A bare program name with no path gives the prefix "miraven" in messages.
        const QString p = QStringLiteral("miraven");
        QTest::newRow("neither") << QStringList{p, "h"} << "" << "" << "";
        QTest::newRow("the issue's example")
            << QStringList{p, "--capture", "plc.pcapng", "192.168.0.10", "502", "--connect"} << "plc.pcapng" << ""
            << "";
        // In the "=" form the whole rest of the argument, blanks and non-ASCII letters included,
        // becomes the file name.
        QTest::newRow("both, with =") << QStringList{p, "--capture=a b.pcapng", "--log=/tmp/ş.log"} << "a b.pcapng"
                                      << "/tmp/ş.log" << "";
        QTest::newRow("no file name") << QStringList{p, "--log"} << "" << ""
                                      << "miraven: Missing value after '--log'. (try --help)";
        QTest::newRow("an empty file name") << QStringList{p, "--capture", ""} << "" << ""
                                            << "miraven: --capture needs a file name (try --help)";
        QTest::newRow("the same file for both") << QStringList{p, "--capture", "x", "--log", "x"} << "" << ""
                                                << "miraven: --capture and --log name the same file (try --help)";
        // "./x" and the absolute path of x reach one file, so they are refused just like one name
        // given twice.
        QTest::newRow("the same file by two names")
            << QStringList{p, "--capture", "./x", "--log", QDir::current().filePath("x")} << "" << ""
            << "miraven: --capture and --log name the same file (try --help)";
    }
    void recordArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, capture);
        QFETCH(QString, log);
        QFETCH(QString, error);
        const CommandLine c = parseCommandLine(args);
        if (!error.isEmpty()) {
            QCOMPARE(int(c.action), int(CommandLine::Error));
            QCOMPARE(c.text, error);
            return;
        }
        QCOMPARE(int(c.action), int(CommandLine::Run));
        QCOMPARE(c.capture, capture);
        QCOMPARE(c.log, log);
    }

    // The TLS files: named together as they must be, each one readable and usable, or the
    // program ends at once with the file and the reason.
    void tlsArguments()
    {
        // Pki writes a CA, client and server certificates and keys into the temporary folder and
        // gives their paths.
        QTemporaryDir dir;
        const tlstest::Pki pki(dir.path());
        const QString garbage = dir.filePath(QStringLiteral("garbage.pem"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // PEM markers around a body that is not base64, so loading it fails with "bad base64
        // decode".
        g.write("-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
        g.close();
        const QString missing = dir.filePath(QStringLiteral("missing.pem"));
        // Files are named in messages as the system writes them.
        const auto said = [](const QString &path) { return QDir::toNativeSeparators(path); };
        // Opening the missing file here gives the system's own error string, which the parser's
        // message must end with.
        QFile m(missing);
        QVERIFY(!m.open(QIODevice::ReadOnly)); // the system's words for it
        const QString p = QStringLiteral("miraven");
        struct Row {
            QStringList args;
            QString error; // empty: it runs
        };
        // The rows leave out the program name, which the loop puts in front; a client certificate
        // with the server's key must fail as a mismatch.
        const Row rows[] = {
            {{"--tls-ca", pki.caCert, "tls://broker.local", "8883"}, {}},
            {{"--tls-cert", pki.clientCert, "--tls-key", pki.clientKey}, {}},
            {{"--tls-cert", pki.clientCert}, "miraven: --tls-cert needs --tls-key (try --help)"},
            {{"--tls-key", pki.clientKey}, "miraven: --tls-key needs --tls-cert (try --help)"},
            {{"--tls-ca", ""}, "miraven: --tls-ca needs a file name (try --help)"},
            {{"--tls-ca", missing}, "miraven: " + said(missing) + ": " + m.errorString()},
            {{"--tls-ca", garbage}, "miraven: " + said(garbage) + ": bad base64 decode"},
            {{"--tls-cert", pki.clientCert, "--tls-key", pki.serverKey},
             "miraven: " + said(pki.serverKey) + ": key values mismatch"},
        };
        // The text is compared exactly: empty for a run, the full message for a refusal.
        for (const Row &row : rows) {
            const CommandLine c = parseCommandLine(QStringList{p} + row.args);
            QCOMPARE(c.text, row.error);
            QCOMPARE(int(c.action), int(row.error.isEmpty() ? CommandLine::Run : CommandLine::Error));
        }
        // Relative names are taken from where the program was started.
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const CommandLine relative = parseCommandLine({p, "--tls-ca", "ca.pem"});
        // The current folder is set back before the comparison, so a failure cannot leave the
        // later tests in the temporary folder.
        QDir::setCurrent(here);
        // "ca.pem" from the temporary folder must become the absolute path that Pki gave.
        QCOMPARE(relative.tls.caFile, pki.caCert);

        // The program itself: one line, exit 2, before any window.
        QProcess run;
        // MIRAVEN_PROGRAM is the path of the built program, started here as a separate process.
        run.start(QStringLiteral(MIRAVEN_PROGRAM), {"--tls-ca", garbage});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 2);
        const QString said2 = QString::fromLocal8Bit(run.readAllStandardError());
        // Exactly one newline on standard error: the refusal is a single line.
        QCOMPARE(said2.count(u'\n'), 1);
        QCOMPARE(said2.trimmed(), "miraven: " + said(garbage) + ": bad base64 decode");
    }

    // Two records in one file would mix: one file named twice is refused however it is named
    // (compared by what the names reach, not by their spelling).
    void oneFileNamedTwiceIsRefused()
    {
        QTemporaryDir dir;
        const QString d = dir.path();
        QVERIFY(QDir(d).mkdir(QStringLiteral("real")));
        writeAll(d + QStringLiteral("/file"), "x");
        writeAll(d + QStringLiteral("/other"), "y");
        // Each link may be impossible on this system or file system; its flag then skips the cases
        // that need it.
        const bool folderLink = testsystem::makeSymbolicLink(d + QStringLiteral("/real"), d + QStringLiteral("/link"));
        const bool fileLink = testsystem::makeSymbolicLink(d + QStringLiteral("/file"), d + QStringLiteral("/alias"));
        const bool hardLink = testsystem::makeHardLink(d + QStringLiteral("/file"), d + QStringLiteral("/hard"));
        struct Case {
            const char *what;
            QString capture, log;
            bool same;
            bool possible;
        } cases[] = {
            {"one name twice", "file", "file", true, true},
            {"two spellings", "./real/../file", "file", true, true},
            {"two files", "file", "other", false, true},
            {"a new file and an existing one", "new", "file", false, true},
            {"a new file through a folder link", "real/x", "link/x", true, folderLink},
            {"a file and a link to it", "file", "alias", true, fileLink},
            {"two hard links of one file", "file", "hard", true, hardLink},
        };
        // The four cases that need no link always run; the check after the loop makes sure that at
        // least those were tried.
        int tried = 0;
        for (const Case &c : cases) {
            if (!c.possible)
                continue; // this system cannot make such a link here
            ++tried;
            // Both names are put under the temporary folder, so relative spellings such as
            // "./real/../file" resolve inside it.
            const CommandLine r = parseCommandLine(
                {QStringLiteral("miraven"), QStringLiteral("--capture"), d + u'/' + c.capture, QStringLiteral("--log"),
                 d + u'/' + c.log});
            // A refusal must happen exactly when the two names reach the same file.
            QVERIFY2((r.action == CommandLine::Error) == c.same, c.what);
            if (c.same)
                QCOMPARE(r.text, QStringLiteral("miraven: --capture and --log name the same file (try --help)"));
        }
        QVERIFY(tried >= 4);
    }

    // The real program with a file-size limit smaller than its capture: the record stops and the
    // program goes on reading (a signal used to end it at the first write past the limit).
    void aFileSizeLimitEndsTheRecordNotTheProgram()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("miraven"));
        // The copy puts the program in the temporary folder, so any settings file named after it
        // lands there and not beside the build.
        QVERIFY(QFile::copy(QStringLiteral(MIRAVEN_PROGRAM), program));
        const QString capture = dir.filePath(QStringLiteral("run.pcapng"));
        // The server sends 8 chunks of 1 MiB (8388608 bytes) against a 1000000-byte limit, so the
        // record must reach the limit.
        constexpr qint64 kLimit = 1000000;
        LoopbackServer server;
        QProcess run;
        // The limit is set on the process before it starts; where the system has none the test is
        // skipped.
        if (!testsystem::limitFileSize(run, kLimit))
            QSKIP("this system has no file-size limit for a process");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program open its window without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(program, {QStringLiteral("--capture"), capture, QStringLiteral("127.0.0.1"),
                            QString::number(server.port()), QStringLiteral("--connect")});
        QVERIFY(run.waitForStarted(10000));
        QVERIFY(server.waitForClient());
        const QByteArray chunk(1 << 20, 'z');
        for (int i = 0; i < 8; ++i)
            server.send(chunk);
        // The capture stops growing at exactly the limit; it is neither cut short nor allowed past
        // it.
        QVERIFY(spinUntil([&] { return QFileInfo(capture).size() == kLimit; }));
        // Twice what may wait for the disk, after the limit was reached: the program cannot have
        // read it all without trying to write past the limit.
        for (int i = 0; i < 2 * 8; ++i)
            server.send(chunk);
        // Waits until all the server's chunks have left its buffer, which needs the program to
        // keep reading.
        QVERIFY(spinUntil([&] { return server.client()->bytesToWrite() == 0; }, 20000));
        QVERIFY(readAll(capture).startsWith("\x0a\x0d\x0d\x0a")); // the section header is there
        // The program is still there to be ended: the end is the kill's (signal 9), not the
        // file-size limit's (signal 25) at the first write past it.
        run.kill();
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 9);
    }

    // The real program: answers without a window and without writing its settings file.
    void helpAndVersionTouchNothing()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("miraven"));
        QVERIFY(QFile::copy(QStringLiteral(MIRAVEN_PROGRAM), program));
        // --version and --help exit with 0 and print to standard output; a port of "12x" exits
        // with 2.
        for (const auto &[args, code] : {std::pair{QStringList{"--version"}, 0}, std::pair{QStringList{"--help"}, 0},
                                         std::pair{QStringList{"host", "12x", "--connect"}, 2}}) {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            // With no display, any attempt to open a window would fail, so a correct exit code
            // shows that no window was opened.
            env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display to be had
            run.setProcessEnvironment(env);
            run.start(program, args);
            QVERIFY(run.waitForFinished(10000));
            QCOMPARE(run.exitCode(), code);
            // Standard output is empty exactly when the exit code is non-zero, and standard error
            // then holds one line.
            QCOMPARE(run.readAllStandardOutput().isEmpty(), code != 0);
            QCOMPARE(run.readAllStandardError().count('\n'), code != 0 ? 1 : 0);
        }
        // The copied program ".../miraven" has no extension, so its settings file would be
        // ".../miraven.Ini"; it must not exist.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("miraven.Ini"))));
    }

    void title_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        // The title is the file name up to its first dot; its first character stays as it is and
        // the rest is lowercased, so "SAMPLE" gives "Sample" and "xYZ" gives "xyz".
        QTest::newRow("SAMPLE.EXE") << "C:/apps/SAMPLE.EXE" << "Sample";
        QTest::newRow("no extension, first kept as it is") << "/usr/bin/miraven" << "miraven";
        QTest::newRow("from the first dot") << "/opt/x/MY.TOOL.EXE" << "My";
        // Dots in folder names are ignored: only the last component, "TERM", counts, giving
        // "Term".
        QTest::newRow("dot in folder") << "/opt/v1.2/TERM" << "Term";
        QTest::newRow("first character kept") << "/a/xYZ" << "xyz";
    }
    void title()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QCOMPARE(titleFromProgramFile(program), title);
    }

    void periodRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A period is added when the last character's code is above '.': letters and '/' get one,
        // while '.', '!' and ')' do not.
        QTest::newRow("letter") << "Unable to write to /x" << "Unable to write to /x.";
        QTest::newRow("period") << "Stream write error." << "Stream write error.";
        QTest::newRow("below period") << "done!" << "done!";
        QTest::newRow("closing parenthesis") << "(x)" << "(x)";
        QTest::newRow("slash is above") << "a/" << "a/.";
        // An empty message stays empty, with no period added.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("conversion") << "'' is not a valid integer value" << "'' is not a valid integer value.";
    }
    void periodRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(exceptionBoxText(message), shown);
    }

    // A start-up whose settings file cannot be written shows the failure under the title and goes on.
    // Qt's own texts follow the user's language: the save dialog's buttons and an edit's menu
    // read Turkish for a Turkish locale and English for the C locale.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("copy");
        QTest::newRow("Turkish") << "tr_TR" << true << "&Kaydet" << "&Kopyala";
        QTest::newRow("C") << "C" << false << "&Save" << "&Copy";
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(bool, translated);
        QFETCH(QString, save);
        QFETCH(QString, copy);
        // installQtTranslations reports whether it found Qt's translations: it does for tr_TR, and
        // not for the C locale.
        QCOMPARE(installQtTranslations(QLocale(locale)), translated);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), copy);
        QFileDialog dialog;
        // A non-native dialog builds Qt's own widgets, so its button box can be found and its
        // texts read.
        dialog.setOptions(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        for (const QAbstractButton *b : buttons->buttons())
            texts << b->text();
        QVERIFY2(texts.contains(save), qPrintable(texts.join(u'|')));
        // English texts are brought back so that later tests, such as the settings-folder test,
        // see the English messages they compare.
        installQtTranslations(QLocale::c());
    }

    // A folder sits where the settings file should be, so the main window's attempt to store a
    // setting fails.
    void startupWithAFolderInPlaceOfTheSettingsFile()
    {
        QTemporaryDir dir;
        // The settings file path is derived from this program path inside the temporary folder.
        settings::setProgramFilePath(dir.filePath("miraven"));
        // mkpath makes a folder at the settings file's own path, so the write fails but no other
        // file is touched.
        QVERIFY(QDir().mkpath(settings::settingsFilePath()));
        // Once installed, the exception box shows reported exceptions as message boxes.
        installExceptionBox();
        ModalAnswerer answer;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The answerer handles each modal box: it records the title and icon, then closes the box
        // with OK; answer.texts collects the boxes' texts.
        answer.then([&](QWidget *box) {
            auto *mb = qobject_cast<QMessageBox *>(box);
            QVERIFY(mb);
            title = mb->windowTitle();
            icon = mb->icon();
            mb->button(QMessageBox::Ok)->click();
        });
        {
            TfMain fMain;
            // Exactly one box, from the constructor's failed write, with the native form of the
            // path and a period added by the period rule.
            QCOMPARE(answer.texts, QStringList{"Unable to write to " + QDir::toNativeSeparators(settings::settingsFilePath()) + "."});
            QCOMPARE(title, applicationTitle());
            // The title comes from the running program's name, which here is the test binary's.
            QCOMPARE(title, QStringLiteral("tst_app"));
            QCOMPARE(icon, QMessageBox::Critical);
            // The port box still shows its default even though the file could not keep it.
            QCOMPARE(fMain.cmb2->Text(), QByteArray("9988"));
            // The program goes on: a handler still runs and reports through the same box.
            answer.then([](QWidget *box) { static_cast<QDialog *>(box)->accept(); });
            // "x" is not a number, so clicking the connect button raises a conversion error, which
            // the same box reports with a period added.
            fMain.cmb2->SetText("x");
            fMain.btnbaglan->click();
            QCOMPARE(answer.texts.last(), QStringLiteral("'x' is not a valid integer value."));
        }
        // The handler and the real program path are restored after the window is gone, since the
        // inner block destroys it first.
        guard::setHandler(nullptr);
        settings::setProgramFilePath({});
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
