/*
 * Keeps the user's web bookmarks in a folder tree, with a picture for each bookmark, and lets them
 * be browsed, added, edited, deleted and opened. The tree widget holds the folders. A local table
 * holds every bookmark, tied to a folder only by its ID field equalling the folder's text.
 * Refilter lists the selected folder's rows in the grid; m_shown maps grid rows to table rows, and
 * m_current names the table row shown in the fields. Both files are read on the first show the
 * program makes, and the table is also written after adds and renames. Capture mode fills the
 * fields from a picture and the clipboard and turns GO into ADD until a bookmark is added.
 */
#include "TFavoritesForm.h"

#include "ActiveWindowPicture.h"
#include "BookmarkFiles.h"
#include "Dialogs.h"
#include "FileHelpers.h"
#include "Shell.h"
#include "TDM.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Size of the picture label; pictures are scaled to fit inside it and keep their aspect ratio.
constexpr int kPictureWidth = 208;
constexpr int kPictureHeight = 158;
// Text of the folder made when the tree file gives none, and SelectedFolder's answer when the tree
// is empty.
const QString kRootText = QStringLiteral("Favorites");
// Relative to the program folder; each bookmark's picture is stored here under a plain file name.
const QString kImagesFolder = QStringLiteral("Favorites/Images/");

// Writes one line per folder in depth-first order: the item's text after one tab per level, so a
// folder two levels below a top-level one gets two tabs.
void AppendTreeLines(const QTreeWidgetItem *item, int depth, QStringList &lines)
{
    lines << QString(depth, u'\t') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        AppendTreeLines(item->child(i), depth + 1, lines);
}

// Every folder is editable so that Add and Rename can open the editor on it, while the tree's own
// edit triggers stay off.
QTreeWidgetItem *NewFolder(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // A closed folder, and an open one while selected.
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    icon.addPixmap(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    item->setIcon(0, icon);
    return item;
}

} // namespace

LocalTable TFavoritesForm::MakeBookmarkTable()
{
    return ::MakeBookmarkTable();
}

// Top-level items start at depth 0, giving exactly the lines LoadTreeLines reads back.
QStringList TFavoritesForm::TreeLines(const QTreeWidget &tree)
{
    QStringList lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        AppendTreeLines(tree.topLevelItem(i), 0, lines);
    return lines;
}

void TFavoritesForm::LoadTreeLines(QTreeWidget &tree, const QStringList &lines)
{
    tree.clear();
    QList<QTreeWidgetItem *> parents; // the last folder seen at each depth
    for (const BookmarkFolderLine &line : ParseBookmarkFolderLines(lines)) {
        QTreeWidgetItem *item = NewFolder(line.text);
        if (line.depth == 0)
            tree.addTopLevelItem(item);
        else
            parents.at(line.depth - 1)->addChild(item);
        // Cutting the list to the line's depth before appending keeps parents[d] as the latest
        // folder at depth d. Depths 0, 1, 2, 1 give [A], then [A,B], then [A,B,C], and then the
        // fourth folder goes under A, leaving [A,D]. Each line relies on being at most one level
        // deeper than the line before it.
        parents.resize(line.depth);
        parents << item;
    }
    // An empty or missing file still yields the root folder, so topLevelItem(0) exists after every
    // load.
    if (tree.topLevelItemCount() == 0)
        tree.addTopLevelItem(NewFolder(kRootText));
}

// Returns an empty pair for null or unusable data; the title is empty when the address came from
// plain text.
QPair<QString, QString> TFavoritesForm::AddressAndTitle(const QMimeData *data)
{
    if (!data)
        return {};
    const auto isWebAddress = [](const QString &text) {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
               !url.host().isEmpty();
    };
    const QByteArray moz = data->data(QStringLiteral("text/x-moz-url"));
    if (!moz.isEmpty()) {
        // The Mozilla format is UTF-16 text, so the byte count is halved to get characters; an odd
        // trailing byte is dropped.
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(moz.constData()), moz.size() / 2);
        // First line is the address and the second the title; if the first line fails the check,
        // the plain-text form is tried instead.
        const QString address = text.section(u'\n', 0, 0).trimmed();
        if (isWebAddress(address))
            return {address, text.section(u'\n', 1, 1).trimmed()};
    }
    const QString text = data->text().trimmed();
    if (isWebAddress(text))
        return {text, QString()};
    return {};
}

