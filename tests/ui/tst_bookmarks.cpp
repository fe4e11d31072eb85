/*
 * Tests the web bookmarks window on a fresh program folder for each test, with scripted answers to
 * its confirmations and a shell that records opened addresses. Each test opens TFavoritesForm on
 * the TDM built in init, drives it through capture, buttons and folder editing, and checks
 * Favorites/base.dat, tree.dat and the Images files byte for byte. Closing writes the files, so
 * the tests close with CloseAndWait and then reopen to check that the data reads back. The static
 * AddressAndTitle, LoadTreeLines and TreeLines are also tested without a window.
 */
#include "FileHelpers.h"
#include "ProgramFolder.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "TDM.h"
#include "TFavoritesForm.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// An unreadable or missing file gives an empty array, so tests can compare sizes and contents
// without checking the open.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Any non-null picture will do for CaptureFrom; at 640x480 it is larger than the preview, so the
// capture test can check that the shown copy was scaled to fit 208x158.
QPixmap PagePicture()
{
    QPixmap picture(640, 480);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 640, 60, Qt::blue);
    return picture;
}

// The caller owns the returned data. The moz URL is stored as the string's raw UTF-16 units,
// mozUrl.size() * 2 bytes, with address and title separated by a newline. An empty argument leaves
// that format out entirely.
QMimeData *Clipboard(const QString &text, const QString &mozUrl = QString())
{
    auto *data = new QMimeData;
    if (!text.isEmpty())
        data->setText(text);
    if (!mozUrl.isEmpty())
        data->setData("text/x-moz-url",
                      QByteArray(reinterpret_cast<const char *>(mozUrl.utf16()), mozUrl.size() * 2));
    return data;
}

// Column 0 of each grid row, top to bottom: the names of the bookmarks in the selected folder.
QStringList Names(const TFavoritesForm &form)
{
    QStringList names;
    for (int i = 0; i < form.FGrid->rowCount(); ++i)
        names << form.FGrid->item(i, 0)->text();
    return names;
}

} // namespace

