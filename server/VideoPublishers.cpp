/*
 * Keeps three hashes in step: each publisher keyed by (room, connection) with its watchers, each
 * room's publishers in start order, and each viewer's list of (name, publisher) watches. Start and
 * Stop change the first two together. Watch writes both the publisher's watcher record and the
 * viewer's list, and Find walks them in that order to reach the record a renewal updates in place.
 * Receivers prunes lapsed watchers, while a viewer's list keeps stale entries until its next Watch
 * or ForgetViewer.
 */
#include "VideoPublishers.h"

#include <QStringList>

#include <algorithm>

bool VideoPublishers::Start(Key key, const QString &name)
{
    // A duplicate start is refused before m_byRoom is touched, so a room's list never holds one
    // connection twice.
    if (m_publishers.contains(key))
        return false;
    m_publishers.insert(key, Publisher{name, {}});
    m_byRoom[key.first].push_back(key.second);
    return true;
}

bool VideoPublishers::Stop(Key key)
{
    if (!m_publishers.remove(key))
        return false;
    const auto it = m_byRoom.find(key.first);
    if (it != m_byRoom.end()) {
        // Once the room has no publisher left, its hash entry goes too, and PublishersIn then
        // returns an empty vector for it.
        std::erase(*it, key.second);
        if (it->empty())
            m_byRoom.erase(it);
    }
    return true;
}

VideoPublishers::Watcher *VideoPublishers::Find(quint64 viewer, const QString &name)
{
    const auto watching = m_watching.find(viewer);
    if (watching == m_watching.end())
        return nullptr;
    // Watch keeps at most one entry per name, so the first match decides: a gone publisher or a
    // viewer missing from its watchers both give null.
    for (const Watched &watched : *watching) {
        if (watched.Name != name)
            continue;
        const auto publisher = m_publishers.find(watched.Publisher);
        if (publisher == m_publishers.end())
            return nullptr;
        // The pointer is into the publisher's Watchers vector, so it is valid only until that
        // vector is next grown or erased from.
        for (Watcher &watcher : publisher->Watchers)
            if (watcher.Connection == viewer)
                return &watcher;
        return nullptr;
    }
    return nullptr;
}

void VideoPublishers::Watch(Key key, const QString &name, const Watcher &watcher)
{
    const auto publisher = m_publishers.find(key);
    if (publisher == m_publishers.end())
        return;
    // A viewer holds one record per publisher: a repeat replaces it whole, link and deadline
    // included.
    const auto same = std::find_if(publisher->Watchers.begin(), publisher->Watchers.end(),
                                   [&](const Watcher &w) { return w.Connection == watcher.Connection; });
    if (same != publisher->Watchers.end())
        *same = watcher;
    else
        publisher->Watchers.push_back(watcher);
    // The viewer's list keeps one entry per name, and none for publishers gone.
    std::vector<Watched> &watching = m_watching[watcher.Connection];
    // An entry for the same publisher under another name goes too: watching key (5, 9) as "Ann"
    // after "ann" leaves only "Ann".
    std::erase_if(watching, [&](const Watched &w) {
        return w.Name == name || w.Publisher == key || !m_publishers.contains(w.Publisher);
    });
    watching.push_back(Watched{name, key});
}

int VideoPublishers::Watching(quint64 viewer, qint64 nowMs) const
{
    int count = 0;
    // A lapsed watch that Receivers has not yet pruned still has an entry, but adds nothing here,
    // because UntilMs must exceed nowMs.
    for (const Watched &watched : m_watching.value(viewer)) {
        const auto publisher = m_publishers.constFind(watched.Publisher);
        if (publisher == m_publishers.constEnd())
            continue;
        count += int(std::any_of(publisher->Watchers.cbegin(), publisher->Watchers.cend(), [&](const Watcher &w) {
            return w.Connection == viewer && w.UntilMs > nowMs;
        }));
    }
    return count;
}

void VideoPublishers::Receivers(Key key, qint64 nowMs, std::vector<quint64> &links, QStringList &lapsed)
{
    const auto publisher = m_publishers.find(key);
    if (publisher == m_publishers.end())
        return;
    std::vector<Watcher> &watchers = publisher->Watchers;
    for (auto it = watchers.begin(); it != watchers.end();) {
        // A watch is live strictly before its deadline, so UntilMs equal to nowMs counts as
        // lapsed.
        if (it->UntilMs > nowMs) {
            links.push_back(it->Link);
            ++it;
            continue;
        }
        lapsed << it->Name;
        // Only the publisher's record goes. The viewer's entry stays, so Find gives null and the
        // next VCapFrom goes through the full checks.
        it = watchers.erase(it);
    }
}

void VideoPublishers::ForgetViewer(quint64 viewer)
{
    // take removes the viewer's list and hands it back, so the viewer's key is gone before its
    // records leave each publisher that still exists.
    for (const Watched &watched : m_watching.take(viewer)) {
        const auto publisher = m_publishers.find(watched.Publisher);
        if (publisher != m_publishers.end())
            std::erase_if(publisher->Watchers, [&](const Watcher &w) { return w.Connection == viewer; });
    }
}
