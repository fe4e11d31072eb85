#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

// Who publishes a webcam in which room, and who watches each publisher until when. A
// viewer watches by asking again and again (VCapFrom, every 20 ms while its viewer
// window is open); each request keeps the watch alive a little longer, and a watch not
// renewed lapses. Renewing an existing watch finds it through the viewer's own short
// list by the name the client sends, so a repeat costs two lookups and no allocation.
class VideoPublishers
{
public:
    using Key = QPair<qint64, quint64>; // room id, the publisher's text connection id

    struct Watcher
    {
        quint64 Connection = 0; // the viewer's text connection
        quint64 Link = 0;       // the viewer's video link for the room
        qint64 UntilMs = 0;
        QString Name; // the viewer's, for the log
    };

    // False when the member publishes there already.
    bool Start(Key key, const QString &name);
    // False when the member did not publish there.
    bool Stop(Key key);
    bool Publishing(Key key) const { return m_publishers.contains(key); }
    // The publishers of a room, in the order they started.
    std::vector<quint64> PublishersIn(qint64 roomId) const { return m_byRoom.value(roomId); }

    // The viewer's watch of the publisher it calls name, when it has one.
    Watcher *Find(quint64 viewer, const QString &name);
    // Starts (or renews) the viewer's watch of the publisher at key.
    void Watch(Key key, const QString &name, const Watcher &watcher);
    // How many publishers the viewer watches at nowMs.
    int Watching(quint64 viewer, qint64 nowMs) const;
    // The links of the publisher's watchers at nowMs; watches that have lapsed are
    // dropped and their viewers' names added to lapsed.
    void Receivers(Key key, qint64 nowMs, std::vector<quint64> &links, QStringList &lapsed);
    // The viewer's connection has gone.
    void ForgetViewer(quint64 viewer);

private:
    struct Publisher
    {
        QString Name;
        std::vector<Watcher> Watchers;
    };
    // A viewer's watch as it names it: the name its VCapFrom carries.
    struct Watched
    {
        QString Name;
        Key Publisher;
    };

    QHash<Key, Publisher> m_publishers;
    QHash<qint64, std::vector<quint64>> m_byRoom;       // room → publishers' connections, oldest first
    QHash<quint64, std::vector<Watched>> m_watching; // viewer's connection → what it watches
};
