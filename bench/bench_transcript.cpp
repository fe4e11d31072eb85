// Adding one line to a conversation transcript that already holds 1000 lines, as the
// user sees it: the line in the view, the view scrolled to the end and painted. The
// floor, measured in the same run, is what the pane would cost if it reloaded the whole
// transcript for each line (the plain way): one reload of 1000 lines into a pane of the
// same kind. Goal: at most 1 ms per line.

#include "BenchFigures.h"
#include "TDM.h"
#include "TResForm.h"
#include "TranscriptView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Lines as a conversation has them: two people, the composer's font markup, a smiley
// now and then, a link, a message sent with Enter, a long one that wraps.
QString MessageHtml(int i)
{
    static const char16_t *texts[] = {
        u"hi, are you there?",
        u"yes :-) just got back",
        u"did you see the match last night? it went on and on until the very last minute",
        u"look at http://example.org/news/today",
        u"ok |07",
        u"see you tomorrow then",
        u"sure;-) bring the notes please",
    };
    QString text = QString::fromUtf16(texts[i % 7]);
    if (i % 11 == 3)
        text = QStringLiteral("<a href=\"http://example.org/news/today\">http://example.org/news/today</a> ") + text;
    if (i % 13 == 5)
        text += QStringLiteral("<br>");
    const QString size = QString::number(2 + i % 2);
    const QString colour = i % 3 == 0 ? QStringLiteral("FF0000") : QStringLiteral("000000");
    const bool bold = i % 4 == 0;
    return (bold ? QStringLiteral("<b>") : QString()) + QStringLiteral("<font size=\"") + size +
           QStringLiteral("\" color=\"#") + colour + QStringLiteral("\">") + text + QStringLiteral("</font>") +
           (bold ? QStringLiteral("</b>") : QString());
}

QString Speaker(int i)
{
    return i % 2 == 0 ? QStringLiteral("anna") : QStringLiteral("bob_the_builder");
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void ShowEnd(TranscriptView &view)
{
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    TDM dm(folder.path() + u'/');
    TResForm res(dm);
    dm.OwnName = QStringLiteral("anna");

    TranscriptView view(dm, res);
    view.resize(520, 360);
    view.show();
    int next = 0;
    for (; next < TranscriptView::MaxLines; ++next)
        view.AddConversationLine(Speaker(next), MessageHtml(next));

    // Floor: the whole 1000-line transcript reloaded into a pane of the same size.
    TranscriptView reload(dm, res);
    reload.resize(view.size());
    reload.show();
    std::vector<double> reloads;
    QElapsedTimer clock;
    for (int round = 0; round < 7; ++round) {
        reload.clear();
        clock.start();
        reload.setHtml(view.Lines().join(QStringLiteral("\r\n")));
        ShowEnd(reload);
        reloads.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    // One line more, the oldest out, shown at the end.
    std::vector<double> appends;
    for (int round = 0; round < 400; ++round, ++next) {
        const QString name = Speaker(next);
        const QString html = MessageHtml(next);
        clock.start();
        view.AddConversationLine(name, html);
        ShowEnd(view);
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    if (view.Lines().size() != TranscriptView::MaxLines)
        return 1;

    // For reference: the pane's own whole showing (ShowTranscript, after a removal or a
    // change of width), line by line.
    std::vector<double> rebuilds;
    for (int round = 0; round < 3; ++round) {
        clock.start();
        view.ShowTranscript();
        view.viewport()->repaint();
        rebuilds.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    const double floor = Median(reloads);
    const double append = Median(appends);
    std::printf("transcript of %d lines, pane %dx%d\n", TranscriptView::MaxLines, view.width(), view.height());
    std::printf("floor:  whole reload of the transcript  median %8.3f ms (%zu runs)\n", floor, reloads.size());
    std::printf("append: one line added, oldest dropped  median %8.3f ms, 90th percentile %.3f ms (%zu lines)\n",
                append, Percentile(appends, 0.9), appends.size());
    std::printf("ratio:  floor / append = %.1f (a whole reload per line would be %.1f times slower)\n",
                floor / append, floor / append);
    std::printf("also:   ShowTranscript, the pane's own whole showing: median %.3f ms\n", Median(rebuilds));
    std::printf("goal:   at most 1 ms per line: %s\n", append <= 1.0 ? "met" : "NOT met");
    return 0;
}