// Builds three columns: folders, the names of the folder's bookmarks, and the fields of the
// current bookmark. No file is read until the first show.
TFavoritesForm::TFavoritesForm(TDM &dm, Dialogs &dialogs, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_dialogs(dialogs), m_shell(shell), m_table(MakeBookmarkTable())
{
    setObjectName(QStringLiteral("FavoritesForm"));
    // The window is freed once closed, after closeEvent has written the files.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Favorites"));

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("FTree"));
    FTree->setHeaderHidden(true);
    // Sorting on the single column keeps sibling folders alphabetical, including ones added or
    // renamed later.
    FTree->setSortingEnabled(true);
    FTree->sortByColumn(0, Qt::AscendingOrder);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers); // names change through Add and Rename
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FolderAddBut = new QPushButton(QStringLiteral("Add"), this);
    FolderAddBut->setObjectName(QStringLiteral("FolderAddBut"));
    FolderDeleteBut = new QPushButton(QStringLiteral("Delete"), this);
    FolderDeleteBut->setObjectName(QStringLiteral("FolderDeleteBut"));
    TreeMenu = new QMenu(this);
    TreeMenu->addAction(QStringLiteral("Add"), this, &TFavoritesForm::FolderAddClick);
    TreeMenu->addAction(QStringLiteral("Rename"), this, &TFavoritesForm::FolderRenameClick);
    TreeMenu->addAction(QStringLiteral("Delete"), this, &TFavoritesForm::FolderDeleteClick);
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { TreeMenu->popup(FTree->viewport()->mapToGlobal(at)); });
    connect(FolderAddBut, &QPushButton::clicked, this, &TFavoritesForm::FolderAddClick);
    connect(FolderDeleteBut, &QPushButton::clicked, this, &TFavoritesForm::FolderDeleteClick);
    // Clicking a folder lists its bookmarks and shows the first; Refilter alone leaves the fields
    // untouched.
    connect(FTree, &QTreeWidget::itemClicked, this, [this] {
        Refilter();
        ShowCurrentBookmark();
    });
    // Every item change reaches FolderEdited, which ignores all but the folder opened for editing.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { FolderEdited(item); });

    FGrid = new QTableWidget(0, 1, this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Name")});
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The first argument is the new current row, an index into m_shown rather than into the table.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row) { SelectBookmark(row); });
    GridDeleteBut = new QPushButton(QStringLiteral("Delete"), this);
    GridDeleteBut->setObjectName(QStringLiteral("GridDeleteBut"));
    GridEditBut = new QPushButton(QStringLiteral("Edit"), this);
    GridEditBut->setObjectName(QStringLiteral("GridEditBut"));
    GridAddBut = new QPushButton(QStringLiteral("Add"), this);
    GridAddBut->setObjectName(QStringLiteral("GridAddBut"));
    connect(GridDeleteBut, &QPushButton::clicked, this, &TFavoritesForm::DeleteClick);
    connect(GridEditBut, &QPushButton::clicked, this, &TFavoritesForm::EditClick);
    connect(GridAddBut, &QPushButton::clicked, this, &TFavoritesForm::AddClick);

    FolderLabel = new QLabel(this);
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    FolderLabel->setTextFormat(Qt::PlainText);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(kPictureWidth, kPictureHeight);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setFrameShape(QFrame::StyledPanel);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Limits match the widths of the table's Name and URL fields.
    Edit1->setMaxLength(100);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(250);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    MBut3 = new QPushButton(QStringLiteral("GO"), this);
    MBut3->setObjectName(QStringLiteral("MBut3"));
    connect(MBut3, &QPushButton::clicked, this, &TFavoritesForm::GoClick);

    auto *treeColumn = new QVBoxLayout;
    treeColumn->addWidget(FTree, 1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(FolderAddBut);
    treeButtons->addWidget(FolderDeleteBut);
    treeColumn->addLayout(treeButtons);
    auto *gridColumn = new QVBoxLayout;
    gridColumn->addWidget(FGrid, 1);
    auto *gridButtons = new QHBoxLayout;
    gridButtons->addWidget(GridDeleteBut);
    gridButtons->addWidget(GridEditBut);
    gridButtons->addWidget(GridAddBut);
    gridColumn->addLayout(gridButtons);
    auto *fields = new QGridLayout;
    fields->addWidget(FolderLabel, 0, 0, 1, 2);
    fields->addWidget(Image2, 1, 0, 1, 2, Qt::AlignHCenter);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 2, 0);
    fields->addWidget(Edit1, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("URL"), this), 3, 0);
    fields->addWidget(Edit2, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Description"), this), 4, 0, Qt::AlignTop);
    fields->addWidget(Memo1, 4, 1);
    fields->addWidget(
        new QLabel(QStringLiteral("For Add favorites open browser window and press Ctrl+F12"), this), 5, 0, 1,
        2);
    fields->addWidget(MBut3, 6, 0, 1, 2);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(treeColumn, 2);
    layout->addLayout(gridColumn, 2);
    layout->addLayout(fields, 3);
    resize(860, 440);
}

