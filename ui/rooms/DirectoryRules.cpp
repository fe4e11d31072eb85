/*
 * Holds the room directory's widget-free decisions: a category tree built once and shared by
 * reference, tests of server sub-category names and room names against the account level, and
 * builders for captions, rating pictures, colours and join requests. Level tests compare texts
 * lexically, which matches numeric order only for single-digit levels. ListJoin puts
 * InvisibleField and HighLevelField into the join's fields.
 */
#include "DirectoryRules.h"

#include "ContactTreeRules.h"

namespace DirectoryRules {

namespace {

QList<CategoryNode> MakeTree()
{
    // Children keep the order written here, which matters to SubCategoryChild because the first
    // matching child wins.
    const auto node = [](const char *text, std::initializer_list<const char *> children) {
        CategoryNode n{QString::fromUtf8(text), {}};
        for (const char *child : children)
            n.children << QString::fromUtf8(child);
        return n;
    };
    return {
        node("Favorites", {}),
        node("All Help Rooms", {"All Help Rooms", "Staff Help"}),
        node("Africa", {"Chad", "Eritrea", "Ethiopia", "Ghana", "Mozambique", "Nigeria", "Senegal", "Sodan",
                        "Somalia", "South Africa", "Zaire", "Zimbabwe", "Other"}),
        node("Art & Entertainment", {"Books", "Movies", "Music", "Other"}),
        node("Asia , Pacific , Australia",
             {"Afghanistan", "Australia", "Bangladesh", "Cambodia", "China", "Hong Kong", "India", "Indonesia",
              "Iran", "Japan", "Kazakhstan", "Malaysia", "New Zealand", "North Korea", "Pakistan", "Philippines",
              "Singapora", "South Korea", "Taiwan", "Thailand", "Other"}),
        node("Business & Finance", {"Day Traders", "Investments", "Small Business", "Stocks & Bonds", "Other"}),
        node("Central & South America", {"Argentina", "Bolivia", "Brazil", "Colombia", "Costa Rica", "Mexico",
                                         "Panama", "Paraguay", "Peru", "Venezuela", "Other"}),
        node("Computer & Technology", {"Computer Advice", "Computer Help", "Internet Help", "Other"}),
        node("Education", {"Colleges", "Languages", "Students", "Universities", "Other"}),
        node("Europe", {"Albania", "Bosnia - Herzegovina", "Croatia", "Denmark", "France", "Germany", "Greece",
                        "Hungary", "Ireland", "Italy", "Mecedonia", "Netherlands", "Poland", "Portugal", "Romania",
                        "Russia", "Serbia", "Switzerland", "Turky", "United Kingdom", "Other"}),
        node("Family & Community", {"Parenting", "Other"}),
        node("Friends , Love & Romance", {"20s", "30s", "40s", "50s", "Divorced", "Flirting", "International",
                                          "Just Friends", "Seniors", "Teen (No Adult)", "Other"}),
        node("Games", {"Parlomex Games", "Video Games", "Other"}),
        node("Middle East", {"Algeria", "Bahrain", "Egypt", "Iraq", "Jordan", "Kuwait", "Lebanon", "Libya",
                             "Morocco", "Oman", "Palestine", "Qatar", "Saudia Arabia", "Syria", "Tunisia",
                             "United Arab Emirates", "Yemen", "Other"}),
        node("Music", {"Classic", "Country", "Dance", "Jazz", "Karaoke", "Love Music", "Other"}),
        node("Public private Rooms", {"Judaism", "Private Rooms"}),
        node("Religions & Spirituality", {"Astrology", "Buddhism", "Christianity", "Hindu", "Islam", "Other"}),
        node("Radio & TV Stations", {"FM Radio", "Shows TV", "Comedy", "Other"}),
        node("Sports and Recreational Hobbies", {"American Football", "Football", "Other"}),
        node("United States & Canada", {"Arizona", "Arkansas", "California", "Florida", "Michigan", "Louisiana",
                                        "New Mexico", "New York", "Ohio", "Texas", "Montana", "Missouri",
                                        "Nebraska", "Ontario", "Other"}),
        node("Vietnam", {"Friends , Love and Romance", "Religion", "Sports", "Other"}),
    };
}

// Only the text is upper-cased, so the word must already be in capitals, as every caller here
// passes it; "Staff Help" matches STAFF.
bool Contains(const QString &text, QStringView word)
{
    return text.toUpper().contains(word);
}

} // namespace

const QList<CategoryNode> &CategoryTree()
{
    // A function-local static is built once on first call and lives to program end, so the
    // returned reference stays valid for callers.
    static const QList<CategoryNode> tree = MakeTree();
    return tree;
}

QString FavoritesText()
{
    return QStringLiteral("Favorites");
}

int SubCategoryChild(const QStringList &children, const QString &serverName)
{
    // The test is case-sensitive and the first hit wins: with {"Books", "Movies", "Music",
    // "Other"} the name "Music Other Rooms" gives 2 ("Music"), not 3.
    for (int i = 0; i < children.size(); ++i)
        if (serverName.contains(children.at(i)))
            return i;
    return -1;
}

bool KeepsSubCategory(const QString &serverName, const QString &level)
{
    // Names without STAFF or PRIVATE in any case are always kept. Example: "Staff Help" at level
    // "1" fails "1" >= "2" and is dropped; at "2" it is kept.
    if (!Contains(serverName, u"STAFF") && !Contains(serverName, u"PRIVATE"))
        return true;
    return level >= u"2";
}

bool RemovesCategory(const QString &nodeText, const QString &level)
{
    // Example: "Public private Rooms" is removed at level "2" and kept at "3"; an empty level is
    // below "3", so it is removed too.
    return level < u"3" && Contains(nodeText, u"PUBLIC PRIVATE");
}

bool ListsRoom(const QString &roomName, const QString &level)
{
    // An empty level is below "2", so staff rooms stay hidden for it.
    return !Contains(roomName, u"STAFF") || level >= u"2";
}

QString SubCategoryCaption(const QString &name, int roomCount)
{
    // Example: ("Music", 4) gives "Music [4]".
    return name + QStringLiteral(" [") + QString::number(roomCount) + u']';
}

int RatingImage(const QString &rating)
{
    // The match is exact, so lower-case "g" or "r" falls through to 2.
    if (rating.isEmpty() || rating == u"G")
        return 0;
    if (rating == u"R")
        return 1;
    return 2;
}

std::optional<QColor> RoomColour(const QString &colourNumber)
{
    bool ok = false;
    // Trimmed first, so " 255 " parses; empty, non-numeric text or "-1" gives nothing.
    const int value = colourNumber.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    // Turning the number into a colour is left to ContactTreeRules::ColourOfValue.
    return ContactTreeRules::ColourOfValue(value);
}

bool OffersInvisible(const QString &level)
{
    // Example: "3" and "4" offer the box, "2" and an empty level do not.
    return level >= u"3";
}

bool AsksPassword(const QString &lock, const QString &level)
{
    // Only a lock of exactly "1" counts; an empty level is below "2", so it is asked for the
    // password.
    return lock == u"1" && level <= u"2";
}

QString InvisibleField(bool invisible)
{
    return invisible ? QStringLiteral("Inv") : QStringLiteral("0");
}

QString HighLevelField(const QString &level)
{
    // Example: "4" and "5" give the marker, "3" gives an empty field.
    return level >= u"4" ? QStringLiteral("High Level User Join") : QString();
}

JoinRequest ListJoin(const QString &ownName, bool favourites, int subCategoryId, const QString &room,
                     bool invisible, const QString &level)
{
    JoinRequest join;
    // The command word is chosen by the favourites flag alone.
    join.command = favourites ? QStringLiteral("JoinCatRoomF") : QStringLiteral("JoinCatRoom");
    // Fields in order: own name, sub-category id or "0", room, an empty field, the invisible
    // marker and the high-level marker. Example: ("me", false, 7, "Jazz", true, "4") gives
    // JoinCatRoom with me, 7, Jazz, empty, Inv, High Level User Join.
    join.fields = {ownName, favourites ? QStringLiteral("0") : QString::number(subCategoryId), room, QString(),
                   InvisibleField(invisible), HighLevelField(level)};
    return join;
}

} // namespace DirectoryRules
