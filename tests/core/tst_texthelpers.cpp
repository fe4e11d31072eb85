/*
 * Data-driven tests of the text helpers. Each _data slot lists named rows of input and expected
 * output, and the matching slot fetches each row and compares the helper's result. The rows pin
 * down the edge cases callers depend on: what counts as one character, how many marker signs are
 * removed at most, which digit strings are rejected, and how a byte count is scaled and formatted
 * per locale.
 */
#include "TextHelpers.h"

#include <QTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digitsToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("nine digits") << "999999999" << 999999999;
        // At most nine ASCII digits are accepted. A tenth digit gives 0 even though the value
        // would fit, and a sign, blank, letter or non-ASCII digit also gives 0.
        QTest::newRow("ten digits are too long") << "0123456789" << 0;
        QTest::newRow("sign") << "-5" << 0;
        QTest::newRow("blank") << " 5" << 0;
        QTest::newRow("letter") << "12a" << 0;
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << 0;
    }
    void digitsToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(DigitsToInt(text), value);
    }

    void cutToCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("cut");
        QTest::newRow("shorter") << "abc" << 5 << "abc";
        QTest::newRow("exact") << "abc" << 3 << "abc";
        QTest::newRow("longer") << "abcdef" << 4 << "abcd";
        QTest::newRow("zero") << "abc" << 0 << "";
        // Counts are in characters, not in bytes or UTF-16 units.
        QTest::newRow("non-ascii counts as one")
            << QString::fromUtf8("äöüß") << 3 << QString::fromUtf8("äöü");
        // U+1F600 is two UTF-16 units and one character.
        QTest::newRow("astral kept whole")
            << QString::fromUtf8("a\U0001F600b") << 2 << QString::fromUtf8("a\U0001F600");
        // Cutting to 1 keeps the whole first surrogate pair rather than half of it.
        QTest::newRow("astral not split")
            << QString::fromUtf8("\U0001F600\U0001F600") << 1 << QString::fromUtf8("\U0001F600");
    }
    void cutToCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, cut);
        QCOMPARE(CutToCharacters(text, count), cut);
    }

    void timestampText()
    {
        // Each field is zero-padded to a fixed width, four digits for the year and two for each of
        // the rest, 14 characters in all.
        QCOMPARE(TimestampText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))),
                 QStringLiteral("20240307090502"));
        QCOMPARE(TimestampText(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))),
                 QStringLiteral("19991231235959"));
        // Without an argument the current time is used, so only the length can be checked.
        QCOMPARE(TimestampText().size(), 14);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("every occurrence") << "ab"
                                          << "X"
                                          << "abcabab"
                                          << "XcXX";
        // After a match the scan resumes past the inserted text, so replacing a with aa in aba
        // gives aabaa rather than looping.
        QTest::newRow("replacement not scanned again") << "a"
                                                       << "aa"
                                                       << "aba"
                                                       << "aabaa";
        // Matches are taken left to right without overlap: in aaa the first two letters match and
        // the last a stays.
        QTest::newRow("left to right, no overlap") << "aa"
                                                   << "b"
                                                   << "aaa"
                                                   << "ba";
        QTest::newRow("case matters") << "A"
                                      << "x"
                                      << "aA"
                                      << "ax";
        // An empty pattern leaves the text unchanged instead of matching between every character.
        QTest::newRow("empty pattern") << ""
                                       << "x"
                                       << "abc"
                                       << "abc";
        QTest::newRow("absent") << "z"
                                << "x"
                                << "abc"
                                << "abc";
    }
    void replaceAll()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(ReplaceAll(pattern, replacement, text), result);
    }

    void fileNameOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Slash and backslash both count as separators. The name is whatever follows the last one,
        // and it is empty when the path ends in a separator.
        QTest::newRow("two folders") << "/home/ann/photo.jpg"
                                     << "photo.jpg";
        QTest::newRow("backslashes") << "C:\\Users\\ann\\photo.jpg"
                                     << "photo.jpg";
        QTest::newRow("mixed") << "a\\b/c.txt"
                               << "c.txt";
        QTest::newRow("no folder") << "c.txt"
                                   << "c.txt";
        QTest::newRow("trailing separator") << "a/b/"
                                            << "";
    }
    void fileNameOfPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileNameOfPath(path), name);
    }

    void htmlColorToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white") << "#ffffff" << true << QColor(255, 255, 255);
        // The three pairs after # are red, green and blue in that order, in either letter case.
        QTest::newRow("pairs in order") << "#0A1b2C" << true << QColor(0x0A, 0x1B, 0x2C);
        QTest::newRow("not hex") << "#00zz00" << false << QColor();
        // Each pair must be exactly two hex digits, so a + inside a pair is refused.
        QTest::newRow("sign inside a pair") << "#+f0000" << false << QColor();
        QTest::newRow("short") << "#fff" << false << QColor();
        // Only # followed by six hex digits gives a colour; three digits, a missing # or empty
        // text give none.
        QTest::newRow("no hash") << "ffffff0" << false << QColor();
        QTest::newRow("empty") << "" << false << QColor();
    }
    void htmlColorToColor()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QColor, colour);
        // Invalid text yields an empty optional, so the colour column is compared only for valid
        // rows.
        const std::optional<QColor> result = HtmlColorToColor(text);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, colour);
    }

    void virtualKeyName_data()
    {
        // Rows take both ends of the digits, letters, number pad and F1 to F12, plus codes that
        // must give an empty name: 42 in a gap, 124 past F12, zero and a negative code.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("cancel") << 3 << "CANCEL";
        QTest::newRow("space") << 32 << "SPACE";
        QTest::newRow("help") << 47 << "HELP";
        QTest::newRow("digit 0") << 48 << "0";
        QTest::newRow("digit 9") << 57 << "9";
        QTest::newRow("letter A") << 65 << "A";
        QTest::newRow("letter Z") << 90 << "Z";
        QTest::newRow("numpad 0") << 96 << "NUMPAD0";
        QTest::newRow("numpad 9") << 105 << "NUMPAD9";
        QTest::newRow("divide") << 111 << "DIVIDE";
        QTest::newRow("F1") << 112 << "F1";
        QTest::newRow("F12") << 123 << "F12";
        QTest::newRow("scroll") << 145 << "SCROLL";
        QTest::newRow("gap 42") << 42 << "";
        QTest::newRow("F13 has no name") << 124 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void virtualKeyName()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(VirtualKeyName(code), name);
    }

    void stripMarkerSigns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // r and c hold the two marker characters that StripMarkerSigns removes.
        const QString r(QChar(0x00AE));
        const QString c(QChar(0x00A9));
        QTest::newRow("both removed") << "a" + r + "b" + c + "c"
                                      << "abc";
        QTest::newRow("other characters of the same bytes kept")
            << QString::fromUtf8("Кира") << QString::fromUtf8("Кира");
        // At most 1000 of each marker are removed. From 1001 and 1002 copies, one r and two c
        // remain, in their original order.
        QTest::newRow("1000 of each at most") << r.repeated(1001) + c.repeated(1002) << r + c + c;
    }
    void stripMarkerSigns()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(StripMarkerSigns(text), result);
    }

    void stripAngleBrackets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Only the < and > characters go, not the tag text, so <b>word</b> becomes bword/b.
        QTest::newRow("bold tag") << "<b>word</b>"
                                  << "bword/b";
        QTest::newRow("trailing CR LF and blank") << "hi\r\n "
                                                  << "hi";
        QTest::newRow("trailing CR LF") << "hi\r\n"
                                        << "hi";
        // A single CR LF at the end is cut and a second one kept, yet with a blank after them both
        // go, as the next row shows.
        QTest::newRow("only one CR LF cut") << "hi\r\n\r\n"
                                            << "hi\r\n";
        QTest::newRow("CR LF blank then CR LF") << "hi\r\n\r\n "
                                                << "hi";
        QTest::newRow("inner CR LF kept") << "a\r\nb"
                                          << "a\r\nb";
        // 101 < and 102 > each lose 100, leaving one < and two >.
        QTest::newRow("100 of each at most") << QString(101, u'<') + QString(102, u'>') << "<>>";
    }
    void stripAngleBrackets()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(StripAngleBrackets(text), result);
    }

    void safeName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Each character that is not an ASCII letter or digit becomes one underscore, an astral
        // character included.
        QTest::newRow("blank and exclamation mark") << "Chat Room!"
                                                    << "Chat_Room_";
        QTest::newRow("letters and digits kept") << "aZ09"
                                                 << "aZ09";
        QTest::newRow("non-ascii letters") << QString::fromUtf8("Café") << "Caf_";
        QTest::newRow("astral is one character") << QString::fromUtf8("a\U0001F600") << "a_";
        QTest::newRow("empty") << ""
                               << "";
    }
    void safeName()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(SafeName(text), result);
    }

    void sizeText_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("german");
        // Up to 1024 bytes are shown as bytes. Above that the value is divided by 1024 for each
        // unit while it still exceeds 1024, with two decimals. Exactly 1024 of a unit stays in the
        // smaller unit, and GB is the largest, so 5 TiB shows as 5120.00GB; 2621440 divided by
        // 1048576 gives 2.50MB.
        QTest::newRow("zero") << quint64(0) << "0B"
                              << "0B";
        QTest::newRow("1024") << quint64(1024) << "1024B"
                              << "1024B";
        QTest::newRow("1025") << quint64(1025) << "1.00kB"
                              << "1,00kB";
        QTest::newRow("1 MiB stays kB") << quint64(1048576) << "1024.00kB"
                                        << "1024,00kB";
        QTest::newRow("just above 1 MiB") << quint64(1048577) << "1.00MB"
                                          << "1,00MB";
        QTest::newRow("2.5 MiB") << quint64(2621440) << "2.50MB"
                                 << "2,50MB";
        QTest::newRow("1 GiB stays MB") << quint64(1073741824) << "1024.00MB"
                                        << "1024,00MB";
        QTest::newRow("above 1 GiB") << quint64(1073741825) << "1.00GB"
                                     << "1,00GB";
        QTest::newRow("5 TiB") << quint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00GB"
                               << "5120,00GB";
    }
    void sizeText()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, c);
        QFETCH(QString, german);
        // The C locale uses a decimal point and the German locale a comma, and neither groups
        // thousands, as the 5120 rows show.
        QCOMPARE(SizeText(bytes, QLocale::c()), c);
        QCOMPARE(SizeText(bytes, QLocale(QLocale::German, QLocale::Germany)), german);
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
