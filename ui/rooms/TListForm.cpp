/*
 * Runs the room directory window. A fixed category tree is built from DirectoryRules, and the
 * server's answers only annotate or prune it. The constructor asks for categories, and AddCategory
 * records each one in ta_Category. Expanding a top-level node asks for its sub-categories by that
 * record's PID, and AddSubCategory stores them in GroupsTable and attaches them to the tree's
 * child nodes. Clicking a sub-category or Favorites asks for its rooms, which AddRoomRow caches in
 * RoomsTable and lists. A double-click then joins the room or opens the lock word panel.
 */
#include "TListForm.h"

#include "DirectoryLockedPanel.h"
#include "DirectoryRules.h"
#include "CurrentRoomWindow.h"
#include "Dialogs.h"
#include "SystemHelpers.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"
#include "WebPane.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The banner strip's fixed height, while kBannerGrowth is what EveryShow adds to the window height
// when the strip is shown.
constexpr int kBannerHeight = 73;
constexpr int kBannerGrowth = 80;

// A node of the category tree; the server's description of a sub-category belongs to it.
class CategoryItem : public QTreeWidgetItem
{
public:
    // subCategory stays empty until AddSubCategory fills it, and until then the node cannot list
    // rooms.
    explicit CategoryItem(const QString &text) : QTreeWidgetItem(QStringList{text}) {}
    std::optional<au_SubCategory> subCategory;
};

LocalTable MakeCategoryTable()
{
    return LocalTable({LocalField::Integer(QStringLiteral("PID")), LocalField::Text(QStringLiteral("PName"), 50)});
}

LocalTable MakeGroupsTable()
{
    return LocalTable({LocalField::Integer(QStringLiteral("PID")), LocalField::Integer(QStringLiteral("ID")),
                       LocalField::Text(QStringLiteral("Name"), 50), LocalField::Text(QStringLiteral("Groups"), 250)});
}

// Caches every room seen in any listing, keyed by name. The table is never cleared while the
// window lives.
LocalTable MakeRoomsTable()
{
    using F = LocalField;
    return LocalTable({F::Text(QStringLiteral("Name"), 250), F::Text(QStringLiteral("Users"), 4),
                       F::Text(QStringLiteral("Status"), 1), F::Text(QStringLiteral("Lock"), 1),
                       F::Text(QStringLiteral("Comment"), 20), F::Text(QStringLiteral("RoomURL"), 250),
                       F::Text(QStringLiteral("Banned"), 250), F::Text(QStringLiteral("Min"), 4),
                       F::Text(QStringLiteral("Max"), 4), F::Integer(QStringLiteral("id")),
                       F::Integer(QStringLiteral("N")), F::Text(QStringLiteral("roomcolor"), 20),
                       F::Text(QStringLiteral("expiercolor"), 20), F::Text(QStringLiteral("rate"), 20)});
}

// Maps rating image 0 to the general picture, 1 to the restricted picture, and any other value to
// the help picture.
TResForm::Picture RatingPicture(int image)
{
    switch (image) {
    case 0:
        return TResForm::Picture::imGeneral;
    case 1:
        return TResForm::Picture::imRestricted;
    default:
        return TResForm::Picture::imHelp;
    }
}

} // namespace