// The web bookmarks window on a real program folder: capture, the two files written
// byte for byte, folders and their bookmarks, pictures, opening an address.
class TestBookmarks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A subfolder of m_dir, ending in '/', so that Path can append names directly.
    QString m_folder;
    std::unique_ptr<TDM> m_dm;
    ScriptedDialogs m_dialogs;
    RecordingShell m_shell;

    QString Path(const QString &name) const { return m_folder + name; }

    // Nothing here deletes the form; CloseAndWait relies on it going away once closed.
    TFavoritesForm *Open()
    {
        auto *form = new TFavoritesForm(*m_dm, m_dialogs, m_shell);
        form->show();
        return form;
    }

    // Closes the window (writing its files) and waits until it is gone.
    static bool CloseAndWait(TFavoritesForm *form)
    {
        // The pointer turns null when the form is destroyed, which may only happen later in the
        // event loop, hence the wait.
        QPointer<TFavoritesForm> guard(form);
        form->close();
        return QTest::qWaitFor([&] { return guard.isNull(); }, 5000);
    }

    // Types a name into the folder editor that Add or Rename opened, and ends editing.
    static bool TypeFolderName(TFavoritesForm &form, const QString &name)
    {
        // Add and Rename leave the edited item current with a line-edit opened on it; without one
        // there is nothing to type into.
        auto *editor = qobject_cast<QLineEdit *>(form.FTree->indexWidget(form.FTree->currentIndex()));
        if (!editor)
            return false;
        editor->setText(name);
        // What the delegate does when the user presses Enter in the editor.
        QMetaObject::invokeMethod(form.FTree, "commitData", Q_ARG(QWidget *, editor));
        // The commit must come first: closing the editor on its own with NoHint would drop the
        // typed text.
        QMetaObject::invokeMethod(form.FTree, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        // Success means the item took the name, not merely that the editor accepted it.
        return form.FTree->currentItem() && form.FTree->currentItem()->text(0) == name;
    }

    // A bookmark added through capture mode into the selected folder.
    static void AddCaptured(TFavoritesForm &form, const QString &name, const QString &url)
    {
        // Plain text only, so the title comes out empty and the name is typed in afterwards.
        std::unique_ptr<QMimeData> clip(Clipboard(url));
        form.CaptureFrom(PagePicture(), clip.get());
        form.Edit1->setText(name);
        // In capture mode this button reads ADD and stores the bookmark into the selected folder.
        QTest::mouseClick(form.MBut3, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A timestamped subfolder gives each test an empty folder inside the single m_dir that
        // lives as long as the test object.
        m_folder = m_dir.path() + "/" + QString::number(QDateTime::currentMSecsSinceEpoch()) + "/";
        QVERIFY(PrepareProgramFolder(m_folder));
        m_dm = std::make_unique<TDM>(m_folder);
        // Answers and records left over from an earlier test would otherwise leak into this one.
        m_dialogs.shown.clear();
        m_dialogs.answers.clear();
        m_shell.opened.clear();
    }

    void cleanup() { m_dm.reset(); }

    void capturedPageBecomesABookmarkOf1005Bytes()
    {
        TFavoritesForm *form = Open();
        // Opening alone creates the Images folder and a tree holding only the root.
        QVERIFY(QDir(Path("Favorites/Images")).exists());
        QCOMPARE(TFavoritesForm::TreeLines(*form->FTree), QStringList{"Favorites"});

        // The plain text is ignored whenever the moz URL is present.
        std::unique_ptr<QMimeData> clip(Clipboard("ignored", "https://example.org/page\nExample Page"));
        form->CaptureFrom(PagePicture(), clip.get());
        QVERIFY(form->CaptureMode());
        QCOMPARE(form->MBut3->text(), QString("ADD"));
        QCOMPARE(form->Edit2->text(), QString("https://example.org/page"));
        QCOMPARE(form->Edit1->text(), QString("Example Page"));
        QVERIFY(form->Memo1->toPlainText().startsWith("Added: "));
        QVERIFY(!form->Image2->pixmap().isNull());
        QVERIFY(form->Image2->pixmap().width() <= 208 && form->Image2->pixmap().height() <= 158);

        // Adding stores the bookmark and leaves capture mode, so the button turns back into GO.
        QTest::mouseClick(form->MBut3, Qt::LeftButton);
        QVERIFY(!form->CaptureMode());
        QCOMPARE(form->MBut3->text(), QString("GO"));
        // 5 header bytes, five 10-byte descriptors and one 950-byte record.
        const QByteArray base = ReadAll(Path("Favorites/base.dat"));
        // 5 + 5 * 10 + 950 = 1005.
        QCOMPARE(base.size(), 1005);
        QCOMPARE(base.mid(0, 5), QByteArray("\x01\x00\x00\x00\x05", 5));
        QCOMPARE(base.mid(5, 10), QByteArray("\x64\x00Name\0\0\0\0", 10));
        // The record starts at 55 (5 + 5 * 10) with the name field, padded with zero bytes.
        QCOMPARE(base.mid(55, 24), QByteArray("Example Page\0\0\0\0\0\0\0\0\0\0\0\0", 24));
        // Record offsets: 600 holds the picture name, 850 the folder; the first bookmark's picture
        // is numbered 1.
        QCOMPARE(base.mid(55 + 600, 6), QByteArray("1.jpg\0", 6));
        QCOMPARE(base.mid(55 + 850, 10), QByteArray("Favorites\0", 10));
        QVERIFY(!QImage(Path("Favorites/Images/1.jpg")).isNull());

        QVERIFY(CloseAndWait(form));
        // Closing rewrites base.dat at the same size; tree.dat holds one CRLF-terminated line per
        // folder.
        QCOMPARE(ReadAll(Path("Favorites/base.dat")).size(), 1005);
        QCOMPARE(ReadAll(Path("Favorites/tree.dat")), QByteArray("Favorites\r\n"));

        // Opened again, the bookmark and its picture come back, and GO opens it.
        form = Open();
        QCOMPARE(Names(*form), QStringList{"Example Page"});
        QCOMPARE(form->Edit2->text(), QString("https://example.org/page"));
        QVERIFY(!form->Image2->pixmap().isNull());
        // Outside capture mode, GO hands Edit2's address to the shell.
        QTest::mouseClick(form->MBut3, Qt::LeftButton);
        QCOMPARE(m_shell.opened, QList<QUrl>{QUrl("https://example.org/page")});
        QVERIFY(CloseAndWait(form));
    }

    void nameOfExactly100CharactersReadsBackWhole()
    {
        const QString name(100, u'n');
        TFavoritesForm *form = Open();
        AddCaptured(*form, name, "http://example.org/");
        const QByteArray base = ReadAll(Path("Favorites/base.dat"));
        QCOMPARE(base.size(), 1005);
        // A 100-character name fills its field exactly, leaving no terminator, yet it still reads
        // back whole.
        QCOMPARE(base.mid(55, 101), QByteArray(100, 'n') + "h"); // no zero byte: the URL follows at once
        QVERIFY(CloseAndWait(form));
        form = Open();
        QCOMPARE(Names(*form), QStringList{name});
        QVERIFY(CloseAndWait(form));
    }

    // count is the number of records after GridAddBut; only the "both" row should add a second
    // bookmark.
    void addNeedsANewNameAndAnAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("count");
        QTest::newRow("both") << "Second"
                              << "http://b.example/" << 2;
        QTest::newRow("no address") << "Second"
                                    << "" << 1;
        QTest::newRow("no name") << ""
                                 << "http://b.example/" << 1;
        // A name equal to the selected bookmark's is refused just like an empty one.
        QTest::newRow("the current bookmark's name") << "First"
                                                     << "http://b.example/" << 1;
    }

    void addNeedsANewNameAndAnAddress()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(int, count);
        TFavoritesForm *form = Open();
        AddCaptured(*form, "First", "http://a.example/");
        form->Edit1->setText(name);
        form->Edit2->setText(url);
        QTest::mouseClick(form->GridAddBut, Qt::LeftButton);
        QCOMPARE(form->Bookmarks().RecordCount(), count);
        QVERIFY(CloseAndWait(form));
    }

    void foldersKeepTheirBookmarks()
    {
        TFavoritesForm *form = Open();
        AddCaptured(*form, "Root page", "http://root.example/");
        // The new folder goes under the current item, here the root, and is opened for editing.
        form->FolderAddClick();
        QTreeWidgetItem *folder = form->FTree->currentItem();
        QVERIFY(folder && folder->parent() == form->FTree->topLevelItem(0));
        QVERIFY(TypeFolderName(*form, "News"));
        AddCaptured(*form, "Paper", "http://news.example/");
        // Paper went into News, the selected folder, so the grid no longer shows Root page.
        QCOMPARE(Names(*form), QStringList{"Paper"});
        QCOMPARE(form->Bookmarks().TextAt(1, u"ID"), QString("News"));

        // Renaming the folder takes its bookmarks along, on disk at once.
        form->FolderRenameClick();
        QVERIFY(TypeFolderName(*form, "Daily"));
        QCOMPARE(form->Bookmarks().TextAt(1, u"ID"), QString("Daily"));
        // The rename reaches base.dat before the window closes.
        QVERIFY(ReadAll(Path("Favorites/base.dat")).contains(QByteArray("Daily\0", 6)));

        // A sub-folder, then the tree as saved: a tab per level, sorted by text.
        form->FolderAddClick();
        QVERIFY(TypeFolderName(*form, "Archive"));
        form->FTree->setCurrentItem(form->FTree->topLevelItem(0));
        form->FolderAddClick();
        QVERIFY(TypeFolderName(*form, "Blogs"));
        QVERIFY(CloseAndWait(form));
        QCOMPARE(ReadAll(Path("Favorites/tree.dat")),
                 QByteArray("Favorites\r\n\tBlogs\r\n\tDaily\r\n\t\tArchive\r\n"));

        form = Open();
        QCOMPARE(TFavoritesForm::TreeLines(*form->FTree),
                 (QStringList{"Favorites", "\tBlogs", "\tDaily", "\t\tArchive"}));
        QCOMPARE(Names(*form), QStringList{"Root page"});
        // The root cannot go; another folder goes after a Yes, its bookmarks stay.
        form->FTree->setCurrentItem(form->FTree->topLevelItem(0));
        // Deleting the root shows no question and does nothing.
        form->FolderDeleteClick();
        QVERIFY(m_dialogs.shown.isEmpty());
        // Children are sorted, so child 1 is Daily and child 0 is Blogs.
        form->FTree->setCurrentItem(form->FTree->topLevelItem(0)->child(1));
        m_dialogs.answers = {true};
        form->FolderDeleteClick();
        QCOMPARE(m_dialogs.Texts(), QStringList{"Delete: Daily?"});
        // The tree file is rewritten at once, and Archive goes along with Daily.
        QCOMPARE(ReadAll(Path("Favorites/tree.dat")), QByteArray("Favorites\r\n\tBlogs\r\n"));
        // Both records stay, including Paper, whose folder no longer exists.
        QCOMPARE(form->Bookmarks().RecordCount(), 2);
        QVERIFY(CloseAndWait(form));
    }

    void deletingKeepsPictureNumbersApart()
    {
        TFavoritesForm *form = Open();
        AddCaptured(*form, "One", "http://1.example/");
        AddCaptured(*form, "Two", "http://2.example/");
        QVERIFY(QFile::exists(Path("Favorites/Images/2.jpg")));
        form->FGrid->setCurrentCell(0, 0);
        m_dialogs.answers = {true};
        QTest::mouseClick(form->GridDeleteBut, Qt::LeftButton);
        QCOMPARE(m_dialogs.Texts(), QStringList{"Delete: One?"});
        // Deleting a bookmark also deletes its picture file.
        QVERIFY(!QFile::exists(Path("Favorites/Images/1.jpg")));
        QCOMPARE(Names(*form), QStringList{"Two"});

        // Count + 1 would be 2.jpg, which "Two" still uses.
        AddCaptured(*form, "Three", "http://3.example/");
        // Three is record 1, after Two, and takes the next free number.
        QCOMPARE(form->Bookmarks().TextAt(1, u"Img"), QString("3.jpg"));
        QCOMPARE(ReadAll(Path("Favorites/Images/2.jpg")).isEmpty(), false);

        // With every bookmark gone the table file goes too.
        for (int i = 0; i < 2; ++i) {
            // Row 0 each time, since each deletion moves the remaining row up.
            form->FGrid->setCurrentCell(0, 0);
            m_dialogs.answers = {true};
            QTest::mouseClick(form->GridDeleteBut, Qt::LeftButton);
        }
        QCOMPARE(form->Bookmarks().RecordCount(), 0);
        QVERIFY(CloseAndWait(form));
        // With no records left, base.dat is gone once the window has closed.
        QVERIFY(!QFile::exists(Path("Favorites/base.dat")));
    }

    void editTakesTheFieldsWhenClosing()
    {
        TFavoritesForm *form = Open();
        AddCaptured(*form, "Old", "http://old.example/");
        form->Edit1->setText("New");
        form->Memo1->setPlainText("notes");
        // Edit takes the name and notes fields into the selected record; the grid shows the new
        // name at once.
        QTest::mouseClick(form->GridEditBut, Qt::LeftButton);
        QCOMPARE(Names(*form), QStringList{"New"});
        QVERIFY(CloseAndWait(form));
        const QByteArray base = ReadAll(Path("Favorites/base.dat"));
        QCOMPARE(base.mid(55, 4), QByteArray("New\0", 4));
        // Notes sit at record offset 350, zero-terminated like the name.
        QCOMPARE(base.mid(55 + 350, 6), QByteArray("notes\0", 6));
    }

    void clipboardAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mozUrl");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::newRow("browser's address and title") << ""
                                                     << "https://a.example/x\nThe X"
                                                     << "https://a.example/x"
                                                     << "The X";
        // Surrounding spaces are trimmed, and plain text gives no title.
        QTest::newRow("an address as text") << " http://b.example/ "
                                            << ""
                                            << "http://b.example/"
                                            << "";
        QTest::newRow("plain words") << "just some words"
                                     << ""
                                     << ""
                                     << "";
        // Only web schemes count; a file URL gives an empty address.
        QTest::newRow("a local file is no web address") << "file:///etc/passwd"
                                                        << ""
                                                        << ""
                                                        << "";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    void clipboardAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, mozUrl);
        QFETCH(QString, address);
        QFETCH(QString, title);
        std::unique_ptr<QMimeData> data(Clipboard(text, mozUrl));
        // Static, so the clipboard rules are checked without a window.
        const auto [gotAddress, gotTitle] = TFavoritesForm::AddressAndTitle(data.get());
        QCOMPARE(gotAddress, address);
        QCOMPARE(gotTitle, title);
    }

    void treeFileWithDeepLines()
    {
        QTreeWidget tree;
        // A line two levels deeper than its predecessor hangs under it.
        TFavoritesForm::LoadTreeLines(tree, {"Favorites", "\t\t\tDeep", "\tNext"});
        QCOMPARE(TFavoritesForm::TreeLines(tree), (QStringList{"Favorites", "\tDeep", "\tNext"}));
        TFavoritesForm::LoadTreeLines(tree, {});
        // Even an empty list leaves the root folder.
        QCOMPARE(TFavoritesForm::TreeLines(tree), QStringList{"Favorites"});
    }
};

// Builds the application and runs each slot, with init and cleanup around every test function.
QTEST_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
