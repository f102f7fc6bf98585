/*
 * Tests the settings-file layer. It covers how the settings path comes from the program path, how
 * the start-up reads through ayarOku fill in absent or empty values and write them back, how
 * ini::valueIn and ini::withValue read and edit hand-edited bytes, and what happens when the file
 * cannot be written. Before each test, init points the settings at the temporary folder and
 * deletes any settings file, so each test starts with no file. Each `_data` method feeds rows to
 * the test of the same name, which takes them with QFETCH.
 */
#include "terminal/inifile.h"
#include "tests/support/files.h"
#include "terminal/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exact bytes left by the start-up reads when there was no file: CRLF line ends, the two PORT
// defaults, then MAKRO1 to MAKRO10, all empty and in that order.
const QByteArray kFirstRun = "[PORT]\r\ncmb1=127.0.0.1\r\ncmb2=9988\r\n[MAKRO]\r\n"
                             "MAKRO1=\r\nMAKRO2=\r\nMAKRO3=\r\nMAKRO4=\r\nMAKRO5=\r\n"
                             "MAKRO6=\r\nMAKRO7=\r\nMAKRO8=\r\nMAKRO9=\r\nMAKRO10=\r\n";

// The start-up reads, in their order.
QStringList startupReads()
{
    // The order of these reads fixes the order of lines in a new file, since a key not found is
    // written as the last line of its section. fromLatin1 maps each byte to one character, so high
    // bytes compare one to one.
    QStringList got;
    got << QString::fromLatin1(ayarOku("PORT", "cmb1", "127.0.0.1"));
    got << QString::fromLatin1(ayarOku("PORT", "cmb2", "9988"));
    // Keys MAKRO1 to MAKRO10, each with an empty default.
    for (int n = 1; n <= 10; ++n)
        got << QString::fromLatin1(ayarOku("MAKRO", "MAKRO" + QByteArray::number(n), ""));
    return got;
}
} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // By the path rule, this makes the settings file "miraven.Ini" in the temporary folder.
        settings::setProgramFilePath(m_dir.filePath("miraven"));
        // m_dir lives for the whole test object, so a file left by the previous test function has
        // to be deleted here.
        QFile::remove(m_dir.filePath("miraven.Ini"));
    }
    // Clears the program path so nothing still points into the temporary folder once it is
    // removed.
    void cleanupTestCase() { settings::setProgramFilePath({}); }

    void pathRule_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("settingsFile");
        QTest::newRow("extension replaced") << "/opt/t/term.exe" << "/opt/t/term.Ini";
        QTest::newRow("no extension") << "/opt/t/term" << "/opt/t/term.Ini";
        QTest::newRow("dot in folder") << "/opt/tools.old/term" << "/opt/tools.old/term.Ini";
        // Only the last dot of the file name starts the extension: "/opt/a.b.c" keeps "a.b" and
        // gets ".Ini". A dot in a folder name, as in the row above, is not an extension.
        QTest::newRow("last dot only") << "/opt/a.b.c" << "/opt/a.b.Ini";
    }
    void pathRule()
    {
        QFETCH(QString, program);
        QFETCH(QString, settingsFile);
        QCOMPARE(settings::settingsFilePathFor(program), settingsFile);
    }

    void firstStartWritesTheFourteenLines()
    {
        const QStringList got = startupReads();
        // The first two reads return the PORT defaults; the other ten are empty strings.
        QCOMPARE(got.mid(0, 2), (QStringList{"127.0.0.1", "9988"}));
        QCOMPARE(got.mid(2), QStringList(10, QString()));
        QCOMPARE(readAll(settings::settingsFilePath()), kFirstRun);
        // A second start finds the macros empty and writes them again, changing no byte.
        startupReads();
        QCOMPARE(readAll(settings::settingsFilePath()), kFirstRun);
    }

    void startupOnHandEditedFiles_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        // Each row works on a QByteArray copy, because replace and append change the array they
        // are called on.
        QByteArray full = kFirstRun;
        QTest::newRow("empty cmb1 filled in")
            << QByteArray(full).replace("cmb1=127.0.0.1", "cmb1=") << full << "127.0.0.1" << "9988";
        QTest::newRow("user changed cmb2 only")
            << QByteArray(full).replace("cmb2=9988", "cmb2=23") << QByteArray(full).replace("cmb2=9988", "cmb2=23")
            << "127.0.0.1" << "23";
        QTest::newRow("MAKRO4 missing goes last in its section")
            << QByteArray(full).replace("MAKRO4=\r\n", "")
            << QByteArray(full).replace("MAKRO4=\r\n", "").append("MAKRO4=\r\n") << "127.0.0.1" << "9988";
        QByteArray withUserLines = "; mine\r\n[PORT]\r\ncmb1=plc.local\r\ncmb2=502\r\n\r\n[OTHER]\r\nx=1\r\n";
        // MAKRO is missing altogether, so the section and its ten keys go at the end of the file.
        // The comment line, the blank line and the unknown section stay byte for byte.
        QTest::newRow("missing section appended, user lines kept")
            << withUserLines
            << withUserLines + "[MAKRO]\r\nMAKRO1=\r\nMAKRO2=\r\nMAKRO3=\r\nMAKRO4=\r\nMAKRO5=\r\nMAKRO6=\r\n"
                               "MAKRO7=\r\nMAKRO8=\r\nMAKRO9=\r\nMAKRO10=\r\n"
            << "plc.local" << "502";
        // Before appending MAKRO10, the writer ends the unfinished MAKRO9 line with CRLF. Lines
        // already ending in LF alone keep their LF.
        QTest::newRow("LF-only file without final line end")
            << QByteArray("[PORT]\ncmb1=h\ncmb2=1\n[MAKRO]\nMAKRO1=a\nMAKRO2=b\nMAKRO3=c\nMAKRO4=d\nMAKRO5=e\n"
                          "MAKRO6=f\nMAKRO7=g\nMAKRO8=h\nMAKRO9=i")
            << QByteArray("[PORT]\ncmb1=h\ncmb2=1\n[MAKRO]\nMAKRO1=a\nMAKRO2=b\nMAKRO3=c\nMAKRO4=d\nMAKRO5=e\n"
                          "MAKRO6=f\nMAKRO7=g\nMAKRO8=h\nMAKRO9=i\r\nMAKRO10=\r\n")
            << "h" << "1";
    }
    void startupOnHandEditedFiles()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, host);
        QFETCH(QString, port);
        writeAll(settings::settingsFilePath(), before);
        const QStringList got = startupReads();
        QCOMPARE(got.at(0), host);
        QCOMPARE(got.at(1), port);
        QCOMPARE(readAll(settings::settingsFilePath()), after);
    }

    // What the reader makes of files only a hand edit produces.
    void readingHandEditedContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("CR-only lines") << QByteArray("[PORT]\rcmb1=a\rcmb2=b") << QByteArray("PORT") << QByteArray("cmb2") << QByteArray("b");
        // Section and key names ignore case and surrounding blanks, while a value is kept exactly,
        // as the next row shows.
        QTest::newRow("names fold case, blanks around names") << QByteArray(" [ port ] \r\n  CMB1 =x\r\n") << QByteArray("PORT") << QByteArray("cmb1") << QByteArray("x");
        QTest::newRow("value kept exactly") << QByteArray("[P]\r\nk= \"a b\" \r\n") << QByteArray("P") << QByteArray("k") << QByteArray(" \"a b\" ");
        QTest::newRow("first key wins") << QByteArray("[P]\r\nk=1\r\nk=2\r\n") << QByteArray("P") << QByteArray("k") << QByteArray("1");
        // Only the first section named P is searched, so k in the second one is not found.
        QTest::newRow("only first section counts") << QByteArray("[P]\r\na=1\r\n[P]\r\nk=2\r\n") << QByteArray("P") << QByteArray("k") << QByteArray();
        QTest::newRow("key in another section") << QByteArray("[Q]\r\nk=1\r\n[P]\r\n") << QByteArray("P") << QByteArray("k") << QByteArray();
        QTest::newRow("comment line") << QByteArray("[P]\r\n;k=1\r\nk=2\r\n") << QByteArray("P") << QByteArray("k") << QByteArray("2");
        QTest::newRow("section line without ]") << QByteArray("[P\r\nk=1\r\n") << QByteArray("P") << QByteArray("k") << QByteArray("1");
        QTest::newRow("equals in value") << QByteArray("[P]\r\nk=a=b\r\n") << QByteArray("P") << QByteArray("k") << QByteArray("a=b");
        // The length is given because the text holds a byte 0; the value read stops at that byte.
        QTest::newRow("cut at byte 0") << QByteArray("[P]\r\nk=ab\0cd\r\n", 14) << QByteArray("P") << QByteArray("k") << QByteArray("ab");
        QTest::newRow("high bytes") << QByteArray("[P]\r\nk=\xFE\xF0\xFF\r\n") << QByteArray("P") << QByteArray("k") << QByteArray("\xFE\xF0\xFF");
        // A value longer than 2047 bytes comes back cut to 2047.
        QTest::newRow("3000 bytes cut to 2047") << QByteArray("[P]\r\nk=" + QByteArray(3000, 'v') + "\r\n") << QByteArray("P") << QByteArray("k") << QByteArray(2047, 'v');
        // A line of several megabytes does not stop the reader from finding the key on the line
        // after it.
        QTest::newRow("several megabytes line") << QByteArray("[P]\r\nx=" + QByteArray(4 << 20, 'z') + "\r\nk=1") << QByteArray("P") << QByteArray("k") << QByteArray("1");
        QTest::newRow("empty file") << QByteArray() << QByteArray("P") << QByteArray("k") << QByteArray();
    }
    void readingHandEditedContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QCOMPARE(ini::valueIn(content, section, key), value);
    }

    void writingKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("after");
        // Only the changed line is rewritten; every other line keeps its own LF, CR or CRLF
        // ending.
        QTest::newRow("in place, other line ends kept")
            << QByteArray("x\n[P]\rk=old\nz=1\r\n\r\n;c\r\n") << QByteArray("new")
            << QByteArray("x\n[P]\rk=new\nz=1\r\n\r\n;c\r\n");
        // The new key goes after the section's last non-blank line, so the blank line before [Q]
        // stays in front of [Q].
        QTest::newRow("new key after last non-blank line of section")
            << QByteArray("[P]\r\na=1\r\n\r\n[Q]\r\n") << QByteArray("v") << QByteArray("[P]\r\na=1\r\nk=v\r\n\r\n[Q]\r\n");
        QTest::newRow("into a repeated section: the first")
            << QByteArray("[P]\r\n[P]\r\nk=2\r\n") << QByteArray("v") << QByteArray("[P]\r\nk=v\r\n[P]\r\nk=2\r\n");
        // The value stops at its first line break, so the "[X]" after it never reaches the file as
        // a line of its own.
        QTest::newRow("value cut at line break") << QByteArray("[P]\r\nk=1\r\n") << QByteArray("a\r\n[X]")
                                                 << QByteArray("[P]\r\nk=a\r\n");
        QTest::newRow("empty value") << QByteArray("[P]\r\nk=1\r\n") << QByteArray("") << QByteArray("[P]\r\nk=\r\n");
        // The unfinished last line gets CRLF first; then the missing section [P] and its key are
        // appended.
        QTest::newRow("file ends without line end")
            << QByteArray("[Q]\r\nq=1") << QByteArray("v") << QByteArray("[Q]\r\nq=1\r\n[P]\r\nk=v\r\n");
        // The lengths 14 and 19 are given because the bytes contain a 0, which would end a plain C
        // string.
        QTest::newRow("binary junk kept")
            << QByteArray("\x01\xFF\0junk\r\n[P]\r\n", 14) << QByteArray("v") << QByteArray("\x01\xFF\0junk\r\n[P]\r\nk=v\r\n", 19);
    }
    void writingKeepsEveryOtherLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, after);
        QCOMPARE(ini::withValue(before, "P", "k", value), after);
    }

    void aFolderWhereTheFileShouldBe()
    {
        const QString path = settings::settingsFilePath();
        // With a folder at the settings path, reading returns empty, and ayarOku throws while
        // writing the default back, naming the path with native separators.
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(ini::readString(path, "PORT", "cmb1"), QByteArray());
        try {
            ayarOku("PORT", "cmb1", "127.0.0.1");
            QFAIL("no exception");
        } catch (const EIniFileException &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
        }
        QVERIFY(QFileInfo(path).isDir());
        // The folder is removed here because QFile::remove in init does not remove folders.
        QVERIFY(QDir(path).removeRecursively());
    }

    void aFolderThatCannotBeWrittenLeavesTheFileAsItWas()
    {
        // Root may write anywhere, so the folder is made to be missing instead.
        const QString path = m_dir.filePath("missing/miraven.Ini");
        // The parent folder is missing, so writeString throws and no file is created.
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini::writeString(path, "P", "k", "v"));
        QVERIFY(!QFileInfo::exists(path));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