TListForm::TListForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), ta_Category(MakeCategoryTable()), GroupsTable(MakeGroupsTable()),
      RoomsTable(MakeRoomsTable()), m_dm(dm), m_res(res), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ListForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Categories"));

    CategoryTree = new QTreeWidget(this);
    CategoryTree->setObjectName(QStringLiteral("CategoryTree"));
    CategoryTree->setHeaderHidden(true);
    CategoryTree->setIndentation(19);
    CategoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CategoryTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every tree node exists before any server answer. Answers can only annotate or delete these
    // nodes, never add one.
    BuildTree();
    connect(CategoryTree, &QTreeWidget::itemExpanded, this, &TListForm::CategoryTreeExpanding);
    // The clicked item is dropped, because CategoryTreeClick reads the current item.
    connect(CategoryTree, &QTreeWidget::itemClicked, this, [this] { CategoryTreeClick(); });

    chkInvisible = new QCheckBox(QStringLiteral("Invisible"), this);
    chkInvisible->setObjectName(QStringLiteral("chkInvisible"));

    RoomList = new QTreeWidget(this);
    RoomList->setObjectName(QStringLiteral("RoomList"));
    RoomList->setRootIsDecorated(false);
    RoomList->setItemsExpandable(false);
    RoomList->setUniformRowHeights(true);
    RoomList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RoomList->setSelectionMode(QAbstractItemView::SingleSelection);
    RoomList->setHeaderLabels({QStringLiteral("Room"), QStringLiteral("Pop."), QStringLiteral("N")});
    RoomList->headerItem()->setTextAlignment(RoomColumnUsers, Qt::AlignCenter);
    RoomList->setColumnWidth(RoomColumnName, 310);
    RoomList->setColumnWidth(RoomColumnUsers, 50);
    RoomList->setMinimumWidth(390);
    // The hidden column holds the room number. RoomListDblClick finds the stored room by it, and
    // LockedOkClick sends it.
    RoomList->setColumnHidden(RoomColumnNumber, true);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(13);
    RoomList->setFont(listFont);
    connect(RoomList, &QTreeWidget::itemDoubleClicked, this, [this] { RoomListDblClick(); });

    // The panel is a child of the room list, so RoomListDblClick can centre it within the list's
    // area.
    LockedPanel = new DirectoryLockedPanel(RoomList);
    LockedPanel->hide();
    connect(LockedPanel, &DirectoryLockedPanel::OkClicked, this, &TListForm::LockedOkClick);
    connect(LockedPanel, &DirectoryLockedPanel::CloseClicked, this, &TListForm::LockedCloseClick);

    BannerPane = new WebPane(shell, this);
    BannerPane->setObjectName(QStringLiteral("BannerPane"));
    BannerPane->setFixedHeight(kBannerHeight);
    BannerPane->CollapseWhenUnavailable();
    BannerPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BannerPane->Network()->setCache(MakeUrlCache(dm.ProgramFolder(), BannerPane->Network()));
    // The strip stays hidden until EveryShow shows it for level "0" accounts.
    BannerPane->hide();

    BannerTimer = new QTimer(this);
    BannerTimer->setObjectName(QStringLiteral("BannerTimer"));
    connect(BannerTimer, &QTimer::timeout, this, &TListForm::BannerTimerTimer);

    auto *left = new QVBoxLayout;
    left->addWidget(CategoryTree, 1);
    left->addWidget(chkInvisible);
    auto *top = new QHBoxLayout;
    CategoryTree->setFixedWidth(240);
    top->addLayout(left);
    top->addWidget(RoomList, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(BannerPane);
    resize(680, 420);
    // This height is taken while the banner is hidden, so EveryShow can grow from it or return to
    // it. For example, 420 plus 80 gives 500.
    m_heightWithoutBanner = height();

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    BannerPane->Navigate(dm.SitePage(QStringLiteral("/ParlomexBanners.pmx")));
    // The answers arrive through AddCategory.
    m_dm.SendRequest(u"GetCategories", {m_dm.OwnName});
}

TListForm::~TListForm() = default;

void TListForm::BuildTree()
{
    for (const DirectoryRules::CategoryNode &category : DirectoryRules::CategoryTree()) {
        auto *node = new CategoryItem(category.text);
        for (const QString &child : category.children)
            node->addChild(new CategoryItem(child));
        CategoryTree->addTopLevelItem(node);
    }
}

void TListForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // FirstShow runs once per window, while EveryShow runs on each program show. Spontaneous shows
    // from the window system run neither.
    if (m_firstShow) {
        m_firstShow = false;
        FirstShow();
    }
    EveryShow();
}

