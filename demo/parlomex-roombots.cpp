// Demo members for a Parlomex server: each logs in, sits in its room and says a line
// now and then, until the program is stopped; a member marked "webcam" also publishes
// a test-pattern webcam there.
//
//   parlomex-roombots --server HOST:PORT --bots FILE [--quiet-seconds MIN,MAX]
//
// FILE lists the members, one a line: name, password, category, room, and optionally
// "webcam", separated by tabs (keep it readable by its owner only: it holds passwords).

#include "RoomBot.h"
#include "RoomBotList.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo members sitting and talking in Parlomex rooms."));
    parser.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The server's text port."),
                                    QStringLiteral("host:port"));
    const QCommandLineOption bots(QStringLiteral("bots"),
                                  QStringLiteral("The members: name, password, category, room a line, tab-separated."),
                                  QStringLiteral("file"));
    const QCommandLineOption quiet(QStringLiteral("quiet-seconds"),
                                   QStringLiteral("The pause between two lines of a member, at least and at most."),
                                   QStringLiteral("min,max"), QStringLiteral("40,110"));
    parser.addOptions({server, bots, quiet});
    parser.process(app);

    const QString address = parser.value(server);
    const qsizetype colon = address.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? address.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > 65535) {
        std::fprintf(stderr, "parlomex-roombots: --server HOST:PORT is needed\n");
        return 2;
    }
    const RoomBotList list = RoomBotList::Read(parser.value(bots));
    if (!list.Error.isEmpty() || list.Accounts.isEmpty()) {
        std::fprintf(stderr, "parlomex-roombots: %s: %s\n", qPrintable(parser.value(bots)),
                     list.Error.isEmpty() ? "no members listed" : qPrintable(list.Error));
        return 2;
    }
    RoomBot::Timing timing;
    const QStringList gaps = parser.value(quiet).split(u',');
    if (gaps.size() == 2 && gaps.at(0).toInt() > 0 && gaps.at(1).toInt() >= gaps.at(0).toInt()) {
        timing.MinGapMs = gaps.at(0).toInt() * 1000;
        timing.MaxGapMs = gaps.at(1).toInt() * 1000;
    } else {
        std::fprintf(stderr, "parlomex-roombots: --quiet-seconds takes MIN,MAX in seconds, MIN at least 1\n");
        return 2;
    }

    std::vector<std::unique_ptr<RoomBot>> members;
    for (const RoomBotAccount &account : list.Accounts) {
        members.push_back(std::make_unique<RoomBot>(account, address.left(colon), quint16(port), timing));
        RoomBot *bot = members.back().get();
        QObject::connect(bot, &RoomBot::Joined, [bot] {
            std::fprintf(stderr, "parlomex-roombots: %s is in %s\n", qPrintable(bot->Account().Name),
                         qPrintable(bot->Account().Room));
        });
        bot->Start();
    }
    // Stopped by a signal as it stands: the links close with the process, and the server
    // takes a lost link as leaving the room.
    return app.exec();
}
