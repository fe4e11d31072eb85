/*
 * Tests how ChooseProgramFolder picks where the program keeps its data, and how
 * PrepareProgramFolder fills a folder from a tree of defaults. The table fixes the order of
 * choice. A given data dir wins first. Next comes the executable's folder, if it holds init_ip.ini
 * or Data and is writable. Otherwise a subfolder of the home path is used, and choosing creates
 * nothing. Seeding copies defaults only into a folder without Data, keeps the user's existing
 * files, and leaves the copies writable.
 */
#include "FileHelpers.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("exeHolds"); // "", "init_ip.ini" or "Data"
        QTest::addColumn<bool>("exeWritable");
        QTest::addColumn<QString>("chosen"); // "dataDir", "exe" or "home"
        QTest::newRow("data dir wins") << "given"
                                       << "Data" << true << "dataDir";
        QTest::newRow("portable with Data") << ""
                                            << "Data" << true << "exe";
        QTest::newRow("portable with init_ip.ini") << ""
                                                   << "init_ip.ini" << true << "exe";
        QTest::newRow("installed program") << ""
                                           << "" << true << "home";
        QTest::newRow("read-only program folder") << ""
                                                  << "Data" << false << "home";
    }
    void choice()
    {
        QFETCH(QString, dataDir);
        QFETCH(QString, exeHolds);
        QFETCH(bool, exeWritable);
        QFETCH(QString, chosen);
        // Permission bits do not stop root, so the read-only row would test nothing when run with
        // effective uid 0.
        if (!exeWritable && ::geteuid() == 0)
            QSKIP("root may write into any folder");
        QTemporaryDir dir;
        const QString exe = dir.path() + "/bin";
        const QString home = dir.path() + "/share";
        // The '..' checks that the result is normalised, coming back as mine/ with a trailing
        // slash.
        const QString given = dir.path() + "/mine/../mine";
        QVERIFY(QDir().mkpath(exe));
        if (exeHolds == "Data")
            QVERIFY(QDir().mkpath(exe + "/Data"));
        else if (!exeHolds.isEmpty())
            WriteAll(exe + "/" + exeHolds, "10.0.0.1\r\n");
        if (!exeWritable)
            QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));

        const QString folder = ChooseProgramFolder(dataDir.isEmpty() ? QString() : given, exe, home);
        // Write permission is restored before any check can fail, so QTemporaryDir can still
        // remove the tree.
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Example: the row 'portable with Data' expects dir/bin/; an empty dataDir passes a null
        // QString so the given path is ignored.
        const QString expected = chosen == "dataDir" ? dir.path() + "/mine/"
                                 : chosen == "exe"   ? exe + "/"
                                                     : home + "/parlomex/";
        QCOMPARE(folder, expected);
        QVERIFY(!QFile::exists(home + "/parlomex")); // choosing creates nothing
    }

    void relativeDataDirBecomesAbsolute()
    {
        // With no executable folder and a home that does not exist, the relative data dir is the
        // only choice; it must come back absolute and end in some/dir/.
        const QString folder = ChooseProgramFolder("some/dir", QString(), "/nowhere");
        QVERIFY(QDir::isAbsolutePath(folder));
        QVERIFY(folder.endsWith("/some/dir/"));
    }

    void freshFolderIsSeeded()
    {
        QTemporaryDir dir;
        const QString defaults = dir.path() + "/defaults";
        WriteAll(defaults + "/Data/country.dat", "countries");
        WriteAll(defaults + "/Data/Lang/english.txt", "Hello\r\n");
        WriteAll(defaults + "/Data/Sound/buzz.wav", "RIFF");
        // A read-only source file; the final check proves the user's copy is still writable.
        QFile::setPermissions(defaults + "/Data/country.dat", QFile::ReadOwner); // as resources are

        WriteAll(defaults + "/Favorites/base.dat", "default favourites");
        const QString folder = dir.path() + "/new/parlomex/";
        // A folder holding only Favorites still counts as fresh because it has no Data, and the
        // existing favourite must survive the seeding.
        WriteAll(folder + "Favorites/base.dat", "my favourites"); // there before Data
        QVERIFY(PrepareProgramFolder(folder, defaults));
        QCOMPARE(ReadAll(folder + "Favorites/base.dat"), QByteArray("my favourites"));
        QCOMPARE(ReadAll(folder + "Data/country.dat"), QByteArray("countries"));
        QCOMPARE(ReadAll(folder + "Data/Lang/english.txt"), QByteArray("Hello\r\n"));
        QCOMPARE(ReadAll(folder + "Data/Sound/buzz.wav"), QByteArray("RIFF"));
        // The user's copy can change.
        QVERIFY(QFileInfo(folder + "Data/country.dat").permissions() & QFile::WriteOwner);
    }

    void userFilesAreNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString defaults = dir.path() + "/defaults";
        WriteAll(defaults + "/Data/country.dat", "new countries");
        WriteAll(defaults + "/Data/Sound/buzz.wav", "RIFF");
        const QString folder = dir.path() + "/p/";
        // An existing Data folder marks this program folder as already in use.
        WriteAll(folder + "Data/country.dat", "my countries");

        QVERIFY(PrepareProgramFolder(folder, defaults));
        QCOMPARE(ReadAll(folder + "Data/country.dat"), QByteArray("my countries"));
        // A folder in use is not seeded again: a sound the user deleted stays deleted.
        QVERIFY(!QFile::exists(folder + "Data/Sound/buzz.wav"));
    }

    void folderThatCannotBeCreated()
    {
        QTemporaryDir dir;
        WriteAll(dir.path() + "/file", "x");
        // A regular file sits where a folder is needed, so the folder cannot be made and
        // preparation returns false.
        QVERIFY(!PrepareProgramFolder(dir.path() + "/file/p/", dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
