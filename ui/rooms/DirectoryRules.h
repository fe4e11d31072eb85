#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The room directory's decisions that need no widget: the fixed category tree, where a
// server's sub-category lands in it, what an account level may see, the rating picture
// and the fields of a join. Account levels are one-digit texts and are compared as
// texts, which order like the numbers.
namespace DirectoryRules {

struct CategoryNode
{
    QString text;
    QStringList children;
};

// The tree of the directory window, top-level nodes in order with their sub-categories.
// The server attaches data to these nodes by their texts and never adds any.
const QList<CategoryNode> &CategoryTree();

// The text of the "Favorites" node, which lists the featured rooms.
QString FavoritesText();

// The first child whose text occurs inside the server's sub-category name ("Other"
// inside "Music Other Rooms"); -1 when none does.
int SubCategoryChild(const QStringList &children, const QString &serverName);

// A staff or private sub-category is kept only from level "2".
bool KeepsSubCategory(const QString &serverName, const QString &level);
// The category node is removed below level "3" when its text names the public private
// rooms.
bool RemovesCategory(const QString &nodeText, const QString &level);
// A staff room is listed only from level "2".
bool ListsRoom(const QString &roomName, const QString &level);

// The node's caption once the server has described it: "Music [4]".
QString SubCategoryCaption(const QString &name, int roomCount);

// The picture of a room's rating: 0 for "G" or none, 1 for "R", 2 for any other.
int RatingImage(const QString &rating);

// A room's text colour: its colour number (red in the lowest byte); nothing when the
// value is not a whole number of 0 or more, which leaves the list's own colour.
std::optional<QColor> RoomColour(const QString &colourNumber);

// The Invisible box is offered (shown, enabled and ticked) from level "3".
bool OffersInvisible(const QString &level);
// A locked room asks for its password up to level "2"; from "3" it is joined directly.
bool AsksPassword(const QString &lock, const QString &level);

// The fields a join from the list carries after the command word.
struct JoinRequest
{
    QString command; // JoinCatRoom, or JoinCatRoomF from the "Favorites" node
    QStringList fields;
};
// `subCategoryId` is ignored for the favourites, which always send "0".
JoinRequest ListJoin(const QString &ownName, bool favourites, int subCategoryId, const QString &room,
                     bool invisible, const QString &level);

// "Inv" for an invisible join, else "0".
QString InvisibleField(bool invisible);
// "High Level User Join" from level "4", else empty.
QString HighLevelField(const QString &level);

} // namespace DirectoryRules
