#pragma once

#include "LocalTable.h"

#include <QPixmap>
#include <QWidget>

class Dialogs;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Shell;
class TDM;

// "Favorites": the user's web bookmarks in folders, each with a picture of the page.
// Folders are kept in Favorites/tree.dat (one line per folder in tree order, a tab per
// level of depth), bookmarks in Favorites/base.dat (the local table file: Name 100,
// URL 250, Descr 250, Img 250, ID 100; ID is the folder's text), pictures as
// Favorites/Images/<n>.jpg. Ctrl+F12 opens it in capture mode: the page the user was
// looking at becomes a new bookmark's picture and, when the clipboard holds its
// address, its address. Freed when closed, after writing both files.
class TFavoritesForm : public QWidget
{
    Q_OBJECT

public:
    TFavoritesForm(TDM &dm, Dialogs &dialogs, Shell &shell, QWidget *parent = nullptr);

    // The bookmark table's fields, and a fresh table.
    static LocalTable MakeBookmarkTable();
    // The tree file's lines for a tree, and a tree from them (a fresh one when empty).
    static QStringList TreeLines(const QTreeWidget &tree);
    static void LoadTreeLines(QTreeWidget &tree, const QStringList &lines);
    // Address and title from what a browser puts on the clipboard: Firefox's
    // "text/x-moz-url" (address, line break, title), else an http(s) address as text.
    static QPair<QString, QString> AddressAndTitle(const QMimeData *data);

    // Capture mode: a picture of the active window, the clipboard's address, "ADD".
    void Capture();
    // Capture mode with a given picture and clipboard content (what Capture takes from
    // the desktop).
    void CaptureFrom(const QPixmap &picture, const QMimeData *clipboard);
    bool CaptureMode() const { return m_capture; }

    const LocalTable &Bookmarks() const { return m_table; }
    // The bookmarks shown: the table's rows whose ID is the selected folder's text.
    QList<int> ShownRows() const { return m_shown; }
    QString SelectedFolder() const;

    // Handlers.
    void AddClick();
    void EditClick();
    void DeleteClick();
    void GoClick(); // MBut3: "GO", or "ADD" in capture mode
    void FolderAddClick();
    void FolderRenameClick();
    void FolderDeleteClick();
    void SelectBookmark(int shownIndex);

    QTreeWidget *FTree;
    QPushButton *FolderAddBut;
    QPushButton *FolderDeleteBut;
    QMenu *TreeMenu; // "Add", "Rename", "Delete"
    QTableWidget *FGrid;
    QPushButton *GridDeleteBut;
    QPushButton *GridEditBut;
    QPushButton *GridAddBut;
    QLabel *FolderLabel;   // the selected folder's text, above the fields
    QLabel *Image2;        // 208 x 158
    QLineEdit *Edit1;      // Name
    QLineEdit *Edit2;      // URL
    QPlainTextEdit *Memo1; // Description
    QPushButton *MBut3;    // "GO" / "ADD"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString FolderPath(const QString &name) const;
    void FirstShow();
    void Refilter();
    void ShowCurrentBookmark();
    void SetPicture(const QPixmap &picture);
    void SetCaptureMode(bool on);
    void SaveTable() const;
    void SaveTree() const;
    QString FreeImageName() const;
    void FolderEdited(QTreeWidgetItem *item);

    TDM &m_dm;
    Dialogs &m_dialogs;
    Shell &m_shell;
    LocalTable m_table;
    QList<int> m_shown;
    int m_current = -1; // table row of the current bookmark
    QPixmap m_picture;  // what Image2 shows, saved with a new bookmark
    bool m_capture = false;
    bool m_firstShowPending = true;
    QTreeWidgetItem *m_editedFolder = nullptr; // the folder whose name is being edited
    QString m_editedFolderName;                // and the name it had then
};