QString TFavoritesForm::FolderPath(const QString &name) const
{
    return m_dm.ProgramFolder() + name;
}

void TFavoritesForm::showEvent(QShowEvent *event)
{
    // Spontaneous shows, such as the window system restoring the window, neither load the files
    // nor reset the fields.
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The files are read once, on the first show that the program makes.
    if (m_firstShowPending) {
        m_firstShowPending = false;
        FirstShow();
    }
    // Every such show refreshes the fields from m_current, unless capture mode is keeping captured
    // content.
    ShowCurrentBookmark();
}

void TFavoritesForm::FirstShow()
{
    // The pictures folder is made up front so that a new bookmark's picture can be saved into it.
    QDir().mkpath(FolderPath(kImagesFolder));
    LoadTreeLines(*FTree,
                  ReadTextLines(FolderPath(QStringLiteral("Favorites/tree.dat"))).value_or(QStringList()));
    LoadTableFile(m_table, FolderPath(QStringLiteral("Favorites/base.dat")));
    // Always present, since LoadTreeLines adds a root folder when the file gives none.
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    root->setExpanded(true);
    if (!FTree->currentItem())
        FTree->setCurrentItem(root);
    Refilter();
}

QString TFavoritesForm::SelectedFolder() const
{
    // Falls back to the first top-level folder when nothing is selected, and to the root text when
    // the tree is empty.
    const QTreeWidgetItem *item = FTree->currentItem();
    if (!item)
        item = FTree->topLevelItem(0);
    return item ? item->text(0) : kRootText;
}

void TFavoritesForm::Refilter()
{
    const QString folder = SelectedFolder();
    FolderLabel->setText(folder);
    m_shown.clear();
    // Bookmarks belong to a folder by text alone, so two folders with the same name list the same
    // bookmarks.
    for (int row = 0; row < m_table.RecordCount(); ++row)
        if (m_table.TextAt(row, u"ID") == folder)
            m_shown << row;
    // Signals stay blocked until the method returns, so filling the grid and selecting row 0 never
    // run SelectBookmark. m_current is set by hand instead, and the caller shows it.
    const QSignalBlocker quiet(FGrid);
    FGrid->setRowCount(int(m_shown.size()));
    for (int i = 0; i < m_shown.size(); ++i)
        FGrid->setItem(i, 0, new QTableWidgetItem(m_table.TextAt(m_shown.at(i), u"Name")));
    // An empty folder leaves no current bookmark (-1), which ShowCurrentBookmark turns into empty
    // fields.
    m_current = m_shown.isEmpty() ? -1 : m_shown.first();
    if (!m_shown.isEmpty())
        FGrid->setCurrentCell(0, 0);
}

void TFavoritesForm::SelectBookmark(int shownIndex)
{
    // A row of -1 arrives when the grid loses its current cell; it changes nothing.
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return;
    m_current = m_shown.at(shownIndex);
    ShowCurrentBookmark();
}

void TFavoritesForm::SetPicture(const QPixmap &picture)
{
    // A null picture clears the stored one. Otherwise the picture is scaled into 208 x 158 keeping
    // its shape, so 1024 x 768 becomes 208 x 156.
    m_picture = picture.isNull() ? QPixmap()
                                 : picture.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
    Image2->setPixmap(m_picture);
}

