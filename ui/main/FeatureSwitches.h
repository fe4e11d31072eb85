#pragma once

#include <QList>
#include <QPointer>
#include <QSet>

class QAction;
class QWidget;

// The entries of the main window whose window or service is not built yet. Each entry
// belongs to a feature and stays disabled until that feature is switched on, which the
// feature's own code does when it connects to the entry; a visible entry never does
// nothing.
class FeatureSwitches
{
public:
    enum class Feature
    {
        RoomDirectory, // the "Rooms" button, "My Room"
        RoomAdminCode, // "Join Room By Admin Code"
        FavoriteRooms, // "Manage My Favorite Rooms", Ctrl+F12
        SupportPanel,  // "&Support Room Admin Panel"
        CommandWindow, // "Admin's Command Window"
        FileTransfer,  // "Send a file"
    };

    void Add(Feature feature, QAction *action);
    void Add(Feature feature, QWidget *widget);

    void SetAvailable(Feature feature, bool available);
    bool Available(Feature feature) const { return m_available.contains(feature); }

private:
    struct Entry
    {
        Feature feature;
        QPointer<QAction> action;
        QPointer<QWidget> widget;
    };
    void Apply(const Entry &entry) const;

    QList<Entry> m_entries;
    QSet<Feature> m_available;
};
