// One member's line arriving in a room's chat pane that already holds 1000 lines, as the
// user sees it: the room's text chat handed the server's ChatMsg (ShowChatMessage: the
// sender's name part replaced, smileys, the line in the pane, the oldest out), the pane
// scrolled to the end and painted. The floor, measured in the same run, is what the pane would cost if it
// reloaded the whole history for each line (the plain way): one reload of the 1000
// lines into a pane of the same kind. Goal: at most 1 ms per line.

#include "BenchFigures.h"
#include "ClientBench.h"
#include "MessageBoxDialogs.h"
#include "DesktopShell.h"
#include "RoomChatPane.h"
#include "RoomTextChat.h"
#include "TDM.h"
#include "TResForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A room's lines as their senders compose them: the name part, then the composer's
// face, size, colour and styles, a smiley now and then, a link, a line broken with
// Ctrl+Enter, a long one.
QString MessageHtml(const QString &sender, int i)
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
    return QStringLiteral("<font size=\"3\" color=\"green\"><b>") + sender + QStringLiteral(": </b></font>") + open +
           text + close;
}

QString Sender(int i)
{
    static const char *names[] = {"anna", "bob_the_builder", "carla", "dmitri", "eve", "fernando"};
    return QString::fromLatin1(names[i % 6]);
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void ShowEnd(RoomChatPane &view)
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

    MessageBoxDialogs dialogs;
    DesktopShell shell;
    RoomTextChat chat(dm, res, dialogs, shell);
    chat.SetRoom(QStringLiteral("Lobby"));
    chat.resize(560, 460);
    chat.show();
    RoomChatPane &pane = *chat.ChMemo;
    int next = 0;
    for (; next < RoomChatPane::MaxLines; ++next)
        chat.ShowChatMessage(Sender(next), MessageHtml(Sender(next), next), QString());

    // Floor: the whole 1000-line history reloaded into a pane of the same kind and size.
    RoomChatPane reload(dm, res);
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
        const QString html = MessageHtml(sender, next);
        clock.start();
        chat.ShowChatMessage(sender, html, QString());
        ShowEnd(pane);
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    if (chat.LineCount() != RoomChatPane::MaxLines) {
        std::fprintf(stderr, "bench_roomchat: the pane holds %d lines, not %d\n", chat.LineCount(),
                     RoomChatPane::MaxLines);
        return 1;
    }

    const double floor = Median(reloads);
    const double append = Median(appends);
    std::printf("room chat pane of %d lines, %dx%d\n", RoomChatPane::MaxLines, pane.width(), pane.height());
    std::printf("floor:  whole reload of the history     median %8.3f ms (%zu runs)\n", floor, reloads.size());
    std::printf("append: one line added, oldest dropped  median %8.3f ms, 90th percentile %.3f ms (%zu lines)\n",
                append, Percentile(appends, 0.9), appends.size());
    std::printf("ratio:  floor / append = %.1f (a whole reload per line would be %.1f times slower)\n", floor / append,
                floor / append);
    std::printf("goal:   at most 1 ms per line: %s\n", append <= 1.0 ? "met" : "NOT met");
    return 0;
}
