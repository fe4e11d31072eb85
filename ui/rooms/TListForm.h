#pragma once

#include "LocalTable.h"

#include <QWidget>

#include <optional>

class DirectoryLockedPanel;
class Dialogs;
class QCheckBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class Shell;
class TDM;
class TResForm;
class WebPane;

// What the server told about a sub-category node; a node without it cannot list rooms.
struct au_SubCategory
{
    int categoryId = 0;
    int id = 0;
    int roomCount = 0;
    QString name;
};

// One room of a listing (RGetSubCategoriesRooms), fields as they came.
struct DirectoryRoom
{
    QString id; // "0" in the favourites' listing, else the sub-category's room id
    QString number;
    QString name;
    QString min;
    QString max;
    QString status;
    QString lock;
    QString url;
    QString banned;
    QString comment;
    QString colour;
    QString users;
    QString rating;
};

// The room directory ("Categories"): the fixed category tree, the rooms of the chosen
// sub-category (or the featured rooms under "Favorites"), the locked-room panel, the
// Invisible box and, for level "0" accounts, a banner strip. It only sends requests; the
// server's answers come back through the operations below. Freed when closed, with its
// three tables, so the next window asks the server again.
class TListForm : public QWidget
{
    Q_OBJECT

public:
    TListForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent = nullptr);
    ~TListForm() override;

    // Server answers. AddSubCategory is false when the category is unknown or has no
    // node; AddRoomRow is false when a top-level node other than "Favorites" is chosen:
    // the rest of the server's body is then not for this window.
    void AddCategory(int id, const QString &name);
    bool AddSubCategory(int categoryId, int id, const QString &name, int roomCount);
    bool AddRoomRow(const DirectoryRoom &room);
    void UpdateRoomCount(const QString &room, const QString &count);
    void StartBannerTimer(int seconds);

    // True when the room was listed under "Favorites" (its stored room id is 0).
    bool ListsAsFavourite(const QString &room) const;

    // Handlers, public so that tests can run them as the controls and timer do.
    void CategoryTreeExpanding(QTreeWidgetItem *node);
    void CategoryTreeClick();
    void RoomListDblClick();
    void LockedOkClick();
    void LockedCloseClick();
    void BannerTimerTimer();

    // The node's sub-category data, or null.
    static const au_SubCategory *SubCategoryOf(const QTreeWidgetItem *node);
    // The first node of the whole tree, in tree order, with that text; null when none.
    QTreeWidgetItem *FindNode(const QString &text) const;

    LocalTable ta_Category;
    LocalTable GroupsTable;
    LocalTable RoomsTable;

    QTreeWidget *CategoryTree;
    QTreeWidget *RoomList; // columns "Room", "Pop.", "N" (hidden: the room number)
    QCheckBox *chkInvisible;
    DirectoryLockedPanel *LockedPanel;
    WebPane *BannerPane;
    QTimer *BannerTimer;

    enum RoomColumn
    {
        RoomColumnName,
        RoomColumnUsers,
        RoomColumnNumber,
    };

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildTree();
    void FirstShow();
    void EveryShow();
    // The selected node when it can list rooms: a sub-category or "Favorites".
    bool SelectedNodeListsRooms() const;
    bool FavoritesSelected() const;

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    bool m_firstShow = true;
    int m_heightWithoutBanner = 0;
};
