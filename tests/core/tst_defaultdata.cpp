/*
 * Checks the default data files bundled as resources under :/defaults/. The country table must
 * load with 249 records and map codes to names and back, and its stored header and size must agree
 * with the table's fields. The English language file must fill the texts the windows read, and
 * each event sound must be a short mono PCM wave. Every test reads straight from the resource
 * except the language test, which first copies the file into a temporary program folder so the
 * loader finds it under Data/Lang.
 */
#include "DataTables.h"
#include "LanguageFile.h"
#include "LocalTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The data files a fresh program folder is seeded with (":/defaults/" mirrors it).
class TestDefaultData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countryTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("as stored") << "840"
                                   << "United States";
        // The short code "4" must still find its country, while a code that is no number, like
        // "US", finds none.
        QTest::newRow("without leading zeros") << "4"
                                               << "Afghanistan";
        QTest::newRow("not ASCII") << "384" << QStringLiteral("Côte d'Ivoire");
        // Names longer than the 24-character Name field come back cut: "Congo, The Democratic Re"
        // is exactly 24 characters.
        QTest::newRow("cut to the field") << "180"
                                          << "Congo, The Democratic Re";
        QTest::newRow("no such country") << "999"
                                         << "";
        QTest::newRow("not a number") << "US"
                                      << "";
    }

    void countryTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        LocalTable countries = MakeCountryTable();
        QVERIFY(LoadTableFile(countries, QStringLiteral(":/defaults/Data/country.dat")));
        QCOMPARE(countries.RecordCount(), 249);
        QCOMPARE(CountryNameOfCode(countries, code), name);
        // Round trip: the name is turned back into a code, and that code must give the same name.
        // Rows with no country are skipped, since there is no name to look up.
        if (!name.isEmpty())
            QCOMPARE(CountryNameOfCode(countries, CountryCodeOfName(countries, name)), name);
    }

    void countryTableHasTheFieldsOfTheTable()
    {
        // The stored field sizes are those of CountryTable: N 4, Name 24.
        QFile file(QStringLiteral(":/defaults/Data/country.dat"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.mid(4, 21), QByteArray("\x02\x04\x00N\0\0\0\0\0\0\0\x18\x00Name\0\0\0\0", 21));
        // The first four bytes, read as a little-endian count, must account for the whole file as
        // 25 fixed bytes plus 28 per counted record. For example, a count of 249 gives 25 + 6972 =
        // 6997 bytes.
        QCOMPARE(bytes.size(), 5 + 20 + qFromLittleEndian<quint32>(bytes.constData()) * 28);
    }

    void englishHasEveryTextTheWindowsUse()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Data/Lang")));
        // The loader takes a folder, so the resource file is copied to Data/Lang inside a
        // temporary one. The returned name must be the language asked for.
        QVERIFY(QFile::copy(QStringLiteral(":/defaults/Data/Lang/english.txt"),
                            folder.filePath(QStringLiteral("Data/Lang/english.txt"))));
        QStringList texts(1024);
        QCOMPARE(LoadLanguageFile(folder.path() + u'/', QStringLiteral("english"), texts),
                 QStringLiteral("english"));
        // Each listed text slot must hold more than blanks, and a failure prints the slot's index.
        for (const int n : {14, 19, 20, 25, 26, 27, 29, 30, 34, 36, 74, 99, 100, 101})
            QVERIFY2(!texts.value(n).trimmed().isEmpty(), qPrintable(QString::number(n)));
        QCOMPARE(texts.value(74), QStringLiteral("Online Buddies"));
        QVERIFY(texts.value(13).isEmpty());
    }

    void eventSoundsAreShortMonoWaves_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Connect.wav", "add a contact.wav", "send an invitation.wav",
                                 "notification.wav", "accept.wav", "ping.wav", "buzz.wav", "x.wav"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void eventSoundsAreShortMonoWaves()
    {
        QFETCH(QString, name);
        QFile file(QStringLiteral(":/defaults/Data/Sound/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wave = file.readAll();
        QVERIFY(wave.startsWith("RIFF") && wave.mid(8, 8) == "WAVEfmt ");
        const auto format = qFromLittleEndian<quint16>(wave.constData() + 20);
        const auto channels = qFromLittleEndian<quint16>(wave.constData() + 22);
        const auto rate = qFromLittleEndian<quint32>(wave.constData() + 24);
        const auto bytesPerSecond = qFromLittleEndian<quint32>(wave.constData() + 28);
        QCOMPARE(format, quint16(1)); // PCM: every player can play it
        QCOMPARE(channels, quint16(1));
        QVERIFY(rate >= 16000 && rate <= 22050);
        // Offsets 20 to 28 follow the standard 44-byte RIFF header. The data after the header must
        // last under one second, so at 44100 bytes per second the file stays under 44144 bytes.
        QVERIFY(wave.size() - 44 < qint64(bytesPerSecond)); // under a second
    }
};

QTEST_GUILESS_MAIN(TestDefaultData)
#include "tst_defaultdata.moc"
