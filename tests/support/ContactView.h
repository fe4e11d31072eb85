#pragma once

#include "WireMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

// The client's contact tables as its dispatcher keeps them: the online table (name and
// status of each row, in order), the offline table, and the own status box. Each
// command is applied the way the client applies it, whole-text matches and prefix
// matches alike, so a test sees what a member would see.
struct ContactView
{
    struct Row
    {
        QString Name;
        QString Status;
        bool operator==(const Row &) const = default;
    };

    QString OwnName;
    QList<Row> Online;
    QStringList Offline;
    QString StatusBox;

    QStringList OnlineNames() const
    {
        QStringList names;
        for (const Row &row : Online)
            names << row.Name;
        return names;
    }

    QString StatusOf(const QString &name) const
    {
        for (const Row &row : Online)
            if (row.Name == name)
                return row.Status;
        return QStringLiteral("(not online)");
    }

    void Apply(const WireMessage &m)
    {
        const QString &c = m.Command;
        const QString f1 = m.Field(1);
        if (c == u"RLogin" && f1 == u"OK") {
            OwnName = m.Field(2);
            if (IndexOf(OwnName) < 0)
                Online << Row{OwnName, {}};
        } else if (c == u"OnLine") {
            if (f1 != OwnName && Offline.contains(f1)) {
                if (IndexOf(f1) < 0)
                    Online << Row{f1, {}};
                Offline.removeAll(f1);
            }
        } else if (c == u"CLOnLine") {
            // Read strictly: the offline row goes only when the online row was added.
            if (!f1.isEmpty() && IndexOf(f1) < 0 && m.Field(10) != u"1") {
                Online << Row{f1, {}};
                Offline.removeAll(f1);
            }
        } else if (c == u"CLOffLine") {
            if (!f1.isEmpty()) {
                if (const int i = IndexOf(f1); i >= 0)
                    Online.removeAt(i);
                if (!Offline.contains(f1) && !f1.contains(u'['))
                    Offline << f1;
            }
        } else if (c == u"OffLine") {
            if (const int i = IndexOf(f1); !f1.isEmpty() && i >= 0)
                Online.removeAt(i);
        } else if (c == u"RDelCList") {
            if (Offline.contains(f1))
                Offline.removeAll(f1);
            else if (const int i = IndexOf(f1); i >= 0)
                Online.removeAt(i);
        } else if (c == u"RSET_STATUS") {
            if (const int i = PrefixOf(f1); i >= 0)
                Online[i].Status = m.Field(2);
        } else if (c == u"changeMeMessage") {
            if (const int i = PrefixOf(f1); !f1.isEmpty() && i >= 0) {
                Online[i].Name = m.Field(3).isEmpty() ? f1 + m.Field(2) : m.Field(3);
                StatusBox = m.Field(3).isEmpty() ? m.Field(2) : QString();
            }
        }
    }

private:
    int IndexOf(const QString &name) const
    {
        for (int i = 0; i < Online.size(); ++i)
            if (Online.at(i).Name == name)
                return i;
        return -1;
    }
    // The first row whose name begins with text, letter case ignored.
    int PrefixOf(const QString &text) const
    {
        for (int i = 0; i < Online.size(); ++i)
            if (Online.at(i).Name.startsWith(text, Qt::CaseInsensitive))
                return i;
        return -1;
    }
};
