/*
 * Exercises LocalTable, a table of fixed-width fields with a one-based current row (RecNo, where 0
 * means none), and the SaveTableFile/LoadTableFile pair that writes it to a binary file and reads
 * it back. The tests cover moving and editing the current row, Locate with its option flags, and
 * fitting values to field widths and types. They also check the file layout byte for byte, round
 * trips that must reproduce a file exactly, tables that adopt the file's own fields, and truncated
 * or missing files.
 */
#include "DataTables.h"
#include "Hex.h"
#include "LocalTable.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two text fields of widths 8 and 4 plus an integer field. Rows can be added at once, unlike the
// account table, which must be opened first.
LocalTable People()
{
    return LocalTable({LocalField::Text("Name", 8), LocalField::Text("City", 4), LocalField::Integer("id")});
}

// TextAt takes a zero-based row index, unlike RecNo, so this reads rows 0 to RecordCount - 1.
QStringList Names(const LocalTable &table)
{
    QStringList names;
    for (int row = 0; row < table.RecordCount(); ++row)
        names << table.TextAt(row, u"Name");
    return names;
}

} // namespace

class TestLocalTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- the current row ---

    void appendMakesTheNewRowCurrent()
    {
        LocalTable table = People();
        QCOMPARE(table.RecNo(), 0);
        QVERIFY(!table.SetText(u"Name", "nobody")); // no current row yet
        QVERIFY(table.AppendRecord({"ann", "Rome", "7"}));
        QVERIFY(table.Append());
        // AppendRecord and Append each add a row and make it current. After two rows RecNo is 2,
        // and SetText writes into the blank second row.
        QCOMPARE(table.RecNo(), 2);
        QVERIFY(table.SetText(u"name", "bob")); // field names ignore letter case
        // Text(0) reads field 0 of the current row (row 2), while TextAt(0, ...) reads row index
        // 0, the record from AppendRecord. Fields can be named or given by position.
        QCOMPARE(table.Text(0), QString("bob"));
        QCOMPARE(table.TextAt(0, u"City"), QString("Rome"));
        QCOMPARE(table.TextAt(0, 2), QString("7"));
    }

    void deleteMovesToTheNextRowOrTheNewLast_data()
    {
        QTest::addColumn<int>("deleted");  // RecNo deleted
        QTest::addColumn<int>("current");  // RecNo afterwards
        QTest::addColumn<QString>("name"); // its Name
        // With rows a, b, c, deleting row 1 or 2 leaves the following row under the same number.
        // Deleting row 3 falls back to the new last row, 2.
        QTest::newRow("first") << 1 << 1 << "b";
        QTest::newRow("middle") << 2 << 2 << "c";
        QTest::newRow("last") << 3 << 2 << "b";
    }
    void deleteMovesToTheNextRowOrTheNewLast()
    {
        QFETCH(int, deleted);
        QFETCH(int, current);
        QFETCH(QString, name);
        LocalTable table = People();
        for (const char *n : {"a", "b", "c"})
            table.AppendRecord({n});
        QVERIFY(table.SetRecNo(deleted));
        QVERIFY(table.Delete());
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(table.RecNo(), current);
        QCOMPARE(table.Text(u"Name"), name);
    }

    void deletingTheOnlyRowLeavesNoCurrentRow()
    {
        LocalTable table = People();
        table.AppendRecord({"a"});
        QVERIFY(table.Delete());
        QCOMPARE(table.RecNo(), 0);
        QVERIFY(table.Eof());
        QVERIFY(!table.Delete());
        QCOMPARE(table.Text(u"Name"), QString());
    }

    void walkingTheRows()
    {
        LocalTable table = People();
        table.First();
        QVERIFY(table.Eof());
        for (const char *n : {"a", "b", "c"})
            table.AppendRecord({n});
        QStringList seen;
        for (table.First(); !table.Eof(); table.Next())
            seen << table.Text(u"Name");
        QCOMPARE(seen, QStringList({"a", "b", "c"}));
        QCOMPARE(table.RecNo(), 3); // Next past the end stays on the last row
        QVERIFY(table.Prior());
        QCOMPARE(table.Text(u"Name"), QString("b"));
        table.First();
        QVERIFY(!table.Prior());
        // Row numbers run from 1 to RecordCount, so 4 and 0 are both out of range here, and a
        // failed SetRecNo leaves row 1 current.
        QVERIFY(!table.SetRecNo(4));
        QVERIFY(!table.SetRecNo(0));
        QCOMPARE(table.RecNo(), 1);
    }

    // --- locate ---

    void locate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("found"); // RecNo, 0 = not found
        // Rows are bob, Anna, Annette and Ömer at RecNo 1 to 4; found is the RecNo expected after
        // the call.
        QTest::newRow("exact") << "Annette" << 0 << 3;
        QTest::newRow("exact is case-sensitive") << "annette" << 0 << 0;
        QTest::newRow("case-blind") << "ANNETTE" << int(LocalTable::CaseInsensitive) << 3;
        // Ann is a prefix of both Anna and Annette; the first match, row 2, is the one taken.
        QTest::newRow("prefix finds the first") << "Ann" << int(LocalTable::PartialKey) << 2;
        QTest::newRow("prefix is case-sensitive") << "ann" << int(LocalTable::PartialKey) << 0;
        QTest::newRow("case-blind prefix")
            << "ann" << int(LocalTable::PartialKey | LocalTable::CaseInsensitive) << 2;
        // Anna is a prefix of Annabella, yet nothing matches: PartialKey needs the stored value to
        // start with the key, not the other way round.
        QTest::newRow("key longer than value") << "Annabella" << int(LocalTable::PartialKey) << 0;
        // The case-blind compare folds Ö as well as ASCII letters and finds Ömer at row 4.
        QTest::newRow("non-ascii case-blind")
            << QString::fromUtf8("ÖMER") << int(LocalTable::CaseInsensitive) << 4;
    }
    void locate()
    {
        QFETCH(QString, key);
        QFETCH(int, options);
        QFETCH(int, found);
        LocalTable table = People();
        for (const QString &n :
             {QString("bob"), QString("Anna"), QString("Annette"), QString::fromUtf8("Ömer")})
            table.AppendRecord({n});
        // Starting on row 1 lets the final check tell a failed Locate, which must keep row 1, from
        // one that moved.
        table.SetRecNo(1);
        const bool located = table.Locate(u"Name", key, LocalTable::LocateOptions(options));
        QCOMPARE(located, found > 0);
        QCOMPARE(table.RecNo(), found > 0 ? found : 1); // a failed locate keeps the current row
    }

    void locateUnknownFieldFindsNothing()
    {
        LocalTable table = People();
        table.AppendRecord({"a"});
        // A field name that matches no field gives no match; IndexOf reports this as -1.
        QVERIFY(!table.Locate(u"Nope", "a"));
        QCOMPARE(table.IndexOf(u"Nope", "a"), -1);
    }

    // --- values ---

    void valuesAreFittedToTheirField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("text cut to width") << "City"
                                           << "Amsterdam"
                                           << "Amst";
        // Width counts characters, not UTF-8 bytes, so Zürich keeps four characters even though ü
        // needs two bytes.
        QTest::newRow("width counts characters")
            << "City" << QString::fromUtf8("Zürich") << QString::fromUtf8("Züri");
        // Integer values are trimmed of blanks before they are stored. Text that is not a whole
        // number is stored as empty, yet SetText still reports success.
        QTest::newRow("integer") << "id"
                                 << " 42 "
                                 << "42";
        QTest::newRow("negative integer") << "id"
                                          << "-3"
                                          << "-3";
        QTest::newRow("not an integer") << "id"
                                        << "x1"
                                        << "";
    }
    void valuesAreFittedToTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        LocalTable table = People();
        table.Append();
        QVERIFY(table.SetText(field, value));
        QCOMPARE(table.Text(field), stored);
    }

    void closedTableRefusesRows()
    {
        // The account table starts closed and refuses rows until Open. Close drops every row and
        // leaves no current row.
        LocalTable table = MakeAccountTable();
        QVERIFY(!table.IsOpen());
        QVERIFY(!table.Append());
        table.Open();
        QVERIFY(table.AppendRecord({"ann"}));
        table.Close();
        QCOMPARE(table.RecordCount(), 0);
        QCOMPARE(table.RecNo(), 0);
    }

    // --- the file format ---

    void savedFileIsByteExact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dat");
        LocalTable table({LocalField::Text("N", 4), LocalField::Text("LongFieldName", 3)});
        table.AppendRecord({"1", "ab"});
        table.AppendRecord({"2345", "xyz"}); // both values fill their fields: no NUL after them
        QVERIFY(SaveTableFile(table, path));
        // The whole expected file is spelled out, so any change to the head, the field headers or
        // the padding of values breaks this test.
        QCOMPARE(ReadAll(path), Hex("02000000 02"
                                    "0400 4e00000000000000"
                                    "0300 4c6f6e674669656c" // cut to 8 characters
                                    "31000000 616200"
                                    "32333435 78797a"));
    }

    void accountTableStoresBlockedUAndLoadsByPosition()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("user.dat");
        LocalTable accounts = MakeAccountTable();
        accounts.Open();
        accounts.AppendRecord({"ann", "", "49", "F", "30", "bob,carl"});
        accounts.AppendRecord({"OK", "", "", "", "", "dave"});
        QVERIFY(SaveTableFile(accounts, path));

        const QByteArray bytes = ReadAll(path);
        QCOMPARE(bytes.mid(0, 5), Hex("02000000 06"));
        // 5 + 5 * 10 skips the 5 bytes checked above and five 10-byte field headers, landing on
        // the header of the sixth field, BlockedUsers.
        QCOMPARE(bytes.mid(5 + 5 * 10, 10), Hex("1400 426c6f636b656455")); // 20, "BlockedU"
        // Each record takes the sum of the field widths, 32 + 16 + 3 + 1 + 2 + 20 = 74 bytes. Two
        // records after 65 header bytes make 213 bytes in all.
        QCOMPARE(bytes.size(), 5 + 6 * 10 + 2 * (32 + 16 + 3 + 1 + 2 + 20));

        // A fresh account table keeps its own field list and matches the file's columns by
        // position. This is how BlockedUsers still finds its column, whose stored header name is
        // shorter.
        LocalTable loaded = MakeAccountTable();
        QVERIFY(LoadTableFile(loaded, path));
        QVERIFY(loaded.IsOpen());
        QCOMPARE(loaded.FieldCount(), 6);
        QCOMPARE(loaded.Fields().last().name, QString("BlockedUsers")); // own fields kept
        QCOMPARE(Names(loaded), QStringList({"ann", "OK"}));
        QVERIFY(loaded.Locate(u"Name", "ann"));
        QCOMPARE(loaded.Text(u"BlockedUsers"), QString("bob,carl"));
        QCOMPARE(loaded.Text(u"Country"), QString("49"));
        QCOMPARE(loaded.Text(u"Age"), QString("30"));
        // Saving what was loaded must give the same bytes, so nothing is lost or reshaped along
        // the way.
        QVERIFY(SaveTableFile(loaded, dir.filePath("again.dat")));
        QCOMPARE(ReadAll(dir.filePath("again.dat")), bytes);
    }

    void tableWithoutFixedFieldsTakesTheFilesFields()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("country.dat");
        WriteAll(path, Hex("02000000 02"
                           "0300 4e00000000000000"
                           "0600 4e616d6500000000"
                           "303034 416667680000"
                           "323736 4765726d616e")); // "German" fills its six bytes
        // The country table has no fields of its own, so loading takes each field's name and width
        // from the file's headers.
        LocalTable countries = MakeCountryTable();
        QVERIFY(LoadTableFile(countries, path));
        QCOMPARE(countries.FieldCount(), 2);
        QCOMPARE(countries.Fields()[1].size, 6);
        QCOMPARE(countries.TextAt(0, u"Name"), QString("Afgh"));
        QCOMPARE(countries.TextAt(1, u"Name"), QString("German"));
        QCOMPARE(countries.RecNo(), 2); // the last record is current
        QVERIFY(SaveTableFile(countries, dir.filePath("again.dat")));
        QCOMPARE(ReadAll(dir.filePath("again.dat")), ReadAll(path));
    }

    void nonAsciiValuesSurviveAndAsciiFilesKeepTheirWidths()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("user.dat");
        LocalTable accounts = MakeAccountTable();
        accounts.Open();
        // 32 Cyrillic characters fill Name in memory and need 64 bytes of UTF-8.
        const QString longName = QString::fromUtf8("Ж").repeated(32);
        accounts.AppendRecord({longName, "", "7", "M", "", QString::fromUtf8("Zoë")});
        QVERIFY(SaveTableFile(accounts, path));
        const QByteArray bytes = ReadAll(path);
        // In the file, only a field whose encoded value outgrows its width is widened. The load
        // below shows that both the long name and the non-ASCII value come back unchanged.
        QCOMPARE(bytes.mid(5, 2), Hex("4000"));  // Name widened to 64 bytes
        QCOMPARE(bytes.mid(55, 2), Hex("1400")); // BlockedUsers stays 20

        LocalTable loaded = MakeAccountTable();
        QVERIFY(LoadTableFile(loaded, path));
        QCOMPARE(loaded.TextAt(0, u"Name"), longName);
        QCOMPARE(loaded.TextAt(0, u"BlockedUsers"), QString::fromUtf8("Zoë"));
    }

    void latin1ValuesOfOlderFilesAreRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("country.dat");
        WriteAll(path, Hex("01000000 01 0600 4e616d6500000000 43f4746500"
                           "00")); // "Côte" in an 8-bit code page
        LocalTable table = MakeCountryTable();
        QVERIFY(LoadTableFile(table, path));
        // The value bytes in this file are 8-bit text rather than UTF-8, and the loader still
        // turns them into the right characters.
        QCOMPARE(table.TextAt(0, 0), QString::fromUtf8("Côte"));
    }

    void emptyTableDeletesItsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("user.dat");
        LocalTable accounts = MakeAccountTable();
        accounts.Open();
        accounts.AppendRecord({"ann"});
        QVERIFY(SaveTableFile(accounts, path));
        QVERIFY(QFile::exists(path));
        // EmptyTable drops every row. Saving an empty table then removes the file instead of
        // writing one with no records.
        accounts.EmptyTable();
        QVERIFY(SaveTableFile(accounts, path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(SaveTableFile(accounts, path)); // nothing to delete is fine
    }

    void missingOrDamagedFiles()
    {
        QTemporaryDir dir;
        LocalTable table = People();
        table.AppendRecord({"keep"});
        // A missing file makes the load fail and leaves the rows already in the table untouched.
        QVERIFY(!LoadTableFile(table, dir.filePath("missing.dat")));
        QCOMPARE(Names(table), QStringList({"keep"}));

        const QString shortHeader = dir.filePath("header.dat");
        WriteAll(shortHeader, Hex("02000000 02 0300 4e00")); // field headers cut short
        QVERIFY(!LoadTableFile(table, shortHeader));
        QCOMPARE(Names(table), QStringList({"keep"}));

        // Claims three records, holds one and a half: the whole one is kept.
        const QString cut = dir.filePath("cut.dat");
        WriteAll(cut, Hex("03000000 01 0300 4e616d6500000000 616263 6465"));
        // Running out of bytes inside the records is not a failure. The load succeeds with the
        // complete records read so far, and these replace the old row.
        QVERIFY(LoadTableFile(table, cut));
        QCOMPARE(table.RecordCount(), 1);
        QCOMPARE(table.TextAt(0, 0), QString("abc"));
    }
};

QTEST_GUILESS_MAIN(TestLocalTable)
#include "tst_localtable.moc"
