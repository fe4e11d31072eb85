/*
 * Checks the language-file helpers against a temporary folder holding Data/Lang text files.
 * SystemLanguageName maps a locale to an existing file name or falls back to english.
 * LoadLanguageFile fills a list of exactly InterfaceTextCount texts from one file, line by line.
 */
#include "FileHelpers.h"
#include "LanguageFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestLanguageFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = m_dir.path() + "/";
        QVERIFY(QDir().mkpath(m_folder + "Data/Lang"));
        // The blank middle line must still take its own slot, so "Bye" lands at index 2 rather
        // than 1.
        QVERIFY(WriteTextLines(m_folder + "Data/Lang/english.txt", {"Hello", "", "Bye"}));
        QVERIFY(WriteTextLines(m_folder + "Data/Lang/german.txt", {"Hallo"}));
        QVERIFY(WriteTextLines(m_folder + "Data/Lang/arabic.txt", {"Marhaba"}));
        QVERIFY(WriteTextLines(m_folder + "Data/Lang/norwegian.txt", {"Hei"}));
    }

    void systemLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("german with a file") << QLocale(QLocale::German, QLocale::Austria) << "german";
        QTest::newRow("arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << "arabic";
        // This locale's language name contains a blank; only the part before it, lower-cased, is
        // looked up, which finds norwegian.txt.
        QTest::newRow("cut at the first blank") << QLocale(QLocale::NorwegianBokmal) << "norwegian";
        QTest::newRow("french without a file") << QLocale(QLocale::French) << "english";
        QTest::newRow("C locale") << QLocale::c() << "english";
    }
    void systemLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(SystemLanguageName(m_folder, locale), name);
    }

    void loadFillsAllTexts()
    {
        QStringList texts(InterfaceTextCount, "stale");
        QCOMPARE(LoadLanguageFile(m_folder, "English", texts), QString("English")); // file name in lower case
        QCOMPARE(texts.size(), InterfaceTextCount);
        QCOMPARE(texts[0], QString("Hello"));
        QCOMPARE(texts[1], QString());
        QCOMPARE(texts[2], QString("Bye"));
        // Every slot past the file's three lines is cleared, so texts from an earlier language
        // cannot show through.
        QCOMPARE(texts[3], QString()); // emptied, not left from before
        QCOMPARE(texts.last(), QString());
    }

    void missingFileFallsBackToEnglish()
    {
        QStringList texts(InterfaceTextCount, "stale");
        QCOMPARE(LoadLanguageFile(m_folder, "klingon", texts), QString("english"));
        QCOMPARE(texts[0], QString("Hello"));
        QCOMPARE(texts[5], QString());
    }

    void withoutAnyFileTheTextsStay()
    {
        QTemporaryDir empty;
        QStringList texts(InterfaceTextCount, "kept");
        // With no language file at all the result still names english, but the list is left as it
        // was, so the caller keeps its old texts.
        QCOMPARE(LoadLanguageFile(empty.path() + "/", "klingon", texts), QString("english"));
        QCOMPARE(texts.size(), InterfaceTextCount);
        QCOMPARE(texts[5], QString("kept"));
    }

    void linesAfterTheLastTextAreIgnored()
    {
        QStringList lines;
        for (int n = 0; n < InterfaceTextCount + 5; ++n)
            lines << QString::number(n);
        QVERIFY(WriteTextLines(m_folder + "Data/Lang/long.txt", lines));
        QStringList texts;
        // The list starts empty and comes back with exactly InterfaceTextCount entries. The five
        // extra lines are dropped, so the last slot holds the line numbered InterfaceTextCount -
        // 1.
        QCOMPARE(LoadLanguageFile(m_folder, "long", texts), QString("long"));
        QCOMPARE(texts.size(), InterfaceTextCount);
        QCOMPARE(texts.last(), QString::number(InterfaceTextCount - 1));
    }
};

QTEST_GUILESS_MAIN(TestLanguageFile)
#include "tst_languagefile.moc"