void TFavoritesForm::ShowCurrentBookmark()
{
    // In capture mode the fields hold the capture, which a grid click or a show must not
    // overwrite.
    if (m_capture)
        return;
    // Cleared first so that a bookmark with no picture, or whose file is gone, shows none rather
    // than the previous picture.
    Image2->clear();
    m_picture = QPixmap();
    if (m_current < 0 || m_current >= m_table.RecordCount()) {
        Edit1->clear();
        Edit2->clear();
        Memo1->clear();
        return;
    }
    // Img holds a bare name such as "3.jpg". A value with a directory part, such as "../x.jpg",
    // differs from its QFileInfo file name and is skipped.
    const QString image = m_table.TextAt(m_current, u"Img");
    // Only a plain file name inside the pictures folder is read.
    if (!image.isEmpty() && image == QFileInfo(image).fileName()) {
        const QString path = FolderPath(kImagesFolder + image);
        if (QFile::exists(path))
            SetPicture(QPixmap(path));
    }
    Edit1->setText(m_table.TextAt(m_current, u"Name"));
    Edit2->setText(m_table.TextAt(m_current, u"URL"));
    Memo1->setPlainText(m_table.TextAt(m_current, u"Descr"));
}

void TFavoritesForm::SetCaptureMode(bool on)
{
    // Capture mode is turned off only by AddClick, after its checks have passed.
    m_capture = on;
    MBut3->setText(on ? QStringLiteral("ADD") : QStringLiteral("GO"));
}

void TFavoritesForm::Capture()
{
    // The active window's picture and the clipboard's current content are handed to CaptureFrom.
    CaptureFrom(ActiveWindowPicture(), QApplication::clipboard()->mimeData());
}

