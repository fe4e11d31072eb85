/*
 * Checks the transcript pane against a reference pane that is loaded the plain way. Each test adds
 * lines to a pane, then VerifyLooksLikeWholeReload builds a second TranscriptView from the same
 * Lines() and compares the text, the merged character-format runs, the scroll range and the
 * grabbed pixels. One TDM and one TResForm are made once in a temporary folder, with the own name
 * set to anna, and every pane is built on them, the reference panes included. Further tests cover
 * the line cap, the colour of names, removing and clearing lines, what copy takes, and that a
 * clicked link is only reported.
 */
#include "TDM.h"
#include "TResForm.h"
#include "TranscriptView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {
// One pattern entry: the sender name and the HTML body passed to AddConversationLine. The tests
// cycle through a list of these.
struct Line
{
    QString name;
    QString html;
};
} // namespace

// Lets QTest keep a QList<Line> as a data column, so QFETCH in lineByLineLooksLikeWholeReload can
// read it back.
Q_DECLARE_METATYPE(QList<Line>)

// The transcript pane: a line shows up at once, the 1000-line cap holds, and the view
// built line by line looks exactly like a reload of the whole transcript.
class TestTranscript : public QObject
{
    Q_OBJECT

private:
    // One run of characters that look alike: the text with its font, colour, link and
    // picture. Line and paragraph breaks and the zero-width marks are left out; the
    // plain text comparison covers where lines break.
    static QStringList Runs(QTextDocument *doc)
    {
        QStringList runs;
        QString lastKey;
        // Walks every block and every fragment in document order, so runs from neighbouring
        // paragraphs merge when their formats agree.
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QString text = fragment.text();
                // Removing U+2028 and U+200B keeps these marks from adding text or splitting a
                // run.
                text.remove(QChar(0x2028));
                text.remove(QChar(0x200B));
                // A fragment that held only such marks is skipped without touching lastKey, so the
                // runs before and after it still merge.
                if (text.isEmpty())
                    continue;
                const QTextCharFormat f = fragment.charFormat();
                // The key holds every compared property: weight, italic, underline, size
                // adjustment, point size, families, colour name, link target and image name. Two
                // fragments look alike only when all of these agree.
                const QString key = QStringLiteral("[w%1 i%2 u%3 adj%4 pt%5 %6 %7 href=%8 img=%9]")
                                        .arg(f.fontWeight())
                                        .arg(f.fontItalic())
                                        .arg(f.fontUnderline())
                                        .arg(f.property(QTextFormat::FontSizeAdjustment).toInt())
                                        .arg(f.fontPointSize())
                                        .arg(f.fontFamilies().toStringList().join(u','))
                                        .arg(f.foreground().color().name())
                                        .arg(f.anchorHref())
                                        .arg(f.isImageFormat() ? f.toImageFormat().name() : QString());
                // When the key matches the last kept fragment, the text joins that run. For
                // example, fragments 'ab' and 'cd' with one key give a single entry key+'abcd',
                // and a third fragment with another key starts a new entry.
                if (key == lastKey && !runs.isEmpty())
                    runs.last() += text;
                else
                    runs.append(key + text);
                lastKey = key;
            }
        }
        return runs;
    }

    // Moves the vertical bar to its maximum when end is true and to 0 otherwise, so a grab shows
    // the last or the first screen.
    static void ScrollTo(TranscriptView &view, bool end)
    {
        QScrollBar *bar = view.verticalScrollBar();
        bar->setValue(end ? bar->maximum() : 0);
    }

    // A second pane loaded the plain way, the whole transcript at once, as the reference.
    std::unique_ptr<TranscriptView> WholeReload(const TranscriptView &view)
    {
        // Built on the same TDM and TResForm as the tested pane, with the same font and size, so
        // its lines wrap at the same width.
        auto reference = std::make_unique<TranscriptView>(*m_dm, *m_res);
        reference->setFont(view.font());
        reference->resize(view.size());
        // Shown so that the widget is laid out and its viewport can be grabbed.
        reference->show();
        // Lines() joined with CRLF and set all at once is the plain reload that the pane built
        // line by line must match.
        reference->setHtml(view.Lines().join(QStringLiteral("\r\n")));
        // Scrolled to the end, which is where the tested pane is expected to stand.
        ScrollTo(*reference, true);
        return reference;
    }

    // Fails the test where the pane differs from a whole reload: text, look of every
    // run, scroll range, and the pixels at the end and at the top.
    void VerifyLooksLikeWholeReload(TranscriptView &view)
    {
        const auto reference = WholeReload(view);
        QCOMPARE(view.PlainText(), reference->toPlainText());
        QCOMPARE(Runs(view.document()), Runs(reference->document()));
        // Equal scroll maxima mean the total laid-out height matches, not only the text.
        QCOMPARE(view.verticalScrollBar()->maximum(), reference->verticalScrollBar()->maximum());
        // The pane must still sit at its end after the lines were added.
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        // Comparing the pixels of the last screen catches spacing and wrapping differences that
        // the run list cannot show.
        QVERIFY(view.viewport()->grab().toImage() == reference->viewport()->grab().toImage());
        // The top screens are compared as well, then the pane goes back to its end so that later
        // additions and checks start from there.
        ScrollTo(view, false);
        ScrollTo(*reference, false);
        QVERIFY(view.viewport()->grab().toImage() == reference->viewport()->grab().toImage());
        ScrollTo(view, true);
    }

    std::unique_ptr<TranscriptView> NewView()
    {
        // A fixed size of 420x300 keeps wrapping the same from run to run, and show() is needed
        // for layout, the scroll bar and grabs.
        auto view = std::make_unique<TranscriptView>(*m_dm, *m_res);
        view->resize(420, 300);
        view->show();
        return view;
    }

    // Temporary folder passed to the TDM as its folder; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_folder;
    // Shared by every pane the tests create, including the reference panes.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TResForm> m_res;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The path is passed with a trailing slash.
        m_dm = std::make_unique<TDM>(m_folder.path() + u'/');
        m_res = std::make_unique<TResForm>(*m_dm);
        // namesInOwnAndOtherColour expects this name in navy and every other name in maroon.
        m_dm->OwnName = QStringLiteral("anna");
    }

    void cleanupTestCase()
    {
        // m_res was built on *m_dm, so it is released first.
        m_res.reset();
        m_dm.reset();
    }

    void lineByLineLooksLikeWholeReload_data()
    {
        QTest::addColumn<QList<Line>>("pattern");
        QTest::addColumn<int>("count");
        // The pane must really be cut into paragraphs, or a line costs as much as the
        // whole transcript; lines with pictures may keep a paragraph open.
        QTest::addColumn<int>("minParagraphs");

        // Two font wrappers reused across the rows: size 2 in black and size 1 in green.
        const QString font2 = QStringLiteral("<font size=\"2\" color=\"#000000\">");
        const QString font1 = QStringLiteral("<font size=\"1\" color=\"#008000\">");
        // Each row gives a pattern that is repeated up to count lines, and the fewest paragraphs
        // the pane must hold afterwards.
        QTest::newRow("short lines") << QList<Line>{{QStringLiteral("anna"), font2 + QStringLiteral("hi</font>")},
                                                    {QStringLiteral("bob"), QStringLiteral("<b>") + font2 +
                                                                                QStringLiteral("hello</font></b>")}}
                                     << 21 << 2;
        // Bodies with inner and trailing <br>, nested <i><u>, and a grey system note with a bold
        // second part, repeated to 30 lines.
        QTest::newRow("inner breaks, small sizes, sent with Enter")
            << QList<Line>{{QStringLiteral("bob"), font1 + QStringLiteral("one<br>two<br>three</font>")},
                           {QStringLiteral("anna"), font2 + QStringLiteral("typed with Enter<br></font>")},
                           {QStringLiteral("bob"), QStringLiteral("<i><u>") + font1 + QStringLiteral("x<br></font></u></i>")},
                           {QStringLiteral("Parlomex"),
                            QStringLiteral("<font size=\"3\" color=\"#727272\">bob  is now offline.<br><b>Message will "
                                           "be delivered when they sign on to  Parlomex</b></font>")}}
            << 30 << 2;
        // Rows with smiley codes. The minimum is 1 because lines with pictures may keep a
        // paragraph open.
        QTest::newRow("smileys")
            << QList<Line>{{QStringLiteral("anna"), font2 + QStringLiteral("good :-) and |07 and :D</font>")},
                           {QStringLiteral("bob"), font2 + QStringLiteral("|72|01</font>")}}
            << 17 << 1;
        // A web link and a file offer whose href holds a space and an @, repeated to 19 lines.
        QTest::newRow("links and file offers")
            << QList<Line>{{QStringLiteral("bob"), font2 + QStringLiteral("see <a href=\"http://example.org/a\">"
                                                                          "http://example.org/a</a> now</font>")},
                           {QStringLiteral("bob"), QStringLiteral("Incoming file transfer. File a b.txt (1.00kB).<br> You "
                                                                  "can <a href=\"SAVEFILE#bob@a b.txt\">Save as...</a> "
                                                                  "or <a href=\"CANCELFILE#bob\">Cancel</a>")}}
            << 19 << 2;
        // A 30-character word, a 45-character word and long text make lines wrap in the 420-pixel
        // pane, and again at 300 pixels after the resize.
        QTest::newRow("lines that wrap")
            << QList<Line>{{QStringLiteral("anna"), font1 + QString(30, u'w') + u' ' + QString(45, u'v') +
                                                        QStringLiteral(" words that go on and on past the edge</font>")},
                           {QStringLiteral("bob"), font2 + QStringLiteral("short</font>")}}
            << 25 << 2;
        // Tables, lists, <p> and <div> sent by a peer, followed by a plain line; one paragraph is
        // enough here.
        QTest::newRow("block markup from a peer")
            << QList<Line>{{QStringLiteral("bob"), QStringLiteral("<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>")},
                           {QStringLiteral("bob"), QStringLiteral("<ul><li>one</li><li>two</li></ul>")},
                           {QStringLiteral("bob"), QStringLiteral("<p>para</p><div>div</div>")},
                           {QStringLiteral("anna"), font2 + QStringLiteral("plain</font>")}}
            << 20 << 1;
        // 1013 lines go past TranscriptView::MaxLines. With the 1000-line cap, lines #0 to #12 are
        // dropped, and at least 100 paragraphs must remain.
        QTest::newRow("past the 1000-line cap")
            << QList<Line>{{QStringLiteral("anna"), font2 + QStringLiteral("a line :-)</font>")},
                           {QStringLiteral("bob"), font1 + QStringLiteral("two<br>lines</font>")},
                           {QStringLiteral("bob"), font2 + QStringLiteral("<a href=\"http://x.org\">x</a><br></font>")}}
            << 1013 << 100;
    }

    void lineByLineLooksLikeWholeReload()
    {
        QFETCH(QList<Line>, pattern);
        QFETCH(int, count);
        QFETCH(int, minParagraphs);
        auto view = NewView();
        for (int i = 0; i < count; ++i) {
            // i % pattern.size() cycles through the pattern. The ' #i' suffix makes every line
            // unique, so the first and last kept lines can be found.
            const Line &line = pattern.at(i % pattern.size());
            view->AddConversationLine(line.name, line.html + QStringLiteral(" #") + QString::number(i));
        }
        // Lines() holds at most MaxLines entries.
        QCOMPARE(view->Lines().size(), std::min(count, TranscriptView::MaxLines));
        QVERIFY(view->Lines().last().contains(QStringLiteral(" #%1").arg(count - 1)));
        // Past the cap the oldest lines go: with 1013 lines and MaxLines 1000, the first kept line
        // is #13. The '<' after the number stops ' #130<' from matching.
        if (count > TranscriptView::MaxLines)
            QVERIFY(view->Lines().first().contains(QStringLiteral(" #%1<").arg(count - TranscriptView::MaxLines)));
        // Reaching the minimum block count shows that new lines were split into paragraphs rather
        // than kept in one.
        QVERIFY(view->document()->blockCount() >= minParagraphs);
        VerifyLooksLikeWholeReload(*view);

        // Other wrapping: once the width has settled the pane is laid out anew.
        view->resize(300, 260);
        // The resize only starts ResizeTimer. Calling its slot directly lays the pane out again
        // without waiting for the interval.
        QVERIFY(view->ResizeTimer->isActive());
        view->ResizeTimerTimer();
        VerifyLooksLikeWholeReload(*view);

        // Other metrics: the chat font of the font settings.
        QFont font = view->font();
        // A new point size changes the metrics and, like a resize, must start ResizeTimer.
        font.setPointSize(13);
        view->setFont(font);
        QVERIFY(view->ResizeTimer->isActive());
        view->ResizeTimerTimer();
        VerifyLooksLikeWholeReload(*view);
    }

    // Each row pairs a sender with the colour its name must get: navy for m_dm->OwnName and maroon
    // for anyone else. The last name must appear literally, with its markup and entity kept as
    // text.
    void namesInOwnAndOtherColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colour");
        QTest::newRow("own name, navy") << QStringLiteral("anna") << QStringLiteral("#000080");
        QTest::newRow("peer, maroon") << QStringLiteral("bob") << QStringLiteral("#800000");
        QTest::newRow("system notes, maroon") << QStringLiteral("Parlomex") << QStringLiteral("#800000");
        QTest::newRow("a name that looks like markup stays text")
            << QStringLiteral("<i>x&amp;") << QStringLiteral("#800000");
    }

    void namesInOwnAndOtherColour()
    {
        QFETCH(QString, name);
        QFETCH(QString, colour);
        auto view = NewView();
        view->AddConversationLine(name, QStringLiteral("hi"));
        // The first fragment of the first block is the name itself, before the ': ' separator.
        const QTextFragment first = view->document()->begin().begin().fragment();
        QCOMPARE(first.text(), name);
        QCOMPARE(first.charFormat().foreground().color().name(), colour);
        QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
        // In plain text a line reads 'name: body' and ends with a newline.
        QCOMPARE(view->PlainText(), name + QStringLiteral(": hi\n"));
    }

    void removingLinesShowsWhatRemains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("remaining");
        QTest::newRow("every offer line, in any letter case") << QStringLiteral("SAVEFILE#") << 9;
        QTest::newRow("nothing matches") << QStringLiteral("NOT THERE") << 12;
        QTest::newRow("a lower-case text matches nothing") << QStringLiteral("savefile#") << 12;
        QTest::newRow("every line") << QStringLiteral("</B>") << 0;
    }

    void removingLinesShowsWhatRemains()
    {
        QFETCH(QString, text);
        QFETCH(int, remaining);
        auto view = NewView();
        for (int i = 0; i < 12; ++i) {
            const QString offer = i == 2   ? QStringLiteral("<a href=\"SAVEFILE#bob@a.txt\">Save as...</a>")
                                  : i == 6 ? QStringLiteral("<a href=\"savefile#bob@b.txt\">Save as...</a>")
                                  : i == 7 ? QStringLiteral("<a href=\"SaveFile#bob@c.txt\">Save as...</a>")
                                           : QStringLiteral("plain");
            view->AddConversationLine(QStringLiteral("bob"), offer + QStringLiteral(" %1").arg(i));
        }
        view->RemoveLinesContaining(text);
        QCOMPARE(view->Lines().size(), remaining);
        // With every line gone, the document must be empty and the next line must show on its own.
        if (remaining == 0) {
            QVERIFY(view->document()->isEmpty());
            view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("after"));
            QCOMPARE(view->PlainText(), QStringLiteral("bob: after\n"));
        }
        // Lines added after the removal still land exactly as a reload would show them.
        for (int i = 0; i < 10; ++i)
            view->AddConversationLine(QStringLiteral("anna"), QStringLiteral("more %1").arg(i));
        VerifyLooksLikeWholeReload(*view);
    }

    void clearedViewShowsEveryLineWithTheNext()
    {
        auto view = NewView();
        for (int i = 0; i < 5; ++i)
            view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("line %1").arg(i));
        // ClearView empties the shown document but keeps Lines(), so all five lines stay stored.
        view->ClearView();
        QVERIFY(view->document()->isEmpty());
        QCOMPARE(view->Lines().size(), 5);
        view->AddConversationLine(QStringLiteral("anna"), QStringLiteral("next"));
        QVERIFY(view->PlainText().startsWith(QStringLiteral("bob: line 0\n")));
        VerifyLooksLikeWholeReload(*view);

        // Text set on the view from outside does not throw the lines out of step.
        view->setHtml(QStringLiteral("<b>something else</b><br>entirely"));
        view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("after that"));
        QVERIFY(view->PlainText().startsWith(QStringLiteral("bob: line 0\n")));
        VerifyLooksLikeWholeReload(*view);
    }

    void clearMyTextChatLeavesOneEmptyLine()
    {
        auto view = NewView();
        for (int i = 0; i < 9; ++i)
            view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("line %1").arg(i));
        // A black base colour, so the test can check that ClearTranscript resets it to white.
        QPalette dark = view->palette();
        dark.setColor(QPalette::Base, Qt::black);
        view->setPalette(dark);
        // ClearTranscript keeps a single empty entry in Lines() and shows nothing.
        view->ClearTranscript();
        QCOMPARE(view->Lines(), QStringList{QString()});
        QCOMPARE(view->PlainText(), QString());
        QCOMPARE(view->palette().color(QPalette::Base), QColor(Qt::white));
        for (int i = 0; i < 10; ++i)
            view->AddConversationLine(QStringLiteral("anna"), QStringLiteral("again %1").arg(i));
        // The empty entry plus the ten new lines: 1 + 10 = 11.
        QCOMPARE(view->Lines().size(), 11);
        VerifyLooksLikeWholeReload(*view);
    }

    void copyNeedsMoreThanALineBreak()
    {
        auto view = NewView();
        // Enough lines that the selection crosses a paragraph end of the pane.
        for (int i = 0; i < 12; ++i)
            view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("line %1").arg(i));
        // Line 7 ends a paragraph of the pane: select it and line 8 with its break.
        const int from = view->document()->find(QStringLiteral("bob: line 7")).selectionStart();
        const int to = view->document()->find(QStringLiteral("bob: line 9")).selectionStart();
        QTextCursor cursor(view->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        const QString selected = view->SelectedTextForCopy();
        // The text SelectedTextForCopy returns leaves out the trailing break.
        QCOMPARE(selected, QStringLiteral("bob: line 7\nbob: line 8"));

        QApplication::clipboard()->setText(QStringLiteral("before"));
        // CopySelection returns true, puts the selection on the clipboard with its final newline,
        // and then clears the selection.
        QVERIFY(view->CopySelection());
        // The view copies its selection as it stands; the rule above only decides whether.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bob: line 7\nbob: line 8\n"));
        QVERIFY(!view->textCursor().hasSelection());

        // A selection of nothing but a line break copies nothing.
        QTextCursor lineBreak(view->document());
        lineBreak.setPosition(QStringLiteral("bob: line 0").size());
        lineBreak.setPosition(QStringLiteral("bob: line 0").size() + 1, QTextCursor::KeepAnchor);
        view->setTextCursor(lineBreak);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        QCOMPARE(view->SelectedTextForCopy(), QString());
        // An empty copy text makes CopySelection return false and leave the clipboard as it was.
        QVERIFY(!view->CopySelection());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void linksAreReportedNotFollowed_data()
    {
        QTest::addColumn<QString>("href");
        QTest::newRow("file offer") << QStringLiteral("SAVEFILE#bob@report.txt");
        QTest::newRow("web page") << QStringLiteral("http://example.org/page");
    }

    void linksAreReportedNotFollowed()
    {
        QFETCH(QString, href);
        auto view = NewView();
        // Counts the LinkClicked emissions.
        QSignalSpy clicked(view.get(), &TranscriptView::LinkClicked);
        view->AddConversationLine(QStringLiteral("bob"), QStringLiteral("<a href=\"") + href + QStringLiteral("\">go</a>"));
        const QString before = view->PlainText();
        QTextCursor cursor(view->document());
        // The position after 'bob: g' lies inside the link text 'go'; the centre of its cursor
        // rectangle is where the click lands.
        cursor.setPosition(QStringLiteral("bob: g").size());
        const QPoint point = view->cursorRect(cursor).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toUrl().toString(), href);
        QCOMPARE(view->PlainText(), before);
        // Unchanged text and an empty source() show the click was only reported, not followed.
        QVERIFY(view->source().isEmpty());
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
