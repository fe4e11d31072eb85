/*
 * Checks the lookups between country codes and names on a country table filled once in
 * initTestCase, and that a table never opened finds nothing. It also checks that saving an account
 * table writes no passwords but keeps the other columns. The tables come from MakeCountryTable and
 * MakeAccountTable and are opened before records are added, and LoadTableFile reads a saved file
 * back into a fresh table.
 */
#include "DataTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDataTables : public QObject
{
    Q_OBJECT

    LocalTable m_countries = MakeCountryTable();

private Q_SLOTS:
    void initTestCase()
    {
        // Opened before records are added; closedCountryTableKnowsNoCountry uses a table that is
        // never opened.
        m_countries.Open();
        m_countries.AppendRecord({"004", "Afghanistan"});
        m_countries.AppendRecord({"276", "Germany"});
        // A row whose code is 0, so the 'zero is no country' row shows it is never found.
        m_countries.AppendRecord({"0", "Zero Land"});
        m_countries.AppendRecord({"840", "United States of America (the)"}); // cut to 24
    }

    void nameOfCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("as stored") << "276"
                                   << "Germany";
        // The code '4' finds the row stored as '004'.
        QTest::newRow("without leading zeros") << "4"
                                               << "Afghanistan";
        QTest::newRow("cut name") << "840"
                                  << "United States of America";
        QTest::newRow("zero is no country") << "0"
                                            << "";
        QTest::newRow("not a number") << "DE"
                                      << "";
        QTest::newRow("unknown") << "999"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void nameOfCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(CountryNameOfCode(m_countries, code), name);
    }

    void codeOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("known") << "Germany"
                               << "276";
        // Name lookup is case-sensitive.
        QTest::newRow("exact only") << "germany"
                                    << "";
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("unknown") << "Atlantis"
                                 << "";
    }
    void codeOfName()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(CountryCodeOfName(m_countries, name), code);
    }

    void closedCountryTableKnowsNoCountry()
    {
        // Made but never opened.
        const LocalTable closed = MakeCountryTable();
        QCOMPARE(CountryNameOfCode(closed, "276"), QString());
        QCOMPARE(CountryCodeOfName(closed, "Germany"), QString());
    }

    void savedAccountsKeepNoPassword()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user.dat"));
        LocalTable accounts = MakeAccountTable();
        accounts.Open();
        QVERIFY(
            accounts.AppendRecord({QStringLiteral("ann"), QStringLiteral("s3cret-pw"), QStringLiteral("276"),
                                   QStringLiteral("F"), QStringLiteral("30"), QStringLiteral("Blocked")}));
        // A record that fills only three of the fields.
        QVERIFY(
            accounts.AppendRecord({QStringLiteral("bob"), QStringLiteral("hunter22"), QStringLiteral("40")}));
        QVERIFY(SaveAccountTable(accounts, path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Neither password appears anywhere in the file's bytes.
        QVERIFY(!bytes.contains("s3cret-pw"));
        QVERIFY(!bytes.contains("hunter22"));

        LocalTable loaded = MakeAccountTable();
        QVERIFY(LoadTableFile(loaded, path));
        QCOMPARE(loaded.RecordCount(), 2);
        QCOMPARE(loaded.TextAt(0, u"Name"), QStringLiteral("ann"));
        // Pass reads back empty while the other columns come back intact.
        QCOMPARE(loaded.TextAt(0, u"Pass"), QString());
        QCOMPARE(loaded.TextAt(0, u"BlockedUsers"), QStringLiteral("Blocked"));
        QCOMPARE(loaded.TextAt(1, u"Country"), QStringLiteral("40"));
        // The table in memory is not changed by saving.
        QCOMPARE(accounts.TextAt(0, u"Pass"), QStringLiteral("s3cret-pw"));
    }
};

QTEST_GUILESS_MAIN(TestDataTables)
#include "tst_datatables.moc"
