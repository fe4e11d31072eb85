#pragma once

#include <QString>
#include <QTextStream>

class AccountStore;
class RoomStore;
struct CommandLine;
struct RoomRecord;

// The administration commands of the room directory: categories, sub-categories,
// rooms, the featured list, and a seed file made of those same commands. Each change
// raises the directory's revision, which a running server notices and reads again.
class DirectoryAdmin
{
public:
    DirectoryAdmin(RoomStore &rooms, AccountStore &accounts, QTextStream &out)
        : m_rooms(rooms), m_accounts(accounts), m_out(out)
    {
    }

    // Whether words (from the third on) name one of these commands.
    static bool Handles(const QString &command);
    // The options each command takes, besides --data-dir.
    static QStringList OptionsOf(const QString &command);

    // Runs one command; empty on success, else the reason. A seed file runs them
    // one per line, in one transaction, passing over what exists already.
    QString Run(const CommandLine &line);

private:
    enum class Outcome { Done, Exists, Failed };

    Outcome Dispatch(const CommandLine &line, QString *problem);
    Outcome CategoryAdd(const QString &name, QString *problem);
    Outcome SubCategoryAdd(const QString &category, const QString &name, QString *problem);
    Outcome RoomAdd(const CommandLine &line, QString *problem);
    Outcome RoomSet(const CommandLine &line, QString *problem);
    Outcome RoomFeature(const QString &name, const QString &onOff, QString *problem);
    Outcome RoomList(QString *problem);
    // Appoints (add) or dismisses (remove) an admin or a super admin of a room.
    Outcome RoomAdmin(const QString &verb, const QString &room, const QString &member, const QString &role,
                      QString *problem);
    QString Seed(const QString &fileName);
    // Applies the options of room add and room set; the reason when one is unfit.
    QString ApplyOptions(const CommandLine &line, RoomRecord &room);

    RoomStore &m_rooms;
    AccountStore &m_accounts;
    QTextStream &m_out;
    bool m_seeding = false;
};