void TFavoritesForm::CaptureFrom(const QPixmap &picture, const QMimeData *clipboard)
{
    // Entering capture mode first stops a later show or grid click from replacing what is filled
    // in below.
    SetCaptureMode(true);
    Image2->clear();
    SetPicture(picture);
    const auto [address, title] = AddressAndTitle(clipboard);
    // Without an address on the clipboard, the name and URL fields keep whatever they held.
    if (!address.isEmpty()) {
        Edit2->setText(address);
        Edit1->setText(title);
    }
    // The description starts as the capture day in day/month/year order with a four-digit year.
    Memo1->setPlainText(QStringLiteral("Added: ") +
                        QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

QString TFavoritesForm::FreeImageName() const
{
    // The bookmark count plus one, unless a remaining bookmark (after deletions) has
    // that picture: then the next number nobody uses.
    for (int n = m_table.RecordCount() + 1;; ++n) {
        // For example, with three bookmarks whose pictures are 1.jpg, 2.jpg and 4.jpg, the search
        // starts at 4, finds it taken and returns 5.jpg.
        const QString name = QString::number(n) + QStringLiteral(".jpg");
        if (m_table.IndexOf(u"Img", name) < 0)
            return name;
    }
}

void TFavoritesForm::AddClick()
{
    const QString name = Edit1->text();
    const QString currentName = m_current >= 0 ? m_table.TextAt(m_current, u"Name") : QString();
    // Nothing is added without a name and a URL. Nothing is added either when the name equals the
    // current bookmark's, which stops the displayed bookmark being added a second time.
    if (name == currentName || name.isEmpty() || Edit2->text().isEmpty())
        return;
    const QString image = FreeImageName();
    // Values follow the table's field order: Name, URL, Descr, Img, ID. The picture name is stored
    // even when no picture is saved.
    m_table.AppendRecord({name, Edit2->text(), Memo1->toPlainText(), image, SelectedFolder()});
    SaveTable();
    // The picture is written only after the table, under the name just recorded in Img.
    if (!m_picture.isNull())
        m_picture.save(FolderPath(kImagesFolder + image), "JPEG");
    SetCaptureMode(false);
    Refilter();
    // The new bookmark becomes the current one.
    const int shown = int(m_shown.indexOf(m_table.RecordCount() - 1));
    // setCurrentCell is not blocked here, so choosing the new row runs SelectBookmark, which shows
    // it.
    if (shown >= 0)
        FGrid->setCurrentCell(shown, 0);
}

// Writes the three fields into the current row and renames its grid cell. Folder and picture stay
// as they were, and the table reaches the file at the next SaveTable or on close.
void TFavoritesForm::EditClick()
{
    if (m_current < 0)
        return;
    // SetRecNo counts from 1 while the rows here count from 0, hence the + 1.
    m_table.SetRecNo(m_current + 1);
    m_table.SetText(u"Name", Edit1->text());
    m_table.SetText(u"URL", Edit2->text());
    m_table.SetText(u"Descr", Memo1->toPlainText());
    if (const int shown = int(m_shown.indexOf(m_current)); shown >= 0)
        FGrid->item(shown, 0)->setText(Edit1->text());
}

void TFavoritesForm::DeleteClick()
{
    if (m_current < 0)
        return;
    const QString name = m_table.TextAt(m_current, u"Name");
    if (!m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Delete: ") + name + u'?', this))
        return;
    const QString image = m_table.TextAt(m_current, u"Img");
    // The picture file is removed before the record, while m_current still points at it.
    if (!image.isEmpty() && image == QFileInfo(image).fileName())
        QFile::remove(FolderPath(kImagesFolder + image));
    m_table.SetRecNo(m_current + 1);
    m_table.Delete();
    // Refilter makes the folder's first remaining bookmark current, or none, and
    // ShowCurrentBookmark puts it in the fields. The deletion reaches the file at the next
    // SaveTable.
    Refilter();
    ShowCurrentBookmark();
}

void TFavoritesForm::GoClick()
{
    // In capture mode the button reads ADD, and it adds instead of opening.
    if (m_capture) {
        AddClick();
        return;
    }
    const QString address = Edit2->text().trimmed();
    if (address.isEmpty())
        return;
    // An address typed without its scheme is a web address.
    const QUrl url = QUrl::fromUserInput(address);
    m_shell.OpenUrl(url);
}

void TFavoritesForm::FolderAddClick()
{
    // A new folder goes under the selected one, or else under the first top-level folder; it
    // starts with empty text and the editor opens on it at once.
    QTreeWidgetItem *parent = FTree->currentItem() ? FTree->currentItem() : FTree->topLevelItem(0);
    QTreeWidgetItem *item = NewFolder(QString());
    {
        // Signals are blocked while the item is inserted, so nothing reacts to it before
        // m_editedFolder and its old name are set.
        const QSignalBlocker quiet(FTree);
        parent->addChild(item);
    }
    parent->setExpanded(true);
    item->setExpanded(true);
    FTree->setCurrentItem(item);
    // Refilter now lists the bookmarks whose ID is empty, which is the new folder's text.
    Refilter();
    m_editedFolder = item;
    // An empty old name makes any non-empty name typed count as a change in FolderEdited.
    m_editedFolderName = QString();
    FTree->editItem(item);
}

void TFavoritesForm::FolderRenameClick()
{
    QTreeWidgetItem *item = FTree->currentItem();
    if (!item)
        return;
    m_editedFolder = item;
    m_editedFolderName = item->text(0);
    FTree->editItem(item);
}

void TFavoritesForm::FolderEdited(QTreeWidgetItem *item)
{
    // Only the folder opened by Add or Rename counts, and only once, because m_editedFolder is
    // cleared before anything else.
    if (item != m_editedFolder)
        return;
    m_editedFolder = nullptr;
    const QString now = item->text(0);
    if (now == m_editedFolderName)
        return;
    // Renaming carries the folder's bookmarks along: every row whose ID was the old name gets the
    // new name.
    for (int row = 0; row < m_table.RecordCount(); ++row) {
        if (m_table.TextAt(row, u"ID") == m_editedFolderName) {
            m_table.SetRecNo(row + 1);
            m_table.SetText(u"ID", now);
        }
    }
    // Only the table is written here; the tree file is written after a folder delete or on close.
    SaveTable();
    Refilter();
}

void TFavoritesForm::FolderDeleteClick()
{
    QTreeWidgetItem *item = FTree->currentItem();
    if (!item || !item->parent())
        return; // the root stays
    if (!m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Delete: ") + item->text(0) + u'?', this))
        return;
    // Deleting the item also deletes its subfolders; bookmarks whose ID named them stay in the
    // table. The tree file is rewritten at once.
    delete item;
    SaveTree();
    // Refilter follows whatever item the tree makes current after the deletion; with none,
    // SelectedFolder falls back to the first top-level folder.
    Refilter();
    ShowCurrentBookmark();
}

void TFavoritesForm::SaveTable() const
{
    SaveTableFile(m_table, FolderPath(QStringLiteral("Favorites/base.dat")));
}

void TFavoritesForm::SaveTree() const
{
    WriteTextLines(FolderPath(QStringLiteral("Favorites/tree.dat")), TreeLines(*FTree));
}

void TFavoritesForm::closeEvent(QCloseEvent *event)
{
    // Nothing is written when the first show never ran, so widgets that were never loaded cannot
    // overwrite the files.
    if (!m_firstShowPending) {
        SaveTree();
        SaveTable();
    }
    QWidget::closeEvent(event);
}