void TListForm::FirstShow()
{
    const bool offered = DirectoryRules::OffersInvisible(m_dm.AccountLevel);
    chkInvisible->setVisible(offered);
    chkInvisible->setEnabled(offered);
    // The box is visible, enabled and checked together, and only when the account level offers it.
    chkInvisible->setChecked(offered);
    CategoryTree->setCurrentItem(CategoryTree->topLevelItem(0));
    // This lists rooms only if the first top-level node is Favorites, because other top-level
    // nodes never list rooms.
    CategoryTreeClick();
}

void TListForm::EveryShow()
{
    // Any level other than "0" hides the banner and returns to the height without it. Level "0"
    // asks for a banner and grows the window.
    if (m_dm.AccountLevel != u"0") {
        BannerPane->hide();
        resize(width(), m_heightWithoutBanner);
        return;
    }
    m_dm.SendRequest(u"GetBanner", {QStringLiteral("0"), QStringLiteral("Category List Window"),
                                    QStringLiteral("Category List")});
    BannerPane->show();
    resize(width(), m_heightWithoutBanner + kBannerGrowth);
}

void TListForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape closes an open lock word panel before it closes the window.
        if (LockedPanel->isVisible())
            LockedCloseClick();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

const au_SubCategory *TListForm::SubCategoryOf(const QTreeWidgetItem *node)
{
    // Nodes that are not CategoryItem give null. The returned pointer lives inside the node and is
    // lost when the node is deleted.
    const auto *item = dynamic_cast<const CategoryItem *>(node);
    return item && item->subCategory ? &*item->subCategory : nullptr;
}

