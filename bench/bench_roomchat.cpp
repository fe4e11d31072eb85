// One member's line arriving in a room's chat pane that already holds 1000 lines, as the
// user sees it: the line in the pane, the oldest out, the pane scrolled to the end and
// painted. The floor, measured in the same run, is what the pane would cost if it
// reloaded the whole history for each line (the plain way): one reload of the 1000
// lines into a pane of the same kind. Goal: at most 1 ms per line.

#include "ClientBench.h"
#include "HtmlHelpers.h"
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

// A room's lines: several members, each with the composer's face, size, colour and
// styles, a smiley now and then, a link, a line broken with Ctrl+Enter, a long one.
QString MessageHtml(int i)
{
    static const char16_t *texts[] = {
        u"hello everyone :-)",
        u"anyone from Lisbon here?",
        u"the quick brown fox jumps over the lazy dog, and then it does it again and again",
        u"<a href=\"http://example.org/rooms/today\" target=\"_blank\">http://example.org/rooms/today</a>",
        u"lol |07",
        u"brb",
        u"welcome back;-) how was the trip",
    };
    QString text = QString::fromUtf16(texts[i % 7]);
    if (i % 13 == 5)
        text += QStringLiteral("<br>and one more thing");
    static const char *faces[] = {"Tahoma", "Arial", "Verdana"};
    static const char *colours[] = {"000080", "800000", "008000", "000000"};
    QString open = QStringLiteral("<font face=\"%1\" size=\"%2\" color=\"#%3\">")
                       .arg(QLatin1String(faces[i % 3]), QString::number(2 + i % 3), QLatin1String(colours[i % 4]));
    QString close = QStringLiteral("</font>");
    if (i % 4 == 0) {
        open.prepend(QStringLiteral("<b>"));
        close.append(QStringLiteral("</b>"));
    }
    if (i % 5 == 0) {
        open.prepend(QStringLiteral("<i>"));
        close.append(QStringLiteral("</i>"));
    }
    return open + text + close;
}

QString Sender(int i)
{
    static const char *names[] = {"anna", "bob_the_builder", "carla", "dmitri", "eve", "fernando"};
    return QString::fromLatin1(names[i % 6]);
}

// What a room window makes of a member's line before it joins the history: the
// sender's name in front (own or other colour), smiley codes as pictures.
QString RoomLine(TDM &dm, TResForm &res, const QString &sender, const QString &html)
{
    const QString colour = sender == dm.OwnName ? QStringLiteral("green") : QStringLiteral("blue");
    const QString text = SmileysToHtml(html, dm.SiteAddress, dm.ProgramFolder(),
                                       [&res](int n) { return res.SmileyPicture(n); });
    return QStringLiteral("<b><font size=2 color=") + colour + u'>' + sender.toHtmlEscaped() +
           QStringLiteral(": </font></b>") + text + QStringLiteral("<br> ");
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    PrintOnlyCriticalMessages();
    const int lines = PositiveOption(QStringLiteral("--lines"), 400);

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    TDM dm(folder.path() + u'/');
    TResForm res(dm);
    dm.OwnName = QStringLiteral("anna");

    TranscriptView pane(dm, res);
    pane.resize(560, 380);
    pane.show();
    int next = 0;
    for (; next < TranscriptView::MaxLines; ++next)
        pane.AddLine(RoomLine(dm, res, Sender(next), MessageHtml(next)));

    // Floor: the whole 1000-line history reloaded into a pane of the same size.
    TranscriptView reload(dm, res);
    reload.resize(pane.size());
    reload.show();
    std::vector<double> reloads;
    QElapsedTimer clock;
    for (int round = 0; round < 7; ++round) {
        reload.clear();
        clock.start();
        reload.setHtml(pane.Lines().join(QStringLiteral("\r\n")));
        ShowEnd(reload);
        reloads.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    // One member's line more, the oldest out, shown at the end.
    std::vector<double> appends;
    for (int round = 0; round < lines; ++round, ++next) {
        const QString sender = Sender(next);
        const QString html = MessageHtml(next);
        clock.start();
        pane.AddLine(RoomLine(dm, res, sender, html));
        ShowEnd(pane);
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    if (pane.Lines().size() != TranscriptView::MaxLines) {
        std::fprintf(stderr, "bench_roomchat: the pane holds %lld lines, not %d\n", (long long)pane.Lines().size(),
                     TranscriptView::MaxLines);
        return 1;
    }

    const double floor = Median(reloads);
    const double append = Median(appends);
    std::printf("room chat pane of %d lines, %dx%d\n", TranscriptView::MaxLines, pane.width(), pane.height());
    std::printf("floor:  whole reload of the history     median %8.3f ms (%zu runs)\n", floor, reloads.size());
    std::printf("append: one line added, oldest dropped  median %8.3f ms, 90th percentile %.3f ms (%zu lines)\n",
                append, Percentile(appends, 0.9), appends.size());
    std::printf("ratio:  floor / append = %.1f (a whole reload per line would be %.1f times slower)\n", floor / append,
                floor / append);
    std::printf("goal:   at most 1 ms per line: %s\n", append <= 1.0 ? "met" : "NOT met");
    return 0;
}
