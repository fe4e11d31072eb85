/*
 * Runs the favourite-rooms window against a real server started once for the whole class: each
 * test makes fresh accounts, writes favorite.dat before a client starts, logs in through
 * FavouritesMember, and drives the window and the room's favourite actions with simulated clicks.
 * The checks compare both the list's entries and the exact bytes of the file, so they show what
 * reading, joining, removing and adding do to the shared file. A final data-driven test checks how
 * a "category(room)" text is split.
 */
#include "FavouritesMember.h"
#include "LocalFiles.h"
#include "ServerProcess.h"
#include "TfrmFavorites.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

const QString Password = QStringLiteral("secret-pw");
const QString Category = QStringLiteral("Test Rooms");

QByteArray Line(const QString &owner, const QString &room)
{
    // A single 0xE6 byte separates the owner from the room text, and each line ends in CRLF.
    return owner.toUtf8() + '\xe6' + room.toUtf8() + "\r\n";
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// The favourite-rooms window of the whole client, offscreen, against the real parlomexd:
// Data/favorite.dat shared by accounts, joining and removing from the list, and the room
// window's two favourite buttons.
class TestFavourites : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    int m_round = 0;

    QString NewAccount(const QString &base)
    {
        // The counter gives each call a fresh suffix, so no test reuses an account made by
        // another; an empty name comes back if nothing was imported.
        return m_server->ImportAccounts({base}, QString::number(++m_round), Password).value(0);
    }

    // A member whose Data/favorite.dat holds these bytes before the client starts.
    std::unique_ptr<FavouritesMember> Member(const QString &name, const QByteArray &favourites)
    {
        // The callback runs with the client's folder before login, so the client sees these bytes
        // from its first read.
        auto member = std::make_unique<FavouritesMember>(m_server->TextPort(), [&](const QString &folder) {
            QFile file(folder + "Data/favorite.dat");
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(favourites);
        });
        // A failed login gives null, which the callers check with QVERIFY.
        if (!member->LogIn(name, Password))
            return nullptr;
        return member;
    }

    static TfrmFavorites *OpenFromTheMenu(FavouritesMember &member)
    {
        QAction *entry = member.client.window->MenuAction(QStringLiteral("Manage My Favorite Rooms"));
        // A missing or disabled menu entry, or a window that did not appear, gives null.
        if (!entry || !entry->isEnabled())
            return nullptr;
        entry->trigger();
        TfrmFavorites *window = member.extras->Favorites();
        return window && window->isVisible() ? window : nullptr;
    }

    static QString FileOf(FavouritesMember &member)
    {
        return member.Dm().ProgramFolder() + "Data/favorite.dat";
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // The category, subcategory and both rooms must exist before the server starts; its log is
        // printed if the start fails.
        QCOMPARE(m_server->Admin({"category", "add", Category}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", Category, "Favourite Tests"}).ExitCode, 0);
        for (const QString &room : {"Open Den", "Other Den"})
            QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Favourite Tests"}).ExitCode, 0);
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void eachAccountSeesItsOwnLines_data()
    {
        QTest::addColumn<int>("account"); // 0: ann, 1: bob
        QTest::addColumn<QStringList>("rooms");
        QTest::newRow("ann: two lines") << 0 << QStringList{"General(Lobby)", "Music(Jazz)"};
        QTest::newRow("bob: one line") << 1 << QStringList{"Sports(Football)"};
    }

    void eachAccountSeesItsOwnLines()
    {
        QFETCH(int, account);
        QFETCH(QStringList, rooms);
        const QString ann = NewAccount("ann"), bob = NewAccount("bob");
        // Ann's second line has blanks around the room, and the list must show it trimmed; bob's
        // line lies between ann's, and only the account's own lines appear.
        const QByteArray file = "1\r\n" + Line(ann, "General(Lobby)") + Line(bob, "Sports(Football)") +
                                Line(ann, " Music(Jazz) ");
        auto member = Member(account == 0 ? ann : bob, file);
        QVERIFY(member);
        TfrmFavorites *window = OpenFromTheMenu(*member);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("My Favorite Rooms"));
        QCOMPARE(Entries(window->ListBox1), rooms);
        // Opening the window must leave the file's bytes exactly as they were written.
        QCOMPARE(ReadAll(FileOf(*member)), file); // reading changes nothing
    }

    void joinSelectedRoomOpensItsWindow()
    {
        const QString ann = NewAccount("ann");
        // The second line has blanks around the brackets and the room, yet joining it must still
        // reach "Open Den".
        auto member = Member(ann, "0\r\n" + Line(ann, Category + "(Other Den)") +
                                      Line(ann, Category + " ( Open Den )"));
        QVERIFY(member);
        TfrmFavorites *window = OpenFromTheMenu(*member);
        QVERIFY(window);
        // Nothing chosen: nothing happens.
        QTest::mouseClick(window->JoinBut, Qt::LeftButton);
        QVERIFY(window->isVisible());

        window->ListBox1->setCurrentRow(1);
        QTest::mouseClick(window->JoinBut, Qt::LeftButton);
        QVERIFY(member->WaitForRoom("Open Den"));
        // A successful join closes the favourites window, and only the chosen room is opened.
        QTRY_VERIFY(member->extras->Favorites() == nullptr);
        QVERIFY(!member->rooms->WindowOfRoom("Other Den"));
    }

    void removingARoomListedTwiceRemovesTheLaterLine()
    {
        const QString ann = NewAccount("ann"), bob = NewAccount("bob");
        const QByteArray before = "1\r\n" + Line(ann, "General(Lobby)") + Line(bob, "General(Lobby)") +
                                  Line(ann, "Music(Jazz)") + Line(ann, "General(Lobby)") +
                                  Line(bob, "Music(Jazz)");
        auto member = Member(ann, before);
        QVERIFY(member);
        TfrmFavorites *window = OpenFromTheMenu(*member);
        QVERIFY(window);
        // Only ann's three lines appear, in file order, with the duplicate kept.
        QCOMPARE(Entries(window->ListBox1), (QStringList{"General(Lobby)", "Music(Jazz)", "General(Lobby)"}));

        QTest::mouseClick(window->RemoveBut, Qt::LeftButton);
        QCOMPARE(member->client.dialogs.Texts(),
                 QStringList{"Please Select a room to remove from Favorites List"});
        // Removing with nothing selected shows the prompt and leaves the file's bytes unchanged.
        QCOMPARE(ReadAll(FileOf(*member)), before);

        window->ListBox1->setCurrentRow(0);
        QTest::mouseClick(window->RemoveBut, Qt::LeftButton);
        // The list drops the first entry, the selected row.
        QCOMPARE(Entries(window->ListBox1), (QStringList{"Music(Jazz)", "General(Lobby)"}));
        // In the file, the later of ann's two "General(Lobby)" lines is dropped, while her earlier
        // one and both of bob's lines stay.
        QCOMPARE(ReadAll(FileOf(*member)), "1\r\n" + Line(ann, "General(Lobby)") +
                                               Line(bob, "General(Lobby)") + Line(ann, "Music(Jazz)") +
                                               Line(bob, "Music(Jazz)"));
    }

    void roomWindowAddsAndManagesFavourites()
    {
        const QString ann = NewAccount("ann"), bob = NewAccount("bob");
        // The file already holds bob's line for the same room, which must not count as ann's.
        auto member = Member(ann, "0\r\n" + Line(bob, Category + "(Open Den)"));
        QVERIFY(member);
        TChatForm *room = member->Join(Category, "Open Den");
        QVERIFY(room);
        room->AddFavoriteAction->trigger();
        room->AddFavoriteAction->trigger(); // a line is never written twice
        QCOMPARE(member->client.dialogs.Texts(),
                 (QStringList{"Room had been added successfully", "Room had been added successfully"}));
        // The second add still reports success but writes no second line; ann's single line is
        // appended after bob's.
        QCOMPARE(ReadAll(FileOf(*member)),
                 "0\r\n" + Line(bob, Category + "(Open Den)") + Line(ann, Category + "(Open Den)"));

        QVERIFY(room->ManageFavoritesAction->isEnabled());
        room->ManageFavoritesAction->trigger();
        TfrmFavorites *window = member->extras->Favorites();
        QVERIFY(window && window->isVisible());
        // The window opened from the room lists only ann's own line.
        QCOMPARE(Entries(window->ListBox1), QStringList{Category + "(Open Den)"});
    }

    void splittingARoomText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("room");
        QTest::newRow("plain") << "General(Lobby)"
                               << "General"
                               << "Lobby";
        QTest::newRow("blanks") << " Test Rooms ( Open Den ) "
                                << "Test Rooms"
                                << "Open Den";
        QTest::newRow("brackets in the room") << "Music(Jazz (late))"
                                              << "Music"
                                              << "Jazz (late";
        QTest::newRow("no closing bracket") << "Music(Jazz"
                                            << "Music"
                                            << "Jazz";
        QTest::newRow("no bracket") << "Music"
                                    << "Music"
                                    << "";
    }

    void splittingARoomText()
    {
        QFETCH(QString, text);
        QFETCH(QString, category);
        QFETCH(QString, room);
        const FavoriteRoomText split = SplitFavoriteRoomText(text);
        QCOMPARE(split.category, category);
        QCOMPARE(split.room, room);
    }
};

QTEST_MAIN(TestFavourites)
#include "tst_favourites.moc"
