/*
 * Tests the HTML helpers that turn chat text into markup. Smiley codes become img tags on the
 * given site, and their pictures are saved once under WebPages/Images of the given folder through
 * a callback. Words starting with a link marker become anchors, at most 100 per text, and image
 * file words become img tags. WriteHtmlTemplates rewrites the body line of the page templates in
 * Data with a background color. Pictures come from Picture, whose red value is the smiley number,
 * so a saved file shows which number it was asked for.
 */
#include "FileHelpers.h"
#include "HtmlHelpers.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Img(const QString &number)
{
    // Builds the tag expected for one smiley. The number text is the file name, so "5" and "05"
    // are different pictures.
    return "<img src=\"http://site.test/smiles/" + number + ".bmp\">";
}

// Picture n is a 2 x 1 image whose red value is n, so a saved file tells which
// picture it got.
QImage Picture(int number)
{
    QImage image(2, 1, QImage::Format_RGB32);
    // The red channel holds the number, which fits the 0 to 255 range since the codes go only up
    // to 72.
    image.fill(QColor(number, 0, 0));
    return image;
}

} // namespace

class TestHtmlHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smileys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("no codes") << "hello there"
                                  << "hello there";
        QTest::newRow("numbered code") << "hi |05"
                                       << "hi " + Img("5");
        // Numbered codes drop the leading zero, so "|01" names "1", while the text codes name "01"
        // to "09".
        QTest::newRow("numbered codes below 10 name 1 to 9")
            << "|01|09|10" << Img("1") + Img("9") + Img("10");
        QTest::newRow("text codes name 01 to 09") << ":-) :)" << Img("01") + " " + Img("01");
        QTest::newRow("every occurrence") << ":P:P" << Img("10") + Img("10");
        // ":-(" is taken as code 02, and the last "(" stays as text.
        QTest::newRow("long form before short form") << ":-((" << Img("02") + "(";
        QTest::newRow("an earlier code breaks a later one") << ";;-)"
                                                            << ";" + Img("03");
        QTest::newRow("quote code") << ":\">" << Img("09");
        QTest::newRow("hug") << ">:D<"
                             << ">" + Img("04") + "<";
        // "=))" is code 24, and the first "=" is left over as text.
        QTest::newRow("=)) before ==))") << "==))"
                                         << "=" + Img("24");
        QTest::newRow("|28 before |27") << "|27|28" << Img("27") + Img("28");
        QTest::newRow("last code") << "|72" << Img("72");
        // Numbered codes stop at 72, so "|73" stays plain text, as does a lowercase ":p".
        QTest::newRow("no code above 72") << "|73"
                                          << "|73";
        QTest::newRow("case matters") << ":p"
                                      << ":p";
    }
    void smileys()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QTemporaryDir dir;
        // Each row gets a fresh folder, so Picture is asked again for every code.
        QCOMPARE(SmileysToHtml(text, "site.test", dir.path() + "/", Picture), html);
    }

    void smileyPicturesAreSavedUnderTheirNumberText()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        SmileysToHtml("|03 ;) |45 |01", "site.test", folder, Picture);
        const QDir images(folder + "WebPages/Images");
        // The numbered code "|03" saves 3.bmp and the text code ";)" saves 03.bmp, both from
        // picture 3. Names sort as text, so "03" comes before "1".
        QCOMPARE(images.entryList(QDir::Files, QDir::Name),
                 QStringList({"03.bmp", "1.bmp", "3.bmp", "45.bmp"}));
        const QImage text03(images.filePath("03.bmp"));
        QCOMPARE(text03.pixelColor(0, 0).red(), 3);
        // Pixel 1 is the second pixel of the 2 x 1 picture, so the whole image must carry the
        // number.
        QCOMPARE(QImage(images.filePath("45.bmp")).pixelColor(1, 0).red(), 45);
    }

    void aSavedSmileyIsNotWrittenAgain()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        int asked = 0;
        const SmileyPictures counting = [&asked](int n) {
            ++asked;
            return Picture(n);
        };
        SmileysToHtml("|30", "site.test", folder, counting);
        SmileysToHtml("|30 |30", "site.test", folder, counting);
        // Once 30.bmp exists the callback is not asked again, neither by the second call nor by
        // its repeated code.
        QCOMPARE(asked, 1);
        QCOMPARE(QImage(folder + "WebPages/Images/30.bmp").pixelColor(0, 0).red(), 30);
    }

    void smileysWithoutPictures()
    {
        QTemporaryDir dir;
        // With no callback, or one that returns a null image, the tag is still written but nothing
        // is saved.
        QCOMPARE(SmileysToHtml(":)", "site.test", dir.path() + "/", {}), Img("01"));
        QCOMPARE(SmileysToHtml(":)", "site.test", dir.path() + "/", [](int) { return QImage(); }), Img("01"));
        QVERIFY(QDir(dir.path() + "/WebPages/Images").isEmpty());
    }

    void links_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("two words among others") << "http://"
                                                << "see http://a.test/x and http://b.test end"
                                                << "see <a href=\"http://a.test/x\">http://a.test/x</a> and "
                                                   "<a href=\"http://b.test\">http://b.test</a> end";
        // The marker matches in any letter case, and the href keeps the text as typed.
        QTest::newRow("letter case of the marker ignored") << "http://"
                                                           << "HTTP://A.test"
                                                           << "<a href=\"HTTP://A.test\">HTTP://A.test</a>";
        // A link starts at the marker even inside a word and runs to the next blank. So "x" stays
        // outside, while the trailing "!" of the mailto row stays inside.
        QTest::newRow("word runs from the marker") << "www."
                                                   << "xwww.a.test y"
                                                   << "x<a href=\"www.a.test\">www.a.test</a> y";
        QTest::newRow("ftp") << "ftp://"
                             << "ftp://f.test"
                             << "<a href=\"ftp://f.test\">ftp://f.test</a>";
        QTest::newRow("mailto") << "mailto:"
                                << "mailto:ann@x.test!"
                                << "<a href=\"mailto:ann@x.test!\">mailto:ann@x.test!</a>";
        QTest::newRow("marker alone") << "www."
                                      << "www."
                                      << "<a href=\"www.\">www.</a>";
        QTest::newRow("no marker") << "http://"
                                   << "plain text"
                                   << "plain text";
        // A double quote is escaped as &quot; in the href only; the link text keeps it as typed.
        QTest::newRow("quote cannot leave the attribute")
            << "http://"
            << "http://a\"onclick"
            << "<a href=\"http://a&quot;onclick\">http://a\"onclick</a>";
    }
    void links()
    {
        QFETCH(QString, marker);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QString result;
        if (marker == "http://")
            result = LinkHttpUrls(text);
        else if (marker == "www.")
            result = LinkWwwUrls(text);
        else if (marker == "ftp://")
            result = LinkFtpUrls(text);
        else
            result = LinkMailtoUrls(text);
        QCOMPARE(result, html);
    }

    void atMostHundredLinks()
    {
        // 101 words that each match the marker; only the first 100 become links and the last one
        // stays plain.
        const QString text = QStringList(QList<QString>(101, "www.a")).join(' ');
        const QString html = LinkWwwUrls(text);
        QCOMPARE(html.count("<a href"), 100);
        QVERIFY(html.endsWith("</a> www.a"));
    }

    void imageWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("single word") << "http://x.test/a.gif"
                                     << "<img src=\"http://x.test/a.gif\">";
        QTest::newRow("extension case ignored") << "A.JPEG"
                                                << "<img src=\"A.JPEG\">";
        // A word counts only if its extension ends it, in any letter case. "b.bmp!" ends with "!"
        // and "a.gifx" with "x", so neither becomes a tag.
        QTest::newRow("among words") << "look  a.png and b.bmp!"
                                     << "look  <img src=\"a.png\"> and b.bmp!";
        QTest::newRow("every extension") << "a.gif b.jpg c.png d.jpeg e.pcx f.bmp"
                                         << "<img src=\"a.gif\"> <img src=\"b.jpg\"> <img src=\"c.png\"> "
                                            "<img src=\"d.jpeg\"> <img src=\"e.pcx\"> <img src=\"f.bmp\">";
        QTest::newRow("extension not at the end") << "a.gifx"
                                                  << "a.gifx";
        QTest::newRow("none") << "no pictures here"
                              << "no pictures here";
    }
    void imageWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(LinkImageUrls(text), html);
    }

    void pageTemplates()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QVERIFY(QDir(folder).mkpath("Data"));
        QVERIFY(
            WriteTextLines(folder + "Data/smile.html", {"<HTML>", "<BODY bgcolor=\"#000000\">", "<p>x</p>"}));
        QVERIFY(WriteTextLines(folder + "Data/7.html", {"<HTML>"}));
        QVERIFY(WriteTextLines(folder + "Data/21.html", {"a", "b"}));

        WriteHtmlTemplates(folder, "#ffffff");

        const QString body = "<BODY bgcolor=\"#ffffff\" topmargin=\"0\">";
        // msg.html and chat.html are written even though they were absent, as a single line
        // joining <HTML> and the body tag.
        QCOMPARE(ReadTextLines(folder + "Data/msg.html"), QStringList({"<HTML>" + body}));
        QCOMPARE(ReadTextLines(folder + "Data/chat.html"), QStringList({"<HTML>" + body}));
        // In an existing page only the BODY line is replaced; the other lines stay in place.
        QCOMPARE(ReadTextLines(folder + "Data/smile.html"), QStringList({"<HTML>", body, "<p>x</p>"}));
        // A page without a BODY line gets the body tag added after its existing lines.
        QCOMPARE(ReadTextLines(folder + "Data/7.html"), QStringList({"<HTML>", body}));
        QCOMPARE(ReadTextLines(folder + "Data/21.html"), QStringList({"a", "b"})); // not one of the pages
        QVERIFY(!QFile::exists(folder + "Data/1.html"));                           // only existing pages
    }
};

QTEST_MAIN(TestHtmlHelpers)
#include "tst_htmlhelpers.moc"
