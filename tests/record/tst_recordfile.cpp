// Record files that cannot be made or written: said once, with the path and the system's
// reason, and the window goes on as without the record. And links another user planted.

#include "app/records.h"
#include "record/trafficlog.h"
#include "tests/support/checks.h"
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/testsystem.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>


class TestRecordFile : public QObject {
    Q_OBJECT

    // A session with one record (capture or log) at path: connect, a few sends and arrivals, the
    // end of the record. Returns what reached the exception box.
    static QStringList session(const QString &kind, const QString &path, qsizetype payload = 16)
    {
        LoopbackServer server;
        MainWindowFixture f;
        TfMain &w = f.open();
        auto records =
            std::make_unique<Records>(w, kind == u"capture" ? path : QString(), kind == u"log" ? path : QString());
        w.cmb2->SetText(server.portText());
        w.btnbaglan->click();
        VERIFY_OR_RETURN(spinUntil([&] { return f.connected(); }), {});
        VERIFY_OR_RETURN(server.waitForClient(), {});
        w.ch1->setChecked(false);
        const QByteArray text(payload, 'x');
        for (int i = 0; i < 4; ++i) {
            w.Edit1->SetText(text);
            w.btngonder->click();
            server.send(text);
            VERIFY_OR_RETURN(spinUntil([&] { return w.Memo2->Text().size() >= text.size() * (i + 1); }), {});
        }
        VERIFY_OR_RETURN(server.waitForReceived(text.size() * 4), {});
        // The window went on: everything was sent and shown.
        COMPARE_OR_RETURN(w.Memo1->Text().size(), text.size() * 4 + w.Memo1->Text().indexOf(text), {});
        records.reset();
        QCoreApplication::processEvents(); // what was found during the run is said from the loop
        return f.exceptions;
    }

private slots:
    void aFileThatCannotBeMadeIsSaidOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // as the system words it here; empty: any
        const QString isFolder = testsystem::folderInPlaceText(), missing = testsystem::missingFolderText();
        for (const char *kind : {"capture", "log"}) {
            QTest::addRow("%s: a folder in its place", kind) << kind << "folder" << isFolder;
            QTest::addRow("%s: its folder missing", kind) << kind << "missing/run.x" << missing;
        }
    }
    void aFileThatCannotBeMadeIsSaidOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(name);
        const QStringList said = session(kind, path);
        RETURN_IF_FAILED();
        QCOMPARE(said.size(), 1);
        const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(path));
        QVERIFY2(said[0].startsWith(prefix) && said[0].size() > prefix.size(), qPrintable(said[0]));
        if (!reason.isEmpty())
            QCOMPARE(said[0], prefix + reason);
    }

    void aFileThatCannotBeWrittenIsSaidOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("sizeLimit"); // 0: none
        QTest::addColumn<QString>("reason");
        const QString full = testsystem::alwaysFullDevice();
        for (const char *kind : {"capture", "log"}) {
            if (!full.isEmpty())
                QTest::addRow("%s: no space left from the start", kind)
                    << kind << full << qint64(0) << "No space left on device";
            // The limit is reached in the middle of the run, as a disk fills during a flood.
            QTest::addRow("%s: full in the middle of the run", kind)
                << kind << "" << qint64(32 * 1024) << "File too large";
        }
    }
    // What the program does itself at the limit is tried on the real program in a child process
    // (tst_app); here the record's message.
    void aFileThatCannotBeWrittenIsSaidOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        if (path.isEmpty())
            path = dir.filePath(QStringLiteral("run.x"));
        if (sizeLimit > 0 && !testsystem::limitOwnFileSize(sizeLimit))
            QSKIP("this system has no file-size limit for a process; tried on Linux");
        // Four bursts of 1 MiB each way: each one goes to the file at once, well past the limit.
        const QStringList said = session(kind, path, 1024 * 1024);
        if (sizeLimit > 0)
            testsystem::restoreOwnFileSize();
        RETURN_IF_FAILED();
        QCOMPARE(said, QStringList{QStringLiteral("Cannot write to file \"%1\". %2").arg(path, reason)});
        if (sizeLimit > 0) {
            QFile file(path);
            QVERIFY(file.size() > 0 && file.size() <= sizeLimit);
        }
    }

    // A record that ends before the loop could say its failure (the last write at the end of
    // the run fails): said once all the same, at the end.
    void aFailureFoundAtTheEndIsSaid()
    {
        const QString full = testsystem::alwaysFullDevice();
        if (full.isEmpty())
            QSKIP("this system has no device that is always full; tried on Linux with /dev/full");
        MainWindowFixture f;
        {
            TrafficLog log;
            QVERIFY(log.create(full));
            log.status("the last line");
        } // ended at once, no event loop in between
        QCOMPARE(f.exceptions, QStringList{QStringLiteral("Cannot write to file \"%1\". No space left on device").arg(full)});
        QCoreApplication::processEvents();
        QCOMPARE(f.exceptions.size(), 1); // and nothing said twice
    }

    // A link in the record's place is followed only when it is the user's or root's own.
    void linksOfOtherUsersAreNotFollowed_data()
    {
        QTest::addColumn<uint>("owner");
        QTest::addColumn<bool>("followed");
        QTest::newRow("another user's link") << 65534u << false;
        QTest::newRow("one's own link") << uint(-1) << true;
    }
    void linksOfOtherUsersAreNotFollowed()
    {
        QFETCH(uint, owner);
        QFETCH(bool, followed);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("victim"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        const QString link = dir.filePath(QStringLiteral("run.pcapng"));
        if (!testsystem::makeSymbolicLink(target, link))
            QSKIP("this system makes no symbolic links here; tried on Linux");
        if (owner != uint(-1) && !testsystem::giveLinkTo(link, owner))
            QSKIP("giving a link to another user needs the administrator");
        const QStringList said = session(QStringLiteral("capture"), link);
        RETURN_IF_FAILED();
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        if (followed) {
            QCOMPARE(said, QStringList());
            QVERIFY(content.startsWith("\x0a\x0d\x0d\x0a")); // a pcapng section header
        } else {
            const QString why = QStringLiteral("Permission denied (a symbolic link of another user on its way is "
                                               "not followed)");
            QCOMPARE(said, QStringList{QStringLiteral("Cannot create file \"%1\". %2").arg(link, why)});
            QCOMPARE(content, QByteArray("keep me"));
        }
    }
};

QTEST_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
