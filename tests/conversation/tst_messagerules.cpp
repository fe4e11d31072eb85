/*
 * Checks the rules a typed message goes through on its way out, each against fixed inputs and
 * expected strings. BreakLongWords inserts CR LF into long unbroken runs, and IsBlank decides
 * whether a text counts as empty. PrepareSendText strips or escapes angle brackets, wraps links
 * and trims a trailing break, and returns no value when nothing is left to send.
 * ComposeMessageHtml wraps the prepared text in the style's tags. The long-text test ties the last
 * two together: the length cut happens before any markup is added.
 */
#include "MessageRules.h"

#include <QTest>

using namespace MessageRules;

namespace {

// Line break used to cut BreakLongWords output into pieces and to build the multi-line inputs
// below.
const QString CrLf = QStringLiteral("\r\n");

} // namespace

class TestMessageRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breakLongWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces"); // the result cut at CR LF

        const QString x150(150, u'x');
        // Before character 70, then before 140 of the text that has grown by two.
        QTest::newRow("150 without blanks")
            << x150 << QStringList{QString(69, u'x'), QString(68, u'x'), QString(13, u'x')};
        // Seventy characters is the longest run left alone; 71 gets one break after 69 characters,
        // leaving pieces of 69 and 2.
        QTest::newRow("exactly 70 stays") << QString(70, u'y') << QStringList{QString(70, u'y')};
        QTest::newRow("71 breaks once")
            << QString(71, u'y') << QStringList{QString(69, u'y'), QStringLiteral("yy")};
        const QString spaced = QString(100, u'z') + u' ' + QString(100, u'z');
        // One space in a 201-character text is enough for no break to be inserted, even though
        // both halves are longer than 70.
        QTest::newRow("a blank anywhere keeps it whole") << spaced << QStringList{spaced};
        QTest::newRow("short") << QStringLiteral("hello") << QStringList{QStringLiteral("hello")};
    }

    void breakLongWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        const QString broken = BreakLongWords(text);
        // Splitting the result at CR LF must give exactly the listed pieces; a text with no break
        // yields a single piece.
        QCOMPARE(broken.split(CrLf), pieces);
        // Removing every CR LF restores the input, so breaking only inserts characters and never
        // drops or changes one.
        QCOMPARE(QString(broken).remove(CrLf), text);
    }

    void blankTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("one break") << CrLf << true;
        QTest::newRow("three breaks") << CrLf + CrLf + CrLf << true;
        // Up to three CR LF pairs still count as blank; a fourth makes the text non-blank.
        QTest::newRow("four breaks") << CrLf + CrLf + CrLf + CrLf << false;
        // A space is not treated as blank, unlike the breaks.
        QTest::newRow("a blank") << QStringLiteral(" ") << false;
        QTest::newRow("text") << QStringLiteral("a") << false;
    }

    void blankTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(IsBlank(text), blank);
    }

    void prepareSendText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enterBreak");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sends");

        // Stripping both brackets leaves nothing, so no value comes back rather than an empty
        // string.
        QTest::newRow("brackets alone send nothing") << QStringLiteral("<>") << false << QString() << false;
        QTest::newRow("brackets and a break send nothing")
            << QStringLiteral("<>") + CrLf << true << QString() << false;
        QTest::newRow("tags lose their brackets")
            << QStringLiteral("<b>hi</b>") << false << QStringLiteral("bhi/b") << true;
        // With enterBreak false the trailing CR LF is removed; with true it is kept as typed.
        QTest::newRow("Alt+S drops a trailing break")
            << QStringLiteral("hi") + CrLf << false << QStringLiteral("hi") << true;
        QTest::newRow("Enter keeps its break")
            << QStringLiteral("hi") + CrLf << true << QStringLiteral("hi") + CrLf << true;
        QTest::newRow("links") << QStringLiteral("see http://a.example/x and mailto:me@a.example") << false
                               << QStringLiteral(
                                      "see <a href=\"http://a.example/x\">http://a.example/x</a> and "
                                      "<a href=\"mailto:me@a.example\">mailto:me@a.example</a>")
                               << true;
        QTest::newRow("ftp link") << QStringLiteral("ftp://f.example/a") << false
                                  << QStringLiteral("<a href=\"ftp://f.example/a\">ftp://f.example/a</a>")
                                  << true;
        // A bare www address with no scheme is not turned into a link, unlike the http, mailto and
        // ftp cases above.
        QTest::newRow("www words stay text")
            << QStringLiteral("www.a.example") << false << QStringLiteral("www.a.example") << true;
        // Beyond the 100 that are removed, brackets must not reach the peer as markup.
        const QString many = QString(101, u'<') + QStringLiteral("script") + QString(101, u'>');
        // 101 opening brackets less the 100 removed leave one, which comes out as &lt;, and
        // likewise one closing bracket as &gt;.
        QTest::newRow("brackets beyond 100 escaped")
            << many << false << QStringLiteral("&lt;script&gt;") << true;
    }

    void prepareSendText()
    {
        QFETCH(QString, text);
        QFETCH(bool, enterBreak);
        QFETCH(QString, expected);
        QFETCH(bool, sends);
        const std::optional<QString> prepared = PrepareSendText(text, enterBreak);
        // Whether a value comes back is checked apart from its text, since no value means the
        // message is not sent at all.
        QCOMPARE(prepared.has_value(), sends);
        if (sends)
            QCOMPARE(*prepared, expected);
    }

    void longTextIsCutBeforeMarkup()
    {
        // 60,000 characters with a distinct last one, so the cut shows as that last character
        // vanishing.
        const QString text = QString(59999, u'a') + u'b';
        const std::optional<QString> prepared = PrepareSendText(text, false);
        QVERIFY(prepared);
        // The cut leaves exactly MaxMessageCharacters characters, which must be fewer than 60,000
        // for the 'b' to be gone.
        QCOMPARE(prepared->size(), MaxMessageCharacters);
        QVERIFY(!prepared->contains(u'b'));
        const QString html = ComposeMessageHtml(MessageStyle{}, *prepared);
        // Markup is added after the cut, so the HTML may exceed the limit and still ends with its
        // closing font tag intact.
        QVERIFY(html.size() > MaxMessageCharacters);
        QVERIFY(html.endsWith(QStringLiteral("a</font>")));
    }

    void composeMessageHtml_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");

        QTest::newRow("bold, size 2, red")
            << true << false << false << 2 << QColor(255, 0, 0) << QStringLiteral("hi")
            << QStringLiteral("<b><font size=\"2\" color=\"#FF0000\">hi</font></b>");
        // Bold wraps italic, which wraps underline, which wraps the font tag; the colour is
        // written as upper-case hex #RRGGBB.
        QTest::newRow("all styles nest in order")
            << true << true << true << 5 << QColor(0x12, 0xab, 0x0c) << QStringLiteral("x")
            << QStringLiteral("<b><i><u><font size=\"5\" color=\"#12AB0C\">x</font></u></i></b>");
        // Each CR LF becomes one br, a trailing one included, and consecutive breaks give
        // consecutive br tags.
        QTest::newRow("breaks become br")
            << false << false << false << 3 << QColor(Qt::black)
            << QStringLiteral("a") + CrLf + CrLf + QStringLiteral("b") + CrLf
            << QStringLiteral("<font size=\"3\" color=\"#000000\">a<br><br>b<br></font>");
    }

    void composeMessageHtml()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(int, size);
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        QFETCH(QString, html);
        MessageStyle style;
        style.bold = bold;
        style.italic = italic;
        style.underline = underline;
        style.size = size;
        style.colour = colour;
        QCOMPARE(ComposeMessageHtml(style, text), html);
    }

    void sizePoints()
    {
        const QList<int> points = {SizePoints(1), SizePoints(2), SizePoints(3), SizePoints(4), SizePoints(5)};
        // Sizes 1 to 5 map to six plus twice the size in points; size 3, for example, gives 12.
        QCOMPARE(points, (QList<int>{8, 10, 12, 14, 16}));
    }
};

QTEST_GUILESS_MAIN(TestMessageRules)
#include "tst_messagerules.moc"
