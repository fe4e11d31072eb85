/*
 * Exercises the file helpers, each against its own fresh program folder. It covers text files read
 * and written as UTF-8 lines split on CR LF, file sizes, whole-file copies, clearing a folder of
 * its files, the option lines of Data/opt.dat and the favorite rooms of Data/favorite.dat. The
 * favorite file mixes a one-byte 0xE6 separator with UTF-8 text, so its lines go through their own
 * decode, parse and encode functions, which must round-trip byte for byte. Every test relies on
 * init having made the folder and its Data subfolder first.
 */
#include "FileHelpers.h"
#include "LocalFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFileHelpers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder; // a fresh program folder per test, with Data

private Q_SLOTS:
    void init()
    {
        // Each test and data row gets its own subfolder named from both, e.g.
        // "textLines_CR_LF_lines/", so files left by one row never meet the next.
        m_folder = m_dir.path() + "/" + QTest::currentTestFunction() + "_" +
                   QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + "/";
        QVERIFY(QDir().mkpath(m_folder + "Data"));
    }

    // --- text lines ---

    void textLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << QStringList({"a", "b"});
        QTest::newRow("last line without CR LF") << QByteArray("a\r\nb") << QStringList({"a", "b"});
        QTest::newRow("empty lines kept") << QByteArray("\r\n1\r\n") << QStringList({"", "1"});
        QTest::newRow("empty file") << QByteArray() << QStringList();
        // Only CR LF ends a line; a lone LF stays part of the text.
        QTest::newRow("bare LF is inside a line") << QByteArray("a\nb") << QStringList({"a\nb"});
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa6") << QStringList({QString(QChar(0xE6))});
        QTest::newRow("byte order mark dropped") << QByteArray("\xef\xbb\xbf"
                                                               "10.0.0.1\r\n")
                                                 << QStringList({"10.0.0.1"});
    }
    void textLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = m_folder + "t.txt";
        WriteAll(path, bytes);
        QCOMPARE(ReadTextLines(path), lines);
        // Writing the expected lines and reading them again must give them back, so writer and
        // reader agree on line ends.
        QVERIFY(WriteTextLines(path, lines));
        QCOMPARE(ReadTextLines(path), lines);
        // A missing file reads as no result at all, unlike an empty file, which gives an empty
        // list.
        QVERIFY(!ReadTextLines(m_folder + "missing.txt"));
    }

    // --- sizes, copies, deleting ---

    void fileSizeOf()
    {
        WriteAll(m_folder + "five", "12345");
        QCOMPARE(FileSizeOf(m_folder + "five"), 5);
        QCOMPARE(FileSizeOf(m_folder + "missing"), 0);
        QCOMPARE(FileSizeOf(m_folder + "Data"), 0); // a folder is no file
    }

    void copyFileContents()
    {
        QByteArray big(200 * 1024 + 3, 'x'); // more than one piece
        // The first and last bytes are marked so that a piece lost or shifted at either end shows.
        big[0] = 'a';
        big[big.size() - 1] = 'z';
        WriteAll(m_folder + "source", big);
        WriteAll(m_folder + "dest", "old and longer than nothing");
        // The destination held other bytes, and after the copy it must equal the source exactly.
        QVERIFY(CopyFileContents(m_folder + "source", m_folder + "dest"));
        QCOMPARE(ReadAll(m_folder + "dest"), big);

        // A failed copy leaves the destination as it was. Empty paths and a missing target folder
        // fail too.
        QVERIFY(!CopyFileContents(m_folder + "missing", m_folder + "dest"));
        QCOMPARE(ReadAll(m_folder + "dest"), big); // untouched
        QVERIFY(!CopyFileContents("", m_folder + "dest"));
        QVERIFY(!CopyFileContents(m_folder + "source", ""));
        QVERIFY(!CopyFileContents(m_folder + "source", m_folder + "no/such/folder/dest"));
    }

    void deleteFilesInFolderKeepsSubfolders()
    {
        const QString folder = m_folder + "Data/Temp/";
        QVERIFY(QDir().mkpath(folder + "sub"));
        WriteAll(folder + "a.gif", "a");
        WriteAll(folder + ".hidden", "h");
        WriteAll(folder + "sub/keep", "k");
        // Only files are removed, hidden ones included; the subfolder and what it holds stay.
        DeleteFilesInFolder(folder);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"sub"}));
        QVERIFY(QFile::exists(folder + "sub/keep"));
        // A folder that does not exist is a no-op, not an error.
        DeleteFilesInFolder(m_folder + "missing/"); // nothing to do
    }

    // --- Data/opt.dat ---

    void setOptionLine_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("replace line 1") << true << QStringList({"2", "1"}) << 0 << QStringList({"7", "1"});
        QTest::newRow("replace line 2") << true << QStringList({"2", "1"}) << 1 << QStringList({"2", "7"});
        // Indexes count from 0, and writing past the end pads with empty lines. Index 5 on a
        // two-line file adds three blanks before "7".
        QTest::newRow("index beyond a short file")
            << true << QStringList({"2", "1"}) << 5 << QStringList({"2", "1", "", "", "", "7"});
        QTest::newRow("empty file") << true << QStringList() << 0 << QStringList({"7"});
        // A missing file is created and padded the same way: index 1 gives an empty first line and
        // then "7".
        QTest::newRow("missing file") << false << QStringList() << 1 << QStringList({"", "7"});
    }
    void setOptionLine()
    {
        QFETCH(bool, exists);
        QFETCH(QStringList, before);
        QFETCH(int, index);
        QFETCH(QStringList, after);
        if (exists)
            QVERIFY(WriteTextLines(m_folder + "Data/opt.dat", before));
        SetOptionLine(index, "7", m_folder);
        QCOMPARE(ReadTextLines(m_folder + "Data/opt.dat"), after);
    }

    // --- Data/favorite.dat ---

    void addFavoriteRoom()
    {
        const QString path = m_folder + "Data/favorite.dat";
        const QString sep(FavoriteSeparator);
        // Adding needs an existing file: without one nothing is added and no file is made.
        QVERIFY(!AddFavoriteRoom("General(Lobby)", "ann", m_folder)); // no file, no line
        QVERIFY(!QFile::exists(path));

        QVERIFY(WriteFavoriteLines(path, {"1", " ann" + sep + "General(Lobby) "}));
        // Owner and room are compared with blanks trimmed, so this matches the stored line. The
        // same room for another owner counts as new.
        QVERIFY(!AddFavoriteRoom(" General(Lobby)", "ann", m_folder)); // the same, blanks aside
        QVERIFY(AddFavoriteRoom("General(Lobby)", "bob", m_folder));   // another account
        QVERIFY(AddFavoriteRoom("Music(Jazz)", "ann", m_folder));
        // New lines are appended as given, the existing line keeps its blanks, and the first line
        // "1" is left alone.
        QCOMPARE(ReadFavoriteLines(path),
                 QStringList({"1", " ann" + sep + "General(Lobby) ", "bob" + sep + "General(Lobby)",
                              "ann" + sep + "Music(Jazz)"}));
        // The separator is the one byte 0xE6; the rest of the line is UTF-8.
        QVERIFY(ReadAll(path).contains("ann\xe6Music(Jazz)\r\n"));
    }

    void favoriteLineBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("room");
        const QString sun = QString::fromUtf8("\xe6\x97\xa5"); // U+65E5, whose UTF-8 starts with 0xE6
        QTest::newRow("plain") << QByteArray("ann\xe6General(Lobby)") << "ann" << "General(Lobby)";
        QTest::newRow("blanks trimmed") << QByteArray(" ann \xe6 General(Lobby) ") << "ann" << "General(Lobby)";
        // The leading 0xE6 of U+65E5 must be read as part of that character. The next 0xE6,
        // followed by "M", is the one that separates owner and room.
        QTest::newRow("a character that starts with the byte")
            << QByteArray("ann\xe6\x97\xa5\xe6M\xc3\xbcsic(Jazz)") << "ann" + sun << QString::fromUtf8("M\xc3\xbcsic(Jazz)");
        // A line without the separator, such as the "1" of the first line, parses to an empty
        // owner and room.
        QTest::newRow("no separator: the switch line") << QByteArray("1") << "" << "";
    }

    void favoriteLineBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, owner);
        QFETCH(QString, room);
        const QString line = DecodeFavoriteLine(bytes);
        QCOMPARE(ParseFavoriteLine(line).owner, owner);
        QCOMPARE(ParseFavoriteLine(line).room, room);
        // Encoding the decoded line must give the original bytes back, separator included.
        QCOMPARE(EncodeFavoriteLine(line), bytes); // written back byte for byte
    }

    void favoriteRoomNeverTakesTheAutoLoginLine()
    {
        const QString path = m_folder + "Data/favorite.dat";
        QVERIFY(WriteTextLines(path, {}));
        // In an empty file a "0" line is written first. The room therefore lands on line two, and
        // line one stays the auto-login line.
        QVERIFY(AddFavoriteRoom("General(Lobby)", "ann", m_folder));
        QCOMPARE(ReadFavoriteLines(path),
                 QStringList({"0", "ann" + QString(FavoriteSeparator) + "General(Lobby)"}));
    }
};

QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
