#include "DirectoryAdmin.h"

#include "AccountStore.h"
#include "CommandLine.h"
#include "ModerationStore.h"
#include "RoomStore.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <algorithm>
#include <optional>

namespace {

constexpr int kMaxCategoryChars = 50;
constexpr int kMaxRoomChars = 100;

// Text an administrator may give: within the length, no control characters, no blank
// at either end.
bool FitName(const QString &text, int maxChars)
{
    return !text.isEmpty() && text.size() <= maxChars && text.trimmed() == text &&
           std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool FitText(const QString &text, int maxChars)
{
    return text.size() <= maxChars &&
           std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<qint64> Number(const QString &text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

bool DirectoryAdmin::Handles(const QString &command)
{
    static const QStringList commands{QStringLiteral("category add"), QStringLiteral("subcategory add"),
                                      QStringLiteral("room add"),     QStringLiteral("room set"),
                                      QStringLiteral("room feature"), QStringLiteral("room list"),
                                      QStringLiteral("room admin"),   QStringLiteral("directory seed")};
    return commands.contains(command);
}

QStringList DirectoryAdmin::OptionsOf(const QString &command)
{
    QStringList room{QStringLiteral("owner"),   QStringLiteral("lock"),    QStringLiteral("admin-code"),
                     QStringLiteral("max"),     QStringLiteral("min"),     QStringLiteral("welcome"),
                     QStringLiteral("static"),  QStringLiteral("rating"),  QStringLiteral("colour"),
                     QStringLiteral("url"),     QStringLiteral("codec"),   QStringLiteral("live"),
                     QStringLiteral("comment"), QStringLiteral("banned"), QStringLiteral("subcategory")};
    if (command == u"room add" || command == u"room set")
        return room;
    if (command == u"room admin")
        return {QStringLiteral("role")};
    return {};
}

QString DirectoryAdmin::Run(const CommandLine &line)
{
    QString problem;
    const Outcome outcome = Dispatch(line, &problem);
    if (outcome == Outcome::Exists)
        return problem;
    if (outcome == Outcome::Failed)
        return problem.isEmpty() ? m_rooms.Error() : problem;
    return {};
}

DirectoryAdmin::Outcome DirectoryAdmin::Dispatch(const CommandLine &line, QString *problem)
{
    const QStringList &w = line.Words;
    const QString command = w.value(0) + u' ' + w.value(1);
    auto count = [&](qsizetype n) {
        if (w.size() == n)
            return true;
        *problem = QStringLiteral("%1 takes %2 argument(s); see --help").arg(command).arg(n - 2);
        return false;
    };
    Outcome outcome = Outcome::Failed;
    if (command == u"category add") {
        if (count(3))
            outcome = CategoryAdd(w.at(2), problem);
    } else if (command == u"subcategory add") {
        if (count(4))
            outcome = SubCategoryAdd(w.at(2), w.at(3), problem);
    } else if (command == u"room add") {
        if (count(3))
            outcome = RoomAdd(line, problem);
    } else if (command == u"room set") {
        if (count(3))
            outcome = RoomSet(line, problem);
    } else if (command == u"room feature") {
        if (w.size() == 3 || count(4))
            outcome = RoomFeature(w.at(2), w.value(3, QStringLiteral("on")), problem);
    } else if (command == u"room admin") {
        if (count(5))
            outcome = RoomAdmin(w.at(2), w.at(3), w.at(4), line.Option(QStringLiteral("role"), QStringLiteral("admin")),
                                problem);
    } else if (command == u"room list") {
        if (count(2))
            return RoomList(problem);
    } else if (command == u"directory seed" && !m_seeding) {
        if (count(3)) {
            *problem = Seed(w.at(2));
            return problem->isEmpty() ? Outcome::Done : Outcome::Failed;
        }
    } else {
        *problem = QStringLiteral("unknown command \"%1\"").arg(w.join(u' '));
    }
    if (outcome == Outcome::Done && !m_seeding && !m_rooms.RaiseRevision())
        return Outcome::Failed;
    return outcome;
}

DirectoryAdmin::Outcome DirectoryAdmin::CategoryAdd(const QString &name, QString *problem)
{
    if (!FitName(name, kMaxCategoryChars)) {
        *problem = QStringLiteral("a category name is 1 to %1 characters").arg(kMaxCategoryChars);
        return Outcome::Failed;
    }
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    for (const RoomCategory &category : contents->Categories)
        if (category.Name.compare(name, Qt::CaseInsensitive) == 0) {
            *problem = QStringLiteral("the category %1 exists").arg(category.Name);
            return Outcome::Exists;
        }
    const qint64 id = m_rooms.AddCategory(name);
    if (id == 0)
        return Outcome::Failed;
    if (!m_seeding)
        m_out << "category " << name << " added with id " << id << Qt::endl;
    return Outcome::Done;
}

DirectoryAdmin::Outcome DirectoryAdmin::SubCategoryAdd(const QString &categoryName, const QString &name,
                                                       QString *problem)
{
    if (!FitName(name, kMaxCategoryChars)) {
        *problem = QStringLiteral("a sub-category name is 1 to %1 characters").arg(kMaxCategoryChars);
        return Outcome::Failed;
    }
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    // The client finds a sub-category's row by its name alone: names are unique in
    // the whole directory.
    for (const RoomSubCategory &sub : contents->SubCategories)
        if (sub.Name.compare(name, Qt::CaseInsensitive) == 0) {
            *problem = QStringLiteral("the sub-category %1 exists").arg(sub.Name);
            return Outcome::Exists;
        }
    const auto category = std::find_if(contents->Categories.cbegin(), contents->Categories.cend(),
                                       [&](const RoomCategory &c) { return c.Name.compare(categoryName, Qt::CaseInsensitive) == 0; });
    if (category == contents->Categories.cend()) {
        *problem = QStringLiteral("no category named %1").arg(categoryName);
        return Outcome::Failed;
    }
    const qint64 id = m_rooms.AddSubCategory(category->Id, name);
    if (id == 0)
        return Outcome::Failed;
    if (!m_seeding)
        m_out << "sub-category " << name << " added to " << category->Name << " with id " << id << Qt::endl;
    return Outcome::Done;
}

QString DirectoryAdmin::ApplyOptions(const CommandLine &line, RoomRecord &room)
{
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return m_rooms.Error();
    if (line.Options.contains(QStringLiteral("subcategory"))) {
        const QString name = line.Option(QStringLiteral("subcategory"));
        const auto sub = std::find_if(contents->SubCategories.cbegin(), contents->SubCategories.cend(),
                                      [&](const RoomSubCategory &s) { return s.Name.compare(name, Qt::CaseInsensitive) == 0; });
        if (sub == contents->SubCategories.cend())
            return QStringLiteral("no sub-category named %1").arg(name);
        room.SubCategoryId = sub->Id;
    }
    if (line.Options.contains(QStringLiteral("owner"))) {
        const QString owner = line.Option(QStringLiteral("owner"));
        if (owner.isEmpty()) {
            room.OwnerId = 0;
            room.Owner.clear();
        } else {
            bool ok = false;
            const std::optional<AccountRecord> account = m_accounts.FindByName(owner, &ok);
            if (!ok)
                return m_accounts.Error();
            if (!account)
                return QStringLiteral("no account named %1").arg(owner);
            room.OwnerId = account->Id;
            room.Owner = account->Name;
        }
    }
    struct TextOption
    {
        const char16_t *Name;
        QString *Field;
        int MaxChars;
    };
    const TextOption texts[] = {{u"lock", &room.LockWord, 40},     {u"admin-code", &room.AdminCode, 40},
                                {u"welcome", &room.Welcome, 400},  {u"static", &room.StaticText, 500},
                                {u"url", &room.Url, 250},          {u"comment", &room.Comment, 20},
                                {u"banned", &room.BannedText, 250}};
    for (const TextOption &option : texts) {
        const QString name = QString::fromUtf16(option.Name);
        if (!line.Options.contains(name))
            continue;
        const QString value = line.Option(name);
        if (!FitText(value, option.MaxChars))
            return QStringLiteral("--%1 is at most %2 characters, without control characters").arg(name).arg(option.MaxChars);
        *option.Field = value;
    }
    if (line.Options.contains(QStringLiteral("rating"))) {
        const QString rating = line.Option(QStringLiteral("rating")).toUpper();
        static const QRegularExpression letter(QStringLiteral("^[A-Z]$"));
        if (!letter.match(rating).hasMatch())
            return QStringLiteral("--rating is one letter (G, R, H, ...)");
        room.Rating = rating;
    }
    if (line.Options.contains(QStringLiteral("codec"))) {
        const QString codec = line.Option(QStringLiteral("codec"));
        static const QRegularExpression speex(QStringLiteral("^Speex([0-9]|[12][0-9]|3[0-2])$"));
        if (!speex.match(codec).hasMatch())
            return QStringLiteral("--codec is Speex0 to Speex32");
        room.Codec = codec;
    }
    struct NumberOption
    {
        const char16_t *Name;
        qint64 Min, Max;
        std::function<void(qint64)> Set;
    };
    const NumberOption numbers[] = {
        {u"max", 0, 100000, [&](qint64 v) { room.MaxUsers = int(v); }},
        {u"min", 0, 100000, [&](qint64 v) { room.MinUsers = int(v); }},
        {u"colour", 0, 0xFFFFFF, [&](qint64 v) { room.Colour = v; }},
        {u"live", 0, 1, [&](qint64 v) { room.Live = v != 0; }},
    };
    for (const NumberOption &option : numbers) {
        const QString name = QString::fromUtf16(option.Name);
        if (!line.Options.contains(name))
            continue;
        const std::optional<qint64> value = Number(line.Option(name), option.Min, option.Max);
        if (!value)
            return QStringLiteral("--%1 is a number from %2 to %3").arg(name).arg(option.Min).arg(option.Max);
        option.Set(*value);
    }
    return {};
}

DirectoryAdmin::Outcome DirectoryAdmin::RoomAdd(const CommandLine &line, QString *problem)
{
    RoomRecord room;
    room.Name = line.Words.at(2);
    if (!FitName(room.Name, kMaxRoomChars)) {
        *problem = QStringLiteral("a room name is 1 to %1 characters").arg(kMaxRoomChars);
        return Outcome::Failed;
    }
    if (!line.Options.contains(QStringLiteral("subcategory"))) {
        *problem = QStringLiteral("room add needs --subcategory");
        return Outcome::Failed;
    }
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    for (const RoomRecord &other : contents->Rooms)
        if (other.Name.compare(room.Name, Qt::CaseInsensitive) == 0) {
            *problem = QStringLiteral("the room %1 exists").arg(other.Name);
            return Outcome::Exists;
        }
    *problem = ApplyOptions(line, room);
    if (!problem->isEmpty())
        return Outcome::Failed;
    if (!m_rooms.AddRoom(room))
        return Outcome::Failed;
    if (!m_seeding)
        m_out << room.Number << Qt::endl;
    return Outcome::Done;
}

DirectoryAdmin::Outcome DirectoryAdmin::RoomSet(const CommandLine &line, QString *problem)
{
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    const auto found = std::find_if(contents->Rooms.cbegin(), contents->Rooms.cend(),
                                    [&](const RoomRecord &r) { return r.Name.compare(line.Words.at(2), Qt::CaseInsensitive) == 0; });
    if (found == contents->Rooms.cend()) {
        *problem = QStringLiteral("no room named %1").arg(line.Words.at(2));
        return Outcome::Failed;
    }
    RoomRecord room = *found;
    *problem = ApplyOptions(line, room);
    if (!problem->isEmpty() || !m_rooms.UpdateRoom(room))
        return Outcome::Failed;
    if (!m_seeding)
        m_out << "room " << room.Name << " changed" << Qt::endl;
    return Outcome::Done;
}

DirectoryAdmin::Outcome DirectoryAdmin::RoomFeature(const QString &name, const QString &onOff, QString *problem)
{
    if (onOff != u"on" && onOff != u"off") {
        *problem = QStringLiteral("room feature NAME takes on or off");
        return Outcome::Failed;
    }
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    const auto found = std::find_if(contents->Rooms.cbegin(), contents->Rooms.cend(),
                                    [&](const RoomRecord &r) { return r.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == contents->Rooms.cend()) {
        *problem = QStringLiteral("no room named %1").arg(name);
        return Outcome::Failed;
    }
    RoomRecord room = *found;
    room.Featured = onOff == u"on";
    if (!m_rooms.UpdateRoom(room))
        return Outcome::Failed;
    if (!m_seeding)
        m_out << "room " << room.Name << (room.Featured ? " featured" : " no longer featured") << Qt::endl;
    return Outcome::Done;
}

DirectoryAdmin::Outcome DirectoryAdmin::RoomAdmin(const QString &verb, const QString &roomName, const QString &member,
                                                  const QString &role, QString *problem)
{
    if ((verb != u"add" && verb != u"remove") || (role != u"admin" && role != u"super")) {
        *problem = QStringLiteral("room admin add|remove ROOM MEMBER [--role admin|super]");
        return Outcome::Failed;
    }
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    const auto found = std::find_if(contents->Rooms.cbegin(), contents->Rooms.cend(), [&](const RoomRecord &r) {
        return r.Name.compare(roomName, Qt::CaseInsensitive) == 0;
    });
    const std::optional<AccountRecord> account = m_accounts.FindByName(member);
    if (found == contents->Rooms.cend() || !account) {
        *problem = found == contents->Rooms.cend() ? QStringLiteral("no room named %1").arg(roomName)
                                                   : QStringLiteral("no account named %1").arg(member);
        return Outcome::Failed;
    }
    ModerationStore moderation(m_accounts.Connection());
    const bool done = verb == u"add" ? moderation.SetAppointment(found->Id, account->Id, role == u"super")
                                     : moderation.RemoveAppointment(found->Id, account->Id);
    if (!done) {
        *problem = moderation.Error();
        return Outcome::Failed;
    }
    if (!m_seeding)
        m_out << account->Name
              << (verb == u"remove" ? " is no longer an admin" : role == u"super" ? " is now a super admin" : " is now an admin")
              << " of " << found->Name << Qt::endl;
    return Outcome::Done;
}

DirectoryAdmin::Outcome DirectoryAdmin::RoomList(QString *)
{
    const std::optional<DirectoryContents> contents = m_rooms.Load();
    if (!contents)
        return Outcome::Failed;
    for (const RoomRecord &room : contents->Rooms) {
        const auto sub = std::find_if(contents->SubCategories.cbegin(), contents->SubCategories.cend(),
                                      [&](const RoomSubCategory &s) { return s.Id == room.SubCategoryId; });
        m_out << room.Number << '\t' << room.Name << '\t'
              << (sub != contents->SubCategories.cend() ? sub->Name : QString()) << '\t' << room.Owner << '\t'
              << (room.Locked() ? 1 : 0) << '\t' << room.MaxUsers << '\t' << (room.Featured ? 1 : 0) << '\n';
    }
    m_out.flush();
    return Outcome::Done;
}

QString DirectoryAdmin::Seed(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
    QSqlDatabase db = m_accounts.Connection();
    if (!db.transaction())
        return QStringLiteral("cannot start a transaction");
    m_seeding = true;
    int lineNumber = 0, done = 0, present = 0;
    QString failure;
    QTextStream in(&file);
    while (!in.atEnd() && failure.isEmpty()) {
        const QString text = in.readLine().trimmed();
        ++lineNumber;
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        const CommandLine line = CommandLine::Parse(QProcess::splitCommand(text));
        const QString command = line.Words.value(0) + u' ' + line.Words.value(1);
        QString problem;
        if (!line.Error.isEmpty() || command == u"directory seed" || command == u"room list" || !Handles(command)) {
            problem = line.Error.isEmpty() ? QStringLiteral("not a directory command") : line.Error;
        } else if (problem = line.CheckOptions(OptionsOf(command)); problem.isEmpty()) {
            const Outcome outcome = Dispatch(line, &problem);
            if (outcome == Outcome::Done) {
                ++done;
                continue;
            }
            if (outcome == Outcome::Exists) {
                ++present;
                continue;
            }
            if (problem.isEmpty())
                problem = m_rooms.Error();
        }
        failure = QStringLiteral("%1 line %2: %3").arg(fileName).arg(lineNumber).arg(problem);
    }
    m_seeding = false;
    if (!failure.isEmpty()) {
        db.rollback();
        return failure;
    }
    if (!m_rooms.RaiseRevision() || !db.commit()) {
        db.rollback();
        return QStringLiteral("storing the directory failed: %1").arg(m_rooms.Error());
    }
    m_out << "directory seeded: " << done << " added, " << present << " there already" << Qt::endl;
    return {};
}