QTreeWidgetItem *TListForm::FindNode(const QString &text) const
{
    // Walks the whole tree depth first, so children are searched as well as top-level nodes.
    for (QTreeWidgetItemIterator it(CategoryTree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

void TListForm::AddCategory(int id, const QString &name)
{
    // A name is recorded once, so a repeated name keeps the id it first came with.
    if (ta_Category.IndexOf(u"PName", name) < 0) {
        ta_Category.Append();
        ta_Category.SetInteger(u"PID", id);
        ta_Category.SetText(u"PName", name);
    }
    QTreeWidgetItem *node = FindNode(name);
    // Deleting the item also removes it from the tree, so DirectoryRules can hide a whole category
    // by account level.
    if (node && DirectoryRules::RemovesCategory(node->text(0), m_dm.AccountLevel))
        delete node;
}

void TListForm::CategoryTreeExpanding(QTreeWidgetItem *node)
{
    // Only top-level category nodes ask for sub-categories.
    if (!node || node->parent())
        return;
    // A category the server has not described yet has no id to ask with.
    if (!ta_Category.Locate(u"PName", node->text(0)))
        return;
    // Locate above made the category current, so Text reads its PID. For example, a category that
    // arrived with id 7 sends "7".
    m_dm.SendRequest(u"GetSubCategories", {m_dm.OwnName, ta_Category.Text(u"PID")});
}

bool TListForm::AddSubCategory(int categoryId, int id, const QString &name, int roomCount)
{
    if (GroupsTable.IndexOf(u"Name", name) < 0) {
        GroupsTable.Append();
        GroupsTable.SetInteger(u"PID", categoryId);
        GroupsTable.SetInteger(u"ID", id);
        GroupsTable.SetText(u"Name", name);
        GroupsTable.SetText(u"Groups", QString::number(roomCount));
    }
    // The category is found by its id as text. Its name then leads to the tree node.
    const int category = ta_Category.IndexOf(u"PID", QString::number(categoryId));
    if (category < 0)
        return false;
    QTreeWidgetItem *categoryNode = FindNode(ta_Category.TextAt(category, u"PName"));
    if (!categoryNode)
        return false;
    QStringList children;
    for (int i = 0; i < categoryNode->childCount(); ++i)
        children << categoryNode->child(i)->text(0);
    const int child = DirectoryRules::SubCategoryChild(children, name);
    // A name that matches no fixed child is ignored, but the call still succeeds.
    if (child < 0)
        return true;
    // Every child comes from BuildTree as a CategoryItem.
    auto *target = static_cast<CategoryItem *>(categoryNode->child(child));
    if (!DirectoryRules::KeepsSubCategory(name, m_dm.AccountLevel)) {
        delete target;
        return true;
    }
    target->subCategory = au_SubCategory{categoryId, id, roomCount, name};
    // Once the data is attached, the node can list rooms, and its caption takes the room count.
    target->setText(0, DirectoryRules::SubCategoryCaption(name, roomCount));
    return true;
}

bool TListForm::FavoritesSelected() const
{
    const QTreeWidgetItem *node = CategoryTree->currentItem();
    return node && !node->parent() && node->text(0) == DirectoryRules::FavoritesText();
}

bool TListForm::SelectedNodeListsRooms() const
{
    const QTreeWidgetItem *node = CategoryTree->currentItem();
    return node && (node->parent() || FavoritesSelected());
}

void TListForm::CategoryTreeClick()
{
    if (!SelectedNodeListsRooms())
        return;
    // The old rows and any open lock word panel go before the new request. A sub-category with no
    // data sends nothing and leaves the list empty.
    RoomList->clear();
    LockedPanel->hide();
    if (FavoritesSelected()) {
        // Favorites is asked for with sub-category id "0".
        m_dm.SendRequest(u"GetSubCategoriesRooms", {m_dm.OwnName, QStringLiteral("0")});
        return;
    }
    if (const au_SubCategory *data = SubCategoryOf(CategoryTree->currentItem()))
        m_dm.SendRequest(u"GetSubCategoriesRooms", {m_dm.OwnName, QString::number(data->id)});
}

bool TListForm::AddRoomRow(const DirectoryRoom &room)
{
    if (!SelectedNodeListsRooms())
        return CategoryTree->currentItem() == nullptr;
    const QString users = room.users.isEmpty() ? QStringLiteral("0") : room.users;
    // A room already stored by name only gets its user count updated, and its other fields keep
    // their first-seen values.
    if (RoomsTable.Locate(u"Name", room.name)) {
        RoomsTable.SetText(u"Users", users);
    } else {
        RoomsTable.Append();
        RoomsTable.SetText(u"id", room.id);
        RoomsTable.SetText(u"N", room.number);
        RoomsTable.SetText(u"Name", room.name);
        RoomsTable.SetText(u"Users", users);
        RoomsTable.SetText(u"Min", room.min);
        RoomsTable.SetText(u"Max", room.max);
        RoomsTable.SetText(u"Status", room.status);
        RoomsTable.SetText(u"Lock", room.lock);
        RoomsTable.SetText(u"RoomURL", room.url);
        RoomsTable.SetText(u"Banned", room.banned);
        RoomsTable.SetText(u"Comment", room.comment);
        RoomsTable.SetText(u"roomcolor", room.colour);
        RoomsTable.SetText(u"rate", room.rating);
    }
    // The room stays stored even when the rules keep it off the list.
    if (!DirectoryRules::ListsRoom(room.name, m_dm.AccountLevel))
        return true;
    auto *row = new QTreeWidgetItem(QStringList{room.name, users, room.number});
    row->setTextAlignment(RoomColumnUsers, Qt::AlignCenter);
    row->setIcon(RoomColumnName, m_res.Icon(RatingPicture(DirectoryRules::RatingImage(room.rating))));
    // The colour is the stored room's: a room seen before keeps the colour it came with.
    if (const auto colour = DirectoryRules::RoomColour(RoomsTable.Text(u"roomcolor")))
        for (int column = 0; column < RoomList->columnCount(); ++column)
            row->setForeground(column, *colour);
    RoomList->addTopLevelItem(row);
    return true;
}

void TListForm::UpdateRoomCount(const QString &room, const QString &count)
{
    const int stored = RoomsTable.IndexOf(u"Name", room);
    if (stored >= 0) {
        // IndexOf's 0-based row becomes the 1-based record number that SetRecNo takes, so row 2
        // becomes record 3.
        RoomsTable.SetRecNo(stored + 1);
        RoomsTable.SetText(u"Users", count);
    }
    // Only the first listed row with that name changes. A room that is not listed gets only its
    // stored count.
    for (int i = 0; i < RoomList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RoomList->topLevelItem(i);
        if (row->text(RoomColumnName) == room) {
            row->setText(RoomColumnUsers, count);
            return;
        }
    }
}

bool TListForm::ListsAsFavourite(const QString &room) const
{
    const int row = RoomsTable.IndexOf(u"Name", room);
    return row >= 0 && RoomsTable.TextAt(row, u"id") == u"0";
}

void TListForm::RoomListDblClick()
{
    const QTreeWidgetItem *row = RoomList->currentItem();
    if (!row)
        return;
    // The name of the room the user is in is read only when a room window is open.
    const QString openRoom = CurrentRoomWindow(m_dm) ? m_dm.ChatFormTable.Text(u"Name") : QString();
    const bool favourites = FavoritesSelected();
    const au_SubCategory *data = SubCategoryOf(CategoryTree->currentItem());
    if (!favourites && !data)
        return;
    const QString room = row->text(RoomColumnName);
    // Double-clicking the room the user is already in does nothing.
    if (!openRoom.isEmpty() && room == openRoom)
        return;
    const int stored = RoomsTable.IndexOf(u"N", row->text(RoomColumnNumber));
    if (stored < 0)
        return;
    if (DirectoryRules::AsksPassword(RoomsTable.TextAt(stored, u"Lock"), m_dm.AccountLevel)) {
        const QSize area = RoomList->size();
        // Centres the panel in the list. For example, a 400×300 list and a 200×100 panel place it
        // at (100, 100).
        LockedPanel->move((area.width() - LockedPanel->width()) / 2, (area.height() - LockedPanel->height()) / 2);
        LockedPanel->edPassword->clear();
        LockedPanel->show();
        LockedPanel->raise();
        LockedPanel->edPassword->setFocus();
        return;
    }
    // The join request is built before the user is asked to leave the current room. Favorites
    // passes sub-category id 0.
    const DirectoryRules::JoinRequest join =
        DirectoryRules::ListJoin(m_dm.OwnName, favourites, data ? data->id : 0, room, chkInvisible->isChecked(),
                                 m_dm.AccountLevel);
    if (!LeaveCurrentRoomForAnother(m_dm, m_dialogs, this))
        return;
    m_dm.SendRequest(join.command, join.fields);
}

void TListForm::LockedOkClick()
{
    const QString password = LockedPanel->edPassword->text();
    // A blank or whitespace-only lock word gives a warning and keeps the panel open.
    if (password.trimmed().isEmpty()) {
        m_dialogs.ShowTitled(Dialogs::Kind::Warning, QStringLiteral("Unable to join!"),
                             QStringLiteral("There are a few fields missing please make sure you have filled in "
                                            "all required areas\nPlease try again!"),
                             this);
        return;
    }
    const QTreeWidgetItem *row = RoomList->currentItem();
    if (row)
        m_dm.SendRequest(u"JoinRoom", {m_dm.OwnName, row->text(RoomColumnName), row->text(RoomColumnNumber),
                                       password,
                                       chkInvisible->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
    LockedPanel->hide();
}

void TListForm::LockedCloseClick()
{
    LockedPanel->hide();
}

void TListForm::StartBannerTimer(int seconds)
{
    // Zero or negative values start nothing. For example, 30 seconds becomes 30000 ms.
    if (seconds > 0)
        BannerTimer->start(seconds * 1000);
}

void TListForm::BannerTimerTimer()
{
    // Stopping the timer makes each StartBannerTimer give at most one request. Nothing is asked
    // while the main client is not active.
    BannerTimer->stop();
    if (m_dm.MainClient->Active())
        m_dm.SendRequest(u"GetBanner", {QString(), QStringLiteral("Category List Window"),
                                        QStringLiteral("Category List")});
}
