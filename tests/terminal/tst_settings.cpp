// Where the settings file lives: beside the program or per user, with an administrator's
// defaults, and a configuration folder that cannot be made. (tst_settings_posix: links, modes
// and ordinary users.)

#include "terminal/inifile.h"
#include "tests/support/files.h"
#include "tests/support/mainwindow.h"
#include "tests/support/testsystem.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

const QByteArray k14Lines = "[PORT]\r\ncmb1=127.0.0.1\r\ncmb2=9988\r\n[MAKRO]\r\nMAKRO1=\r\nMAKRO2=\r\nMAKRO3=\r\n"
                            "MAKRO4=\r\nMAKRO5=\r\nMAKRO6=\r\nMAKRO7=\r\nMAKRO8=\r\nMAKRO9=\r\nMAKRO10=\r\n";

// The variable that places the per-user settings, and the file under it.
const char *const kConfigHome = testsystem::perUserVariable();
const QString kPerUserFile = testsystem::perUserFolder() + QStringLiteral("/miraven.Ini");

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        settings::setPerUser(false);
        qunsetenv(kConfigHome);
    }

    void perUserPath_data()
    {
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("path");
        const QString home = QDir::homePath();
        // An absolute folder in the system's own form, and the place it stands for.
        const QString folder = QDir::rootPath() + QStringLiteral("srv/cfg");
        const QString byDefault = home + u'/' + testsystem::perUserDefaultUnderHome() + u'/' + kPerUserFile;
        QTest::newRow("set") << QDir::toNativeSeparators(folder) << folder + u'/' + kPerUserFile;
        QTest::newRow("unset") << "" << byDefault;
        QTest::newRow("relative: ignored") << "cfg" << byDefault;
    }
    void perUserPath()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, path);
        if (xdg.isEmpty())
            qunsetenv(kConfigHome);
        else
            qputenv(kConfigHome, xdg.toLocal8Bit());
        QCOMPARE(settings::perUserSettingsFilePath(), path);
        settings::setPerUser(true);
        QCOMPARE(settings::settingsFilePath(), path);
        settings::setPerUser(false);
        settings::setProgramFilePath("/opt/m/miraven");
        QCOMPARE(settings::settingsFilePath(), QStringLiteral("/opt/m/miraven.Ini"));
        settings::setProgramFilePath({});
    }

    void aPackagedProgramKeepsItsSettingsPerUser()
    {
        MainWindowFixture f;
        qputenv(kConfigHome, f.dir.filePath("cfg").toLocal8Bit());
        settings::setPerUser(true);
        f.open();
        QVERIFY(f.exceptions.isEmpty());
        const QString file = f.dir.filePath("cfg/" + kPerUserFile);
        QCOMPARE(readAll(file), k14Lines);
        QVERIFY(!QFileInfo::exists(f.dir.filePath("miraven.Ini"))); // nothing beside the program
        ayarYaz("MAKRO", "MAKRO2", "x");
        QVERIFY(readAll(file).contains("MAKRO2=x\r\n"));
    }

    // An administrator's settings file beside the packaged program: read until the user has
    // a file of their own, which then starts as a copy of it.
    void administratorsDefaultsStartThePerUserFile()
    {
        MainWindowFixture f;
        qputenv(kConfigHome, f.dir.filePath("cfg").toLocal8Bit());
        settings::setPerUser(true);
        const QByteArray defaults = "; site defaults\r\n[PORT]\r\ncmb1=plc.local\r\ncmb2=502\r\n[MAKRO]\r\nMAKRO1=AT\r\n";
        writeAll(f.dir.filePath("miraven.Ini"), defaults);
        f.open();
        QVERIFY(f.exceptions.isEmpty());
        QCOMPARE(f.window->cmb1->Text(), QByteArray("plc.local"));
        QCOMPARE(f.window->cmb2->Text(), QByteArray("502"));
        QCOMPARE(f.window->M[0]->Hint, QByteArray("AT"));
        const QByteArray mine = readAll(f.dir.filePath("cfg/" + kPerUserFile));
        QVERIFY2(mine.startsWith(defaults + "MAKRO2=\r\n"), mine.constData());
        QCOMPARE(readAll(f.dir.filePath("miraven.Ini")), defaults); // the defaults stay as they are
    }

    void aConfigurationHomeThatIsAFile()
    {
        MainWindowFixture f;
        writeAll(f.dir.filePath("cfgfile"), "x");
        qputenv(kConfigHome, f.dir.filePath("cfgfile").toLocal8Bit());
        settings::setPerUser(true);
        f.open();
        QCOMPARE(f.exceptions, QStringList{"Unable to write to " + QDir::toNativeSeparators(f.dir.filePath("cfgfile/" + kPerUserFile))});
        QCOMPARE(f.window->cmb1->Text(), QByteArray("127.0.0.1")); // the settings part ended there
    }

};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
