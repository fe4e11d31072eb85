/*
 * Checks the room message rules against fixed inputs and expected outputs. It covers breaking long
 * words, preparing text before sending (trailing breaks, brackets, links and pictures, the length
 * cut) and the HTML built for an own message in a given style. It also covers mapping size text to
 * points, the formats of received, notice and whisper lines, how a picture's bytes cross a wire
 * message, and choosing a free file name. Each _data slot fills rows that its paired slot reads
 * with QFETCH; the slots share only the helpers in the anonymous namespace and keep no state
 * between them.
 */
#include "RoomMessageRules.h"
#include "WireMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace RoomMessageRules;

// RoomStyle must be a registered metatype before it can be a QTest data column and be read back
// with QFETCH in composeMessageHtml.
Q_DECLARE_METATYPE(RoomMessageRules::RoomStyle)

namespace {

// This is the break that BreakLongWords inserts and PrepareText strips, so the tests split and
// remove on it.
const QString CrLf = QStringLiteral("\r\n");

// Builds a style field by field. The colour is given as a QRgb, so 0x12abef shows up as #12ABEF in
// the expected HTML.
RoomStyle Style(bool bold, bool italic, bool underline, const QString &font, const QString &size, QRgb colour)
{
    RoomStyle style;
    style.bold = bold;
    style.italic = italic;
    style.underline = underline;
    style.fontName = font;
    style.sizeText = size;
    style.colour = QColor(colour);
    return style;
}

// ComposeMessageHtml writes this sender part for "ann" in front of every body, whatever the style,
// so every composeMessageHtml row starts with it.
const QString OwnNamePart = QStringLiteral("<font size=\"3\" color=\"#000000\"><b>ann: </b></font>");

} // namespace

class TestRoomMessageRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breakLongWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("pieces"); // lengths of the result cut at CR LF

        // Inserted at positions 50 and 100 of the growing text: after the 49th and the
        // 97th character.
        QTest::newRow("120 without blanks") << QString(120, u'x') << QList<int>{49, 48, 23};
        QTest::newRow("100 breaks twice") << QString(100, u'x') << QList<int>{49, 48, 3};
        // At 50 characters no break appears; at 51 the text is cut once, after the 49th character,
        // leaving a piece of 2.
        QTest::newRow("exactly 50 stays") << QString(50, u'x') << QList<int>{50};
        QTest::newRow("51 breaks once") << QString(51, u'x') << QList<int>{49, 2};
        // Each side of the blank is 60 characters, more than the 50 that would break a text
        // without blanks, yet the text stays whole.
        QTest::newRow("a blank keeps it whole") << QString(60, u'x') + u' ' + QString(60, u'x') << QList<int>{121};
    }

    // Splits the result at CR LF to compare piece lengths, then removes every CR LF to prove that
    // the breaks are the only thing added.
    void breakLongWords()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, pieces);
        const QString broken = BreakLongWords(text);
        QList<int> lengths;
        for (const QString &piece : broken.split(CrLf))
            lengths << int(piece.size());
        QCOMPARE(lengths, pieces);
        // The copy is needed because broken is const and remove changes the string it is called
        // on.
        QCOMPARE(QString(broken).remove(CrLf), text);
    }

    // When sends is false, PrepareText must return no value at all, not an empty string.
    void prepareText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("expected");

        QTest::newRow("the line's own break goes") << QStringLiteral("hi") + CrLf << true << QStringLiteral("hi");
        QTest::newRow("every trailing break goes")
            << QStringLiteral("a") + CrLf + QStringLiteral("b") + CrLf + CrLf + CrLf << true
            << QStringLiteral("a") + CrLf + QStringLiteral("b");
        QTest::newRow("tags lose their brackets")
            << QStringLiteral("<b>bold</b>") << true << QStringLiteral("bbold/b");
        // With more than a hundred of a bracket, the text is escaped instead of stripped. Here 101
        // '<' and 102 '>' leave one "&lt " and two "&gt ", each escape followed by a blank, and
        // the 'a' between them is kept.
        QTest::newRow("brackets beyond a hundred are escaped with a blank")
            << QString(101, u'<') + QStringLiteral("a") + QString(102, u'>') << true
            << QStringLiteral("&lt a&gt &gt ");
        // Dropping all four brackets leaves nothing, so there is nothing to send.
        QTest::newRow("nothing but brackets sends nothing") << QStringLiteral("<<>>") << false << QString();
        QTest::newRow("0x1A becomes a blank") << QStringLiteral("a\x1A" "b") << true << QStringLiteral("a b");
        QTest::newRow("web, ftp and mail addresses")
            << QStringLiteral("see http://x.org/a ftp://f.org mailto:m@x.org") << true
            << QStringLiteral("see <a href=\"http://x.org/a\">http://x.org/a</a> <a href=\"ftp://f.org\">ftp://f.org</a> "
                              "<a href=\"mailto:m@x.org\">mailto:m@x.org</a>");
        QTest::newRow("www alone is linked")
            << QStringLiteral("go www.x.org") << true
            << QStringLiteral("go <a href=\"www.x.org\">www.x.org</a>");
        // Once an http address is in the text, a bare www address is left as plain text.
        QTest::newRow("www beside http is not")
            << QStringLiteral("http://a.org www.x.org") << true
            << QStringLiteral("<a href=\"http://a.org\">http://a.org</a> www.x.org");
        // The extension match ignores case (.JPG). The picture word becomes an img, and the other
        // address then gets no link.
        QTest::newRow("a picture word makes only pictures")
            << QStringLiteral("look http://x.org/cat.JPG and http://x.org") << true
            << QStringLiteral("look <img src=\"http://x.org/cat.JPG\"> and http://x.org");
        // ".gif" inside "files.gif2" makes no img, yet the http address after it still stays
        // unlinked.
        QTest::newRow("a picture extension anywhere stops the links")
            << QStringLiteral("files.gif2 at http://x.org") << true << QStringLiteral("files.gif2 at http://x.org");
    }

    // The prepared text is compared only when the row expects a send, because dereferencing an
    // empty optional is undefined.
    void prepareText()
    {
        QFETCH(QString, text);
        QFETCH(bool, sends);
        QFETCH(QString, expected);
        const std::optional<QString> prepared = PrepareText(text);
        QCOMPARE(prepared.has_value(), sends);
        if (sends)
            QCOMPARE(*prepared, expected);
    }

    void prepareTextCutsLongTexts()
    {
        // The cut comes before the escapes: a bracket at the end still becomes four
        // characters.
        const QString text = QString(MaxMessageCharacters - 1, u'a') + QString(101, u'>') + QString(10, u'b');
        const std::optional<QString> prepared = PrepareText(text);
        QVERIFY(prepared);
        QCOMPARE(*prepared, QString(MaxMessageCharacters - 1, u'a') + QStringLiteral("&gt "));
    }

    void composeMessageHtml_data()
    {
        QTest::addColumn<RoomStyle>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");

        // A default RoomStyle gives Arabic Transparent at size 2 in black, with no b, i or u
        // wrappers.
        QTest::newRow("plain") << RoomStyle() << QStringLiteral("hi")
                               << OwnNamePart +
                                      QStringLiteral("<font face=\"Arabic Transparent\" size=\"2\" color=\"#000000\">hi</font>");
        QTest::newRow("bold and italic")
            << Style(true, true, false, QStringLiteral("Tahoma"), QStringLiteral("4"), 0x12abef)
            << QStringLiteral("hi")
            << OwnNamePart +
                   QStringLiteral("<b><i><font face=\"Tahoma\" size=\"4\" color=\"#12ABEF\">hi</font></i></b>");
        // The wrappers nest b, then i, then u, all outside the font tag, and the CR LF inside the
        // text becomes a br tag.
        QTest::newRow("all three, breaks")
            << Style(true, true, true, QStringLiteral("Arial"), QStringLiteral("1"), 0xff0000)
            << QStringLiteral("a") + CrLf + QStringLiteral("b")
            << OwnNamePart +
                   QStringLiteral("<b><i><u><font face=\"Arial\" size=\"1\" color=\"#FF0000\">a<br>b</font></u></i></b>");
        QTest::newRow("underline alone")
            << Style(false, false, true, QStringLiteral("Arial"), QStringLiteral("3"), 0x000080) << QStringLiteral("x")
            << OwnNamePart + QStringLiteral("<u><font face=\"Arial\" size=\"3\" color=\"#000080\">x</font></u>");
    }

    void composeMessageHtml()
    {
        QFETCH(RoomStyle, style);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(ComposeMessageHtml(QStringLiteral("ann"), style, text), html);
    }

    void sizePoints_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("points");
        // Sizes 1 to 7 follow a table. Any other positive number is used as its own point size (12
        // gives 12). Empty, non-numeric, zero and negative text all give 8.
        const QList<std::pair<QString, int>> cases = {
            {QStringLiteral("1"), 6},  {QStringLiteral("2"), 8},  {QStringLiteral("3"), 10},
            {QStringLiteral("4"), 14}, {QStringLiteral("5"), 16}, {QStringLiteral("6"), 18},
            {QStringLiteral("7"), 24}, {QStringLiteral("12"), 12}, {QString(), 8},
            {QStringLiteral("big"), 8}, {QStringLiteral("0"), 8}, {QStringLiteral("-3"), 8}};
        // Each row is named by its size in quotes, so the empty size still gets a visible name.
        for (const auto &[size, points] : cases)
            QTest::newRow(qPrintable(QStringLiteral("\"") + size + u'"')) << size << points;
    }

    void sizePoints()
    {
        QFETCH(QString, size);
        QFETCH(int, points);
        QCOMPARE(SizePoints(size), points);
    }

    void receivedLine_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("line");

        // The sender part of the sent html runs up to its first "</font>". The receiver replaces
        // it with its own prefix and keeps the body as it is.
        const QString body = QStringLiteral("<b><font face=\"Arial\" size=\"2\" color=\"#000000\">hi</font></b>");
        const QString sent = QStringLiteral("<font size=\"3\" color=\"#000000\"><b>bob: </b></font>") + body;
        QTest::newRow("another member, in blue")
            << QStringLiteral("bob") << sent << true << QStringLiteral("<b><font size=2 color=blue>bob: </font></b>") + body;
        QTest::newRow("the own copy, in green")
            << QStringLiteral("ann") << sent << true << QStringLiteral("<b><font size=2 color=green>ann: </font></b>") + body;
        // With no "</font>" the first six characters are dropped, so "abcdefghij" keeps only
        // "ghij".
        QTest::newRow("without a font end, six characters go")
            << QStringLiteral("bob") << QStringLiteral("abcdefghij") << true
            << QStringLiteral("<b><font size=2 color=blue>bob: </font></b>ghij");
        // The trim happens after the cut, so the blanks around "hi" go but the text before
        // "</font>" is already gone.
        QTest::newRow("trimmed after the cut")
            << QStringLiteral("bob") << QStringLiteral("x</font>  hi  ") << true
            << QStringLiteral("<b><font size=2 color=blue>bob: </font></b>hi");
        // The sender name is escaped, so a name that looks like a tag is shown literally.
        QTest::newRow("a name is text, not markup")
            << QStringLiteral("<i>eve") << QStringLiteral("</font>hi") << true
            << QStringLiteral("<b><font size=2 color=blue>&lt;i&gt;eve: </font></b>hi");
        // Html made only of blanks and breaks yields no line at all.
        QTest::newRow("blank html is ignored") << QStringLiteral("bob") << QStringLiteral(" \r\n ") << false << QString();
    }

    void receivedLine()
    {
        QFETCH(QString, sender);
        QFETCH(QString, html);
        QFETCH(bool, shown);
        QFETCH(QString, line);
        // "ann" is the own name here, which is why her copy is green and other senders are blue.
        const std::optional<QString> received = ReceivedLine(sender, QStringLiteral("ann"), html);
        QCOMPARE(received.has_value(), shown);
        if (shown)
            QCOMPARE(*received, line);
    }

    void noticeAndWhisperLines()
    {
        QCOMPARE(TechNoticeLine(QStringLiteral("Server going down")),
                 QStringLiteral("<font size=\"3\" color=\"Red\"><hr><b><p>Server going down<hr></p></b></font>"));
        QCOMPARE(WhisperLine(QStringLiteral("ann"), QStringLiteral("ann")),
                 QStringLiteral("<font size=\"3\" color=\"red\">ann</font>: <font size=\"3\" color=\"black\">ann</font>"));
        QCOMPARE(WhisperLine(QStringLiteral("psst"), QStringLiteral("ann")),
                 QStringLiteral("<font size=\"3\" color=\"blue\">ann</font>: <font size=\"3\" color=\"black\">psst</font>"));
        QCOMPARE(WhisperSuccessLine(QStringLiteral("psst"), QStringLiteral("ann")),
                 QStringLiteral("ann: <font size=\"3\" color=\"black\">psst</font>"));
        QCOMPARE(WhisperRefusedLine(QStringLiteral("bob")),
                 QStringLiteral("<font size=\"3\" color=\"Red\">Your whisper does not send because: </font>"
                                "<font size=\"3\" color=\"Red\"><b>bob has not added you in his contact list</font></b>"));
    }

    // A picture crosses the wire as one field; its marker bytes travel escaped and come
    // back as the same bytes, also where the picture itself holds an escape's bytes.
    void pictureBytesRoundTrip()
    {
        // The first part is built with an explicit length of 11 because it holds a zero byte,
        // which would end a plain C string there. The picture holds both marker bytes raw, plus
        // the escape sequence of 0x9A, so decoding must not turn that sequence back into a marker.
        const QByteArray picture = QByteArray("GIF89a\x9A\x01\x9C\x00\xFF", 11) + QByteArray("\xA9\xAE\xB1\xB5") +
                                   QByteArray("\xC3\xA9\x9A\x9C\x9C;");
        const QByteArray wire = BuildWireMessage(
            u"ChatMsg", {QStringLiteral("Lobby"), QStringLiteral("bob"), QStringLiteral("<b>x</b>"), PictureText(picture)});
        QCOMPARE(wire.count('\x9A'), 1);              // the message start only
        QCOMPARE(wire.count('\x9C'), 5);              // the four fields' starts and the trailer
        QVERIFY(wire.contains("\xA9\xAE\xB1\xB5"));  // 0x9A, escaped
        QVERIFY(wire.contains("\xA7\xA4\xB0\xAC"));  // 0x9C, escaped

        // NextWireMessage is handed a copy, so wire stays as it was built.
        QByteArray buffer = wire;
        WireMessage message;
        QVERIFY(NextWireMessage(buffer, message));
        // The fields count from 1 after the command: Lobby is 1, bob is 2, the html is 3 and the
        // picture is 4.
        QCOMPARE(message.Field(3), QStringLiteral("<b>x</b>"));
        const std::optional<QByteArray> bytes = PictureBytes(message.Field(4));
        QVERIFY(bytes);
        QCOMPARE(*bytes, picture);
    }

    void pictureBytesRefusesText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("empty") << QString();
        // U+0101 cannot be one byte, so the field cannot hold picture bytes.
        QTest::newRow("beyond Latin-1") << QStringLiteral("GIF") + QChar(0x0101);
    }

    void pictureBytesRefusesText()
    {
        QFETCH(QString, field);
        QVERIFY(!PictureBytes(field));
    }

    // PictureFilePath puts the file under Data/Temp in the folder, named from the moment's digits
    // for year, month, day, hour, minute and second. When that name is taken, it adds _2 before
    // the extension.
    void pictureFilesNeverOverwrite()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/");
        const QDateTime moment(QDate(2026, 12, 13), QTime(11, 2, 3));
        // The first path is computed before the directory exists, so computing a name does not
        // depend on the directory.
        const QString first = PictureFilePath(folder, moment);
        QCOMPARE(first, folder + QStringLiteral("Data/Temp/20261213110203.gif"));
        // The directory is made here only so that a file can occupy the first name.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Data/Temp")));
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(PictureFilePath(folder, moment), folder + QStringLiteral("Data/Temp/20261213110203_2.gif"));
    }

    // The local path becomes a file URL with the blank encoded as %20, and a br tag and a blank
    // follow the img.
    void pictureLine()
    {
        QCOMPARE(PictureLine(QStringLiteral("<b>bob: </b>hi"), QStringLiteral("/home/a b/Data/Temp/1.gif")),
                 QStringLiteral("<b>bob: </b>hi<img src=\"file:///home/a%20b/Data/Temp/1.gif\"><br> "));
    }
};

// QTEST_GUILESS_MAIN fits here because these rules create no widgets.
QTEST_GUILESS_MAIN(TestRoomMessageRules)
#include "tst_roommessagerules.moc"
