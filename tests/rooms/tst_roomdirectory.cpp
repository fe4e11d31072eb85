#include "DirectoryLockedPanel.h"
#include "DirectoryRules.h"
#include "FeatureSwitches.h"
#include "LoopbackPeer.h"
#include "MainFormClient.h"
#include "ConversationWindows.h"
#include "RoomDirectoryWindows.h"
#include "RoomWindows.h"
#include "ServerProcess.h"
#include "TComClient.h"
#include "TListForm.h"
#include "TestClient.h"
#include "TfrmJoinTOwner.h"
#include "TfrmOpenMyRoom.h"
#include "WebPane.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// A message as the tests write it: the command and its fields, the trailing empty field
// of the wire's last separator left out.
QString Text(const WireMessage &m)
{
    QStringList fields;
    for (int n = 1; n <= m.FieldCount; ++n)
        fields << m.Field(n);
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return m.Command + u'[' + fields.join(u'|') + u']';
}

QByteArray Body(const QList<QPair<QString, QStringList>> &messages)
{
    QByteArray text;
    for (const auto &[command, fields] : messages)
        text += BuildWireMessage(command, fields);
    return SealRequest(text);
}

// One room of a listing, the fields where the client reads them.
QStringList RoomFields(const QString &id, const QString &number, const QString &name, const QString &users,
                       const QString &lock = QStringLiteral("0"), const QString &rating = QStringLiteral("G"),
                       const QString &colour = QStringLiteral("0"))
{
    QStringList f(16);
    f[0] = id;
    f[1] = number;
    f[2] = name;
    f[4] = QStringLiteral("0");
    f[5] = QStringLiteral("50");
    f[6] = QStringLiteral("1");
    f[7] = lock;
    f[12] = colour;
    f[14] = users;
    f[15] = rating;
    return f;
}

// Stands in for a room window as the directory sees one: a top-level window named by
// its ChatFormTable row, which, when closed, leaves its room (ExitRoom) and removes
// its row before close() returns.
class StandInRoomWindow : public QWidget
{
public:
    StandInRoomWindow(TDM &dm, const QString &room) : m_dm(dm), m_room(room)
    {
        setObjectName(QStringLiteral("room_") + room);
        setAttribute(Qt::WA_DeleteOnClose);
        dm.ChatFormTable.AppendRecord({objectName(), room});
        show();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_dm.SendRequest(u"ExitRoom", {m_dm.OwnName, m_room});
        if (m_dm.ChatFormTable.Locate(u"Name", m_room))
            m_dm.ChatFormTable.Delete();
        QWidget::closeEvent(event);
    }

private:
    TDM &m_dm;
    QString m_room;
};

// The client with the directory's controller, built as the program builds it, against
// a loopback peer that plays the server: the tests write its answers and read the
// client's requests.
struct DirectoryOnPeer
{
    LoopbackPeer peer;
    std::unique_ptr<Client> client;
    std::unique_ptr<RoomDirectoryWindows> windows;
    QByteArray received;
    int taken = 0;

    bool Start(const QString &level)
    {
        client = std::make_unique<Client>(peer.Port());
        windows = std::make_unique<RoomDirectoryWindows>(*client->dm, *client->res, client->dialogs, client->shell,
                                                         *client->window);
        if (!peer.Accept() || !QTest::qWaitFor([&] { return client->dm->MainClient->Active(); }, 5000))
            return false;
        client->dm->OwnName = QStringLiteral("alice");
        client->dm->AccountLevel = level;
        return true;
    }
    ~DirectoryOnPeer()
    {
        windows.reset();
        client.reset();
    }

    TDM &dm() { return *client->dm; }
    ScriptedDialogs &dialogs() { return client->dialogs; }

    void Say(const QList<QPair<QString, QStringList>> &messages) { peer.Send(Body(messages)); }

    // Every request of the client so far, past the handshake.
    QStringList Requests()
    {
        received += peer.Socket()->readAll();
        QStringList requests;
        QByteArray bytes = received;
        while (bytes.size() >= 8 && quint8(bytes.at(0)) == 0xB1) {
            const int length = bytes.mid(1, 7).toInt();
            if (bytes.size() < 8 + length)
                break;
            std::optional<QByteArray> text = OpenFrameBody(bytes.mid(8, length));
            bytes.remove(0, 8 + length);
            WireMessage message;
            while (text && NextWireMessage(*text, message))
                if (!message.Command.startsWith(u"CLIENT_"))
                    requests << Text(message);
        }
        return requests;
    }
    // The requests that arrived since the last call, once the last of them is `last`.
    QStringList Take(const QString &last)
    {
        QStringList all;
        (void)QTest::qWaitFor(
            [&] {
                all = Requests();
                return all.size() > taken && all.last() == last;
            },
            5000);
        const QStringList fresh = all.mid(taken);
        taken = int(all.size());
        return fresh;
    }
    // Forgets what was sent so far.
    void Drain() { TakeAfterRoundTrip(); }
    // Nothing was sent since the last Take: a round trip through the peer proves it,
    // since the client answers the keep-alive at once.
    QStringList TakeAfterRoundTrip()
    {
        Say({{QStringLiteral("p"), {}}});
        return Take(QStringLiteral("p[alice]"));
    }

    TListForm *OpenDirectory()
    {
        client->window->spViewCategory->click();
        return windows->ListForm();
    }

    QTreeWidgetItem *Node(TListForm &form, const QString &text) { return form.FindNode(text); }

    void ClickNode(TListForm &form, QTreeWidgetItem *node)
    {
        form.CategoryTree->setCurrentItem(node);
        form.CategoryTreeClick();
    }

    bool WaitBox(const QString &text)
    {
        return QTest::qWaitFor([&] { return client->dialogs.Texts().contains(text); }, 5000);
    }

    // The rows of the room list: caption and "Pop.".
    static QStringList Rows(const TListForm &form)
    {
        QStringList rows;
        for (int i = 0; i < form.RoomList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = form.RoomList->topLevelItem(i);
            rows << row->text(TListForm::RoomColumnName) + u'/' + row->text(TListForm::RoomColumnUsers);
        }
        return rows;
    }
    bool WaitRows(const TListForm &form, int count)
    {
        return QTest::qWaitFor([&] { return form.RoomList->topLevelItemCount() == count; }, 5000);
    }
};

// The client with the directory's controller, logged in against the real parlomexd.
// The room window is not this controller's: the server's join answers (RJoinRoom) are
// recorded here in its place.
struct DirectoryOnServer
{
    std::unique_ptr<Client> client;
    std::unique_ptr<RoomDirectoryWindows> windows;
    QList<WireMessage> joins;

    bool LogIn(quint16 port, const QString &name)
    {
        client = std::make_unique<Client>(port);
        windows = std::make_unique<RoomDirectoryWindows>(*client->dm, *client->res, client->dialogs, client->shell,
                                                         *client->window);
        client->dm->Commands().Register(QStringLiteral("RJoinRoom"), [this](const WireMessage &m) {
            joins << m;
            return Dispatcher::Flow::Next;
        });
        if (!client->WaitLinkUp())
            return false;
        client->Login(name, QStringLiteral("secret-") + name);
        return client->WaitLoggedIn();
    }
    ~DirectoryOnServer()
    {
        windows.reset();
        client.reset();
    }

    ScriptedDialogs &dialogs() { return client->dialogs; }

    TListForm *OpenDirectory()
    {
        client->window->spViewCategory->click();
        return windows->ListForm();
    }
    // Waits for the room list to show exactly these rooms, in order.
    static bool WaitRooms(const TListForm &form, const QStringList &rooms)
    {
        QStringList names;
        const bool shown = QTest::qWaitFor(
            [&] {
                names.clear();
                for (int i = 0; i < form.RoomList->topLevelItemCount(); ++i)
                    names << form.RoomList->topLevelItem(i)->text(TListForm::RoomColumnName);
                return names == rooms;
            },
            10000);
        if (!shown)
            qWarning() << "the room list shows" << names;
        return shown;
    }
    bool WaitJoin(const QString &room)
    {
        return QTest::qWaitFor([&] { return !joins.isEmpty() && joins.last().Field(1) == room; }, 10000);
    }
    bool WaitBox(const QString &text)
    {
        return QTest::qWaitFor([&] { return client->dialogs.Texts().contains(text); }, 10000);
    }
    // Selects the room's row and double-clicks it, as the user joins from the list.
    static bool DoubleClickRoom(TListForm &form, const QString &room)
    {
        for (int i = 0; i < form.RoomList->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = form.RoomList->topLevelItem(i);
            if (row->text(TListForm::RoomColumnName) != room)
                continue;
            form.RoomList->setCurrentItem(row);
            const QRect place = form.RoomList->visualItemRect(row);
            // A real double-click is a click and then the double-click.
            QTest::mouseClick(form.RoomList->viewport(), Qt::LeftButton, {}, place.center());
            QTest::mouseDClick(form.RoomList->viewport(), Qt::LeftButton, {}, place.center());
            return true;
        }
        return false;
    }
};

// The program's room windows beside the directory, wired as the program wires them,
// for the joins that leave one room for another.
struct DirectoryWithRoomWindows
{
    std::unique_ptr<Client> client;
    std::unique_ptr<RoomDirectoryWindows> directory;
    std::unique_ptr<ConversationWindows> conversations;
    std::unique_ptr<RoomWindows> rooms;

    bool LogIn(quint16 port, const QString &name)
    {
        client = std::make_unique<Client>(port);
        directory = std::make_unique<RoomDirectoryWindows>(*client->dm, *client->res, client->dialogs,
                                                           client->shell, *client->window);
        conversations = std::make_unique<ConversationWindows>(*client->dm, *client->res, client->dialogs,
                                                              client->shell, *client->window,
                                                              [](const QString &) { return false; });
        rooms = std::make_unique<RoomWindows>(
            *client->dm, *client->res, client->dialogs, client->shell, *client->window, *conversations,
            [this](const QString &room) { return directory->ListsAsFavourite(room); });
        if (!client->WaitLinkUp())
            return false;
        client->Login(name, QStringLiteral("secret-") + name);
        return client->WaitLoggedIn();
    }
    ~DirectoryWithRoomWindows()
    {
        rooms.reset();
        conversations.reset();
        directory.reset();
        client.reset();
    }
    // The rooms of the open room windows, in ChatFormTable's order.
    QStringList OpenRooms() const
    {
        QStringList names;
        for (int row = 0; row < client->dm->ChatFormTable.RecordCount(); ++row)
            names << client->dm->ChatFormTable.TextAt(row, u"Name");
        return names;
    }
    bool WaitOpenRooms(const QStringList &names)
    {
        return QTest::qWaitFor([&] { return OpenRooms() == names; }, 10000);
    }
};

// The featured rooms of the seeded directory, as the favourites list them (by room).
const QStringList kFeatured{"Lobby", "Book Club", "Secret Garden", "Jazz Corner", "New York Minute"};

// The categories the server describes, with ids, in the order it sends them.
const QList<QPair<QString, QString>> kCategories{
    {"1", "All Help Rooms"}, {"2", "Africa"}, {"3", "Art & Entertainment"}, {"4", "Music"},
    {"5", "Public private Rooms"}};

QList<QPair<QString, QStringList>> CategoryRows()
{
    QList<QPair<QString, QStringList>> rows;
    for (const auto &[id, name] : kCategories)
        rows.append({QStringLiteral("RGetCategories"), {id, name}});
    return rows;
}

} // namespace

class TestRoomDirectory : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerProcess> m_server;

    quint16 Port() const { return m_server->TextPort(); }

private Q_SLOTS:
    // The real server with the demonstration directory, a staff room where every level
    // can see its sub-category, and a room owned by bob with an admin code.
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        const auto add = [this](const QString &name, const QString &level) {
            return m_server->AddAccount(name, QStringLiteral("secret-") + name, {QStringLiteral("--level"), level});
        };
        QVERIFY(add("alice", "1"));
        QVERIFY(add("bob", "1"));
        QVERIFY(add("carol", "1"));
        QVERIFY(add("two", "2"));
        QVERIFY(add("three", "3"));
        QVERIFY(m_server->AddContact("alice", "bob"));
        QVERIFY(m_server->AddContact("alice", "carol"));
        const auto admin = [this](const QStringList &arguments) {
            const ServerProcess::Result result = m_server->Admin(arguments);
            return result.ExitCode == 0 ? QString() : result.Out + result.Err;
        };
        QCOMPARE(admin({"directory", "seed", QStringLiteral(PARLOMEX_DIRECTORY_SEED)}), QString());
        QCOMPARE(admin({"room", "add", "Staff Corner", "--subcategory", "Books"}), QString());
        QCOMPARE(admin({"room", "add", "Bob's Den", "--subcategory", "Flirting", "--owner", "bob", "--admin-code",
                        "c0de", "--lock", "den"}),
                 QString());
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    // The seeded directory, by account level: the featured rooms first; the public
    // private category only from level 3; the staff sub-category and staff rooms only
    // from level 2.
    void seededDirectoryByLevel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("publicPrivate");
        QTest::addColumn<bool>("staffHelp");
        QTest::addColumn<QStringList>("books");
        QTest::newRow("level 1") << "alice" << false << false << QStringList{"Book Club"};
        QTest::newRow("level 2") << "two" << false << true << QStringList{"Book Club", "Staff Corner"};
        QTest::newRow("level 3") << "three" << true << true << QStringList{"Book Club", "Staff Corner"};
    }
    void seededDirectoryByLevel()
    {
        QFETCH(QString, name);
        QFETCH(bool, publicPrivate);
        QFETCH(bool, staffHelp);
        QFETCH(QStringList, books);
        DirectoryOnServer c;
        QVERIFY(c.LogIn(Port(), name));
        TListForm &form = *c.OpenDirectory();
        QVERIFY(c.WaitRooms(form, kFeatured));
        QVERIFY(QTest::qWaitFor([&] { return form.ta_Category.RecordCount() == DirectoryRules::CategoryTree().size() - 1; }, 10000));
        QCOMPARE(form.FindNode(QStringLiteral("Public private Rooms")) != nullptr, publicPrivate);

        QTreeWidgetItem *help = form.FindNode(QStringLiteral("All Help Rooms"));
        help->setExpanded(true);
        QVERIFY(QTest::qWaitFor([&] { return TListForm::SubCategoryOf(help->child(0)) != nullptr; }, 10000));
        QVERIFY(help->child(0)->text(0).startsWith(u"All Help Rooms ["));
        QCOMPARE(help->childCount(), staffHelp ? 2 : 1);
        if (staffHelp) {
            QVERIFY(QTest::qWaitFor([&] { return TListForm::SubCategoryOf(help->child(1)) != nullptr; }, 10000));
            form.CategoryTree->setCurrentItem(help->child(1));
            form.CategoryTreeClick();
            QVERIFY(c.WaitRooms(form, {"Staff Room"}));
        }

        QTreeWidgetItem *art = form.FindNode(QStringLiteral("Art & Entertainment"));
        art->setExpanded(true);
        QVERIFY(QTest::qWaitFor([&] { return TListForm::SubCategoryOf(art->child(0)) != nullptr; }, 10000));
        QCOMPARE(art->child(0)->text(0), QStringLiteral("Books [2]"));
        form.CategoryTree->setCurrentItem(art->child(0));
        form.CategoryTreeClick();
        QVERIFY(c.WaitRooms(form, books));
        // Back to the favourites: the list is theirs again.
        form.CategoryTree->setCurrentItem(form.CategoryTree->topLevelItem(0));
        form.CategoryTreeClick();
        QVERIFY(c.WaitRooms(form, kFeatured));
    }

    // A locked room asks for its password up to level 2, and the server's refusal of a
    // wrong one is shown; from level 3 it is joined directly.
    void lockedRoomAgainstTheServer()
    {
        {
            DirectoryOnServer c;
            QVERIFY(c.LogIn(Port(), QStringLiteral("two")));
            TListForm &form = *c.OpenDirectory();
            QVERIFY(c.WaitRooms(form, kFeatured));
            QVERIFY(c.DoubleClickRoom(form, QStringLiteral("Secret Garden")));
            QVERIFY(form.LockedPanel->isVisible());
            QTest::keyClicks(form.LockedPanel->edPassword, QStringLiteral("tulips"));
            QTest::mouseClick(form.LockedPanel->btnOk, Qt::LeftButton);
            QVERIFY(!form.LockedPanel->isVisible());
            QVERIFY(c.WaitBox(QStringLiteral("Can't join room! Wrong password!")));
            QVERIFY(c.joins.isEmpty());
            // Over the directory the join came from, not the main window.
            QCOMPARE(c.dialogs().shown.last().over.data(), &form);

            QVERIFY(c.DoubleClickRoom(form, QStringLiteral("Secret Garden")));
            QTest::keyClicks(form.LockedPanel->edPassword, QStringLiteral("sesame"));
            QTest::keyClick(form.LockedPanel->edPassword, Qt::Key_Return);
            QVERIFY(c.WaitJoin(QStringLiteral("Secret Garden")));
            QCOMPARE(c.joins.last().Field(2), QStringLiteral("0")); // no room admin
        }
        DirectoryOnServer c;
        QVERIFY(c.LogIn(Port(), QStringLiteral("three")));
        TListForm &form = *c.OpenDirectory();
        QVERIFY(c.WaitRooms(form, kFeatured));
        QVERIFY(form.chkInvisible->isChecked());
        QVERIFY(c.DoubleClickRoom(form, QStringLiteral("Secret Garden")));
        QVERIFY(!form.LockedPanel->isVisible());
        QVERIFY(c.WaitJoin(QStringLiteral("Secret Garden")));
        QVERIFY(c.dialogs().shown.isEmpty());
    }

    // The admin code: the owner picked from the contacts the server lists, a wrong code
    // refused with the server's text, the right one joining as room admin.
    void adminCodeAgainstTheServer()
    {
        DirectoryOnServer c;
        QVERIFY(c.LogIn(Port(), QStringLiteral("alice")));
        c.client->window->MenuAction(QStringLiteral("Join Room By Admin Code"))->trigger();
        TfrmJoinTOwner &dialog = *c.windows->JoinTOwner();
        QVERIFY(QTest::qWaitFor([&] { return dialog.cbOwner->count() == 2; }, 10000));
        dialog.cbOwner->setCurrentIndex(dialog.cbOwner->findText(QStringLiteral("bob")));
        QVERIFY(dialog.cbOwner->currentIndex() >= 0);

        dialog.edCode->setText(QStringLiteral("guess"));
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QVERIFY(c.WaitBox(QStringLiteral("The admin code is not right for a room of bob.")));
        QVERIFY(c.windows->JoinTOwner());

        dialog.edCode->setText(QStringLiteral("c0de"));
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QVERIFY(c.WaitJoin(QStringLiteral("Bob's Den")));
        QCOMPARE(c.joins.last().Field(2), QStringLiteral("1"));
        QCOMPARE(c.joins.last().Field(3), QStringLiteral("Friends , Love & Romance"));
        QVERIFY(c.windows->JoinTOwner() == nullptr);
    }

    // With a room window open, joining another room from the list asks first: "No"
    // keeps the room, "Yes" leaves it (the server sees the member go) and joins the other.
    void leaveAndJoinWithTheRoomWindow()
    {
        TestClient carol(Port());
        QVERIFY(carol.LogInWithList(QStringLiteral("carol"), QStringLiteral("secret-carol")));
        carol.Send(u"JoinCatRoomF", {"carol", "0", "Lobby", "", "0", ""});
        QVERIFY(carol.Next(u"RJoinRoom"));

        DirectoryWithRoomWindows c;
        QVERIFY(c.LogIn(Port(), QStringLiteral("alice")));
        c.client->window->spViewCategory->click();
        TListForm &form = *c.directory->ListForm();
        QVERIFY(DirectoryOnServer::WaitRooms(form, kFeatured));
        QVERIFY(DirectoryOnServer::DoubleClickRoom(form, QStringLiteral("Lobby")));
        QVERIFY(c.WaitOpenRooms({"Lobby"}));
        QVERIFY(carol.Next(u"ChatOnLine"));

        // The open room again: nothing happens.
        c.client->dialogs.shown.clear();
        QVERIFY(DirectoryOnServer::DoubleClickRoom(form, QStringLiteral("Lobby")));
        QVERIFY(c.client->dialogs.shown.isEmpty());

        c.client->dialogs.answers = {false};
        QVERIFY(DirectoryOnServer::DoubleClickRoom(form, QStringLiteral("Book Club")));
        QCOMPARE(c.client->dialogs.Texts(),
                 QStringList{"Are you sure you want to leave this room and join the new one?"});
        QCOMPARE(c.OpenRooms(), QStringList{"Lobby"});

        c.client->dialogs.answers = {true};
        QVERIFY(DirectoryOnServer::DoubleClickRoom(form, QStringLiteral("Book Club")));
        const std::optional<WireMessage> left = carol.Next(u"ChatOffLine");
        QVERIFY(left);
        QCOMPARE(left->Field(1), QStringLiteral("alice"));
        QVERIFY(c.WaitOpenRooms({"Book Club"}));
    }

    // A contact's room link joins the contact's room; a member's arrival updates the
    // open directory's count.
    void roomLinkAndCountAgainstTheServer()
    {
        DirectoryOnServer c;
        QVERIFY(c.LogIn(Port(), QStringLiteral("alice")));
        TListForm &form = *c.OpenDirectory();
        QVERIFY(c.WaitRooms(form, kFeatured));
        const auto pop = [&](const QString &room) {
            for (int i = 0; i < form.RoomList->topLevelItemCount(); ++i)
                if (form.RoomList->topLevelItem(i)->text(TListForm::RoomColumnName) == room)
                    return form.RoomList->topLevelItem(i)->text(TListForm::RoomColumnUsers);
            return QString();
        };
        const QString before = pop(QStringLiteral("Jazz Corner"));

        TestClient carol(Port());
        QVERIFY(carol.LogInWithList(QStringLiteral("carol"), QStringLiteral("secret-carol")));
        carol.Send(u"JoinCatRoomF", {"carol", "0", "Jazz Corner", "", "0", ""});
        QVERIFY(carol.Next(u"RJoinRoom"));
        QVERIFY(QTest::qWaitFor([&] { return pop(QStringLiteral("Jazz Corner")) == QString::number(before.toInt() + 1); },
                                10000));

        c.client->dm->SendRequest(u"joinLinkRoom", {QStringLiteral("carol")});
        QVERIFY(c.WaitJoin(QStringLiteral("Jazz Corner")));
        QVERIFY(c.dialogs().shown.isEmpty());
    }

    // The main window's entries are switched on by the directory and open its windows.
    void mainWindowEntriesOpenTheWindows()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TMainForm &window = *d.client->window;
        QVERIFY(window.FeatureAvailable(FeatureSwitches::Feature::RoomDirectory));
        QVERIFY(window.FeatureAvailable(FeatureSwitches::Feature::RoomAdminCode));
        QVERIFY(window.spViewCategory->isEnabled());

        TListForm *form = d.OpenDirectory();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Categories"));
        // Created: the categories; first shown: the favourites, as a click on them.
        QCOMPARE(d.Take("GetSubCategoriesRooms[alice|0]"),
                 (QStringList{"GetCategories[alice]", "GetSubCategoriesRooms[alice|0]"}));
        QCOMPARE(form->CategoryTree->currentItem()->text(0), QStringLiteral("Favorites"));
        // A second press brings the same window forward and asks nothing.
        window.spViewCategory->click();
        QCOMPARE(d.windows->ListForm(), form);
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});

        window.MenuAction(QStringLiteral("Join Room By Admin Code"))->trigger();
        QVERIFY(d.windows->JoinTOwner() && d.windows->JoinTOwner()->isVisible());
        window.MenuAction(QStringLiteral("My Room"))->trigger();
        QVERIFY(d.windows->OpenMyRoom() && d.windows->OpenMyRoom()->isVisible());
        QCOMPARE(d.Take("GetRoomOwnerDetail[alice]"),
                 (QStringList{"ViewCList[alice]", "GetRoomOwnerDetail[alice]"}));

        // Closed, the directory is gone with its tables; the next one asks again.
        form->close();
        QVERIFY(QTest::qWaitFor([&] { return d.windows->ListForm() == nullptr; }, 5000));
        d.OpenDirectory();
        QCOMPARE(d.Take("GetSubCategoriesRooms[alice|0]"),
                 (QStringList{"GetCategories[alice]", "GetSubCategoriesRooms[alice|0]"}));
        QVERIFY(d.windows->ListForm()->ta_Category.IsEmpty());
    }

    // The tree as the server describes it, by account level: the public private
    // category below level 3, staff and private sub-categories below level 2, staff
    // rooms below level 2.
    void treeAndListByLevel_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("publicPrivate");
        QTest::addColumn<bool>("staffHelp");
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<bool>("invisibleBox");
        QTest::newRow("level 1") << "1" << false << false << QStringList{"Help Desk/3", "Quiet Corner/0"} << false;
        QTest::newRow("level 2") << "2" << false << true
                                 << QStringList{"Help Desk/3", "Staff Lounge/1", "Quiet Corner/0"} << false;
        QTest::newRow("level 3") << "3" << true << true
                                 << QStringList{"Help Desk/3", "Staff Lounge/1", "Quiet Corner/0"} << true;
    }
    void treeAndListByLevel()
    {
        QFETCH(QString, level);
        QFETCH(bool, publicPrivate);
        QFETCH(bool, staffHelp);
        QFETCH(QStringList, rooms);
        QFETCH(bool, invisibleBox);
        DirectoryOnPeer d;
        QVERIFY(d.Start(level));
        TListForm &form = *d.OpenDirectory();
        QCOMPARE(form.chkInvisible->isVisible(), invisibleBox);
        QCOMPARE(form.chkInvisible->isChecked(), invisibleBox);
        d.Take("GetSubCategoriesRooms[alice|0]");

        d.Say(CategoryRows());
        QVERIFY(QTest::qWaitFor([&] { return form.ta_Category.RecordCount() == kCategories.size(); }, 5000));
        QCOMPARE(form.FindNode(QStringLiteral("Public private Rooms")) != nullptr, publicPrivate);

        QTreeWidgetItem *help = form.FindNode(QStringLiteral("All Help Rooms"));
        help->setExpanded(true);
        QCOMPARE(d.Take("GetSubCategories[alice|1]"), QStringList{"GetSubCategories[alice|1]"});
        d.Say({{"RGetSubCategories", {"1", "11", "All Help Rooms", "3"}},
               {"RGetSubCategories", {"1", "12", "Staff Help", "1"}}});
        QVERIFY(QTest::qWaitFor([&] { return form.GroupsTable.RecordCount() == 2; }, 5000));
        QStringList children;
        for (int i = 0; i < help->childCount(); ++i)
            children << help->child(i)->text(0);
        const QStringList expected = staffHelp ? QStringList{"All Help Rooms [3]", "Staff Help [1]"}
                                               : QStringList{"All Help Rooms [3]"};
        QCOMPARE(children, expected);

        d.ClickNode(form, help->child(0));
        QCOMPARE(d.Take("GetSubCategoriesRooms[alice|11]"), QStringList{"GetSubCategoriesRooms[alice|11]"});
        d.Say({{"RGetSubCategoriesRooms", RoomFields("5", "101", "Help Desk", "3")},
               {"RGetSubCategoriesRooms", RoomFields("5", "102", "Staff Lounge", "1")},
               {"RGetSubCategoriesRooms", RoomFields("5", "103", "Quiet Corner", "")}});
        QVERIFY(QTest::qWaitFor([&] { return form.RoomsTable.RecordCount() == 3; }, 5000));
        QCOMPARE(DirectoryOnPeer::Rows(form), rooms);
        // The hidden column carries the room number.
        QCOMPARE(form.RoomList->topLevelItem(0)->text(TListForm::RoomColumnNumber), QStringLiteral("101"));
        QVERIFY(form.RoomList->isColumnHidden(TListForm::RoomColumnNumber));
    }

    // Sub-categories attach by the child's text inside the server's name; a category
    // named like an earlier sub-category attaches to that sub-category's node; an
    // unknown category ends the body.
    void subCategoryAttachment()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("2")));
        TListForm &form = *d.OpenDirectory();
        d.Say(CategoryRows());
        QVERIFY(QTest::qWaitFor([&] { return form.ta_Category.RecordCount() == kCategories.size(); }, 5000));

        d.Say({{"RGetSubCategories", {"2", "21", "Other African Rooms", "4"}},
               {"RGetSubCategories", {"2", "22", "Antarctica", "1"}},
               // "Music" is first found as a sub-category of "Art & Entertainment",
               // which has no children: nothing attaches.
               {"RGetSubCategories", {"4", "41", "Jazz", "2"}},
               {"RGetSubCategories", {"3", "31", "Music", "5"}},
               // An unknown category ends the body: the box after it is never shown.
               {"RGetSubCategories", {"99", "991", "Ghana", "1"}},
               {"RSysShowMsg", {"dropped"}}});
        d.Say({{"RSysShowMsg", {"after"}}});
        QVERIFY(d.WaitBox("after"));
        QCOMPARE(d.dialogs().Texts(), QStringList{"after"});

        QTreeWidgetItem *africa = form.FindNode(QStringLiteral("Africa"));
        QCOMPARE(africa->child(12)->text(0), QStringLiteral("Other African Rooms [4]"));
        QCOMPARE(TListForm::SubCategoryOf(africa->child(12))->id, 21);
        QTreeWidgetItem *music = form.FindNode(QStringLiteral("Music"));
        QCOMPARE(music->parent(), nullptr); // the top-level one: the child was renamed
        QVERIFY(form.FindNode(QStringLiteral("Jazz")) && !TListForm::SubCategoryOf(form.FindNode("Jazz")));
        QVERIFY(form.FindNode(QStringLiteral("Music [5]"))->parent() == form.FindNode("Art & Entertainment"));

        // A described category asks for its sub-categories as it opens; a top-level node
        // lists nothing and a node without data asks for nothing.
        d.Drain();
        africa->setExpanded(true);
        QCOMPARE(d.Take("GetSubCategories[alice|2]"), QStringList{"GetSubCategories[alice|2]"});
        d.ClickNode(form, africa);
        d.ClickNode(form, form.FindNode(QStringLiteral("Ghana")));
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
        // Expanding a category the server has not described sends nothing.
        form.FindNode(QStringLiteral("Europe"))->setExpanded(true);
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
        // Listing rows while a top-level node other than the favourites is chosen ends
        // the body.
        form.CategoryTree->setCurrentItem(africa);
        d.Say({{"RGetSubCategoriesRooms", RoomFields("21", "7", "Savanna", "2")}, {"RSysShowMsg", {"lost"}}});
        d.Say({{"RSysShowMsg", {"next"}}});
        QVERIFY(d.WaitBox("next"));
        QVERIFY(!d.dialogs().Texts().contains("lost"));
        QVERIFY(form.RoomsTable.IsEmpty());
    }

    // Rows: a room seen again only changes its users; an empty count shows 0; the
    // colour and picture come from the stored room; the count update changes "Pop.".
    void roomRowsAndCountUpdate()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TListForm &form = *d.OpenDirectory();
        d.Say({{"RGetSubCategoriesRooms", RoomFields("0", "201", "Lobby", "4", "0", "R", "255")},
               {"RGetSubCategoriesRooms", RoomFields("0", "202", "Jazz Club", "", "0", "", "blue")},
               {"RGetSubCategoriesRooms", RoomFields("0", "201", "Lobby", "9", "1", "X", "16711680")}});
        QVERIFY(d.WaitRows(form, 3));
        QCOMPARE(DirectoryOnPeer::Rows(form), (QStringList{"Lobby/4", "Jazz Club/0", "Lobby/9"}));
        QCOMPARE(form.RoomsTable.RecordCount(), 2);
        QCOMPARE(form.RoomsTable.TextAt(0, u"Users"), QStringLiteral("9"));
        QCOMPARE(form.RoomsTable.TextAt(0, u"Lock"), QStringLiteral("0"));
        const QTreeWidgetItem *lobby = form.RoomList->topLevelItem(2);
        QCOMPARE(lobby->foreground(0).color(), QColor(255, 0, 0));
        const QTreeWidgetItem *jazz = form.RoomList->topLevelItem(1);
        QCOMPARE(jazz->foreground(0).style(), Qt::NoBrush);
        // The picture is the listing's rating, the colour the stored room's.
        const auto picture = [&](TResForm::Picture p) { return d.client->res->Icon(p).pixmap(16).toImage(); };
        QCOMPARE(form.RoomList->topLevelItem(0)->icon(0).pixmap(16).toImage(), picture(TResForm::Picture::imRestricted));
        QCOMPARE(lobby->icon(0).pixmap(16).toImage(), picture(TResForm::Picture::imHelp));
        QCOMPARE(jazz->icon(0).pixmap(16).toImage(), picture(TResForm::Picture::imGeneral));
        QVERIFY(d.windows->ListsAsFavourite(QStringLiteral("Lobby")));
        QVERIFY(!d.windows->ListsAsFavourite(QStringLiteral("Nowhere")));

        d.Say({{"RGetRoomUsersOnlineCount", {"Jazz Club", "12"}}});
        QVERIFY(QTest::qWaitFor([&] { return DirectoryOnPeer::Rows(form).at(1) == u"Jazz Club/12"; }, 5000));
        // Closed, the directory no longer answers, and a count ends its body.
        form.close();
        QVERIFY(QTest::qWaitFor([&] { return d.windows->ListForm() == nullptr; }, 5000));
        QVERIFY(!d.windows->ListsAsFavourite(QStringLiteral("Lobby")));
        d.Say({{"RGetRoomUsersOnlineCount", {"Jazz Club", "13"}}, {"RSysShowMsg", {"dropped"}}});
        d.Say({{"RSysShowMsg", {"after"}}});
        QVERIFY(d.WaitBox("after"));
        QCOMPARE(d.dialogs().Texts(), QStringList{"after"});
    }

    // Joining from the list: the favourites' command; a locked room asks for the
    // password up to level 2 and is joined directly from level 3.
    void joinFromTheList_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("join");
        QTest::newRow("open room, level 0") << "0" << "0" << false << "JoinCatRoomF[alice|0|Lobby||0|]";
        QTest::newRow("locked, level 1") << "1" << "1" << true << "";
        QTest::newRow("locked, level 2") << "2" << "1" << true << "";
        QTest::newRow("locked, level 3") << "3" << "1" << false << "JoinCatRoomF[alice|0|Lobby||Inv|]";
        QTest::newRow("locked, level 4") << "4" << "1" << false
                                         << "JoinCatRoomF[alice|0|Lobby||Inv|High Level User Join]";
    }
    void joinFromTheList()
    {
        QFETCH(QString, level);
        QFETCH(QString, lock);
        QFETCH(bool, panel);
        QFETCH(QString, join);
        DirectoryOnPeer d;
        QVERIFY(d.Start(level));
        TListForm &form = *d.OpenDirectory();
        d.Say({{"RGetSubCategoriesRooms", RoomFields("0", "201", "Lobby", "4", lock)}});
        QVERIFY(d.WaitRows(form, 1));
        d.Drain();
        form.RoomList->setCurrentItem(form.RoomList->topLevelItem(0));
        form.RoomListDblClick();
        QCOMPARE(form.LockedPanel->isVisible(), panel);
        if (!panel) {
            QCOMPARE(d.Take(join), QStringList{join});
            return;
        }
        // Centred over the list.
        QCOMPARE(form.LockedPanel->geometry().center().x() / 4, form.RoomList->rect().center().x() / 4);
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
        // Blanks only are refused with the warning; the panel stays.
        QTest::keyClicks(form.LockedPanel->edPassword, QStringLiteral("   "));
        QTest::keyClick(form.LockedPanel->edPassword, Qt::Key_Return);
        QCOMPARE(d.dialogs().shown.size(), 1);
        QCOMPARE(d.dialogs().shown.first().title, QStringLiteral("Unable to join!"));
        QCOMPARE(d.dialogs().shown.first().kind, Dialogs::Kind::Warning);
        QVERIFY(form.LockedPanel->isVisible());
        // The password goes as typed, blanks and all.
        form.LockedPanel->edPassword->setText(QStringLiteral(" sesame "));
        QTest::keyClick(form.LockedPanel->edPassword, Qt::Key_Return);
        QVERIFY(!form.LockedPanel->isVisible());
        QCOMPARE(d.Take("JoinRoom[alice|Lobby|201| sesame |0]"), QStringList{"JoinRoom[alice|Lobby|201| sesame |0]"});
        // The server's refusal ends its body.
        d.Say({{"RJoinRNO", {}}, {"RSysShowMsg", {"dropped"}}});
        QVERIFY(d.WaitBox("Can't join room! Wrong password!"));
        d.Say({{"RSysShowMsg", {"after"}}});
        QVERIFY(d.WaitBox("after"));
        QVERIFY(!d.dialogs().Texts().contains("dropped"));
        // "Close" hides the panel and sends nothing.
        form.RoomListDblClick();
        QVERIFY(form.LockedPanel->isVisible());
        QTest::mouseClick(form.LockedPanel->btnClose, Qt::LeftButton);
        QVERIFY(!form.LockedPanel->isVisible());
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
    }

    // The panel moves as a caption would when dragged.
    void lockedPanelMovesByDragging()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TListForm &form = *d.OpenDirectory();
        form.LockedPanel->move(10, 10);
        form.LockedPanel->show();
        QTest::mousePress(form.LockedPanel, Qt::LeftButton, {}, QPoint(5, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), form.LockedPanel->mapToGlobal(QPointF(25, 15)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.LockedPanel, &move);
        QTest::mouseRelease(form.LockedPanel, Qt::LeftButton, {}, QPoint(25, 15));
        QCOMPARE(form.LockedPanel->pos(), QPoint(30, 20));
    }

    // With a room open: the same room does nothing; another asks first, "No" keeps the
    // room, "Yes" leaves it before the join leaves.
    void leaveAndJoin()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TListForm &form = *d.OpenDirectory();
        QPointer<StandInRoomWindow> room = new StandInRoomWindow(d.dm(), QStringLiteral("Lobby"));
        d.Say({{"RGetSubCategoriesRooms", RoomFields("0", "201", "Lobby", "4")},
               {"RGetSubCategoriesRooms", RoomFields("0", "202", "Jazz Club", "2")}});
        QVERIFY(d.WaitRows(form, 2));
        d.Drain();

        form.RoomList->setCurrentItem(form.RoomList->topLevelItem(0));
        form.RoomListDblClick();
        QVERIFY(d.dialogs().shown.isEmpty());

        form.RoomList->setCurrentItem(form.RoomList->topLevelItem(1));
        d.dialogs().answers = {false};
        form.RoomListDblClick();
        QCOMPARE(d.dialogs().Texts(),
                 QStringList{"Are you sure you want to leave this room and join the new one?"});
        QCOMPARE(d.dialogs().shown.first().over.data(), &form);
        QVERIFY(room && room->isVisible());
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});

        d.dialogs().answers = {true};
        form.RoomListDblClick();
        QVERIFY(QTest::qWaitFor([&] { return room.isNull(); }, 5000));
        QCOMPARE(d.Take("JoinCatRoomF[alice|0|Jazz Club||0|]"),
                 (QStringList{"ExitRoom[alice|Lobby]", "JoinCatRoomF[alice|0|Jazz Club||0|]"}));
    }

    // The admin-code dialog: the owner list from the contacts, the checks, the code
    // checked by the server and the join as room admin.
    void adminCodeJoinsAsRoomAdmin()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TfrmJoinTOwner &dialog = *d.windows->ShowJoinTOwner();
        QCOMPARE(dialog.lblNick->text(), QStringLiteral("Join As A Room Admin NickName:  alice"));
        QCOMPARE(d.Take("ViewCList[alice]"), QStringList{"ViewCList[alice]"});
        d.Say({{"RViewCList", {"bob"}}, {"RViewCList", {"carol"}}});
        QVERIFY(QTest::qWaitFor([&] { return dialog.cbOwner->count() == 2; }, 5000));

        dialog.cbOwner->setCurrentIndex(1);
        QTest::keyClick(dialog.cbOwner, Qt::Key_Return);
        QCOMPARE(d.dialogs().Texts(), QStringList{"Please Enter Admin Code ! Remember When You Create Room"});
        QVERIFY(dialog.edCode->hasFocus());
        dialog.edCode->setText(QStringLiteral(" c0de "));
        QTest::keyClick(dialog.edCode, Qt::Key_Enter);
        QCOMPARE(d.Take("VerifyAdminCode[alice|carol|c0de]"), QStringList{"VerifyAdminCode[alice|carol|c0de]"});

        // A refusal is the server's text; the dialog stays.
        d.Say({{"RNotVerifyAdminCode", {"Wrong admin code"}}});
        QVERIFY(d.WaitBox("Wrong admin code"));
        QVERIFY(d.windows->JoinTOwner());

        d.Say({{"RVerifyAdminCode", {"", "Music", "Jazz Club", "", "c0de", "lock"}}});
        QCOMPARE(d.Take("JoinRoom[alice|Music|Jazz Club|lock|0|c0de]"),
                 (QStringList{"UpdateopenRoomStatus[alice|Music|Jazz Club]", "JoinRoom[alice|Music|Jazz Club|lock|0|c0de]"}));
        QVERIFY(QTest::qWaitFor([&] { return d.windows->JoinTOwner() == nullptr; }, 5000));
    }

    void adminCodeChecks()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TfrmJoinTOwner &dialog = *d.windows->ShowJoinTOwner();
        dialog.edCode->setText(QStringLiteral("x"));
        dialog.OkClick();
        QCOMPARE(d.dialogs().Texts(), QStringList{"Please Select Your Buddy List Name!"});
        QCOMPARE(dialog.edCode->maxLength(), 40);
        QCOMPARE(dialog.edCode->echoMode(), QLineEdit::Password);
        // With a room open the code leaves only after the question; "No" sends nothing.
        new StandInRoomWindow(d.dm(), QStringLiteral("Lobby"));
        dialog.AddOwnerName(QStringLiteral("bob"));
        d.dialogs().answers = {false};
        dialog.OkClick();
        QCOMPARE(d.dialogs().Texts().last(), QStringLiteral("Are you sure you want to leave this room and join the new one?"));
        QCOMPARE(d.Take("ViewCList[alice]"), QStringList{"ViewCList[alice]"});
        QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
        d.dialogs().answers = {true};
        dialog.OkClick();
        QCOMPARE(d.Take("VerifyAdminCode[alice|bob|x]"), (QStringList{"ExitRoom[alice|Lobby]", "VerifyAdminCode[alice|bob|x]"}));
    }

    // The own-room dialog: the server's description, the join as admin, and the offer
    // to create a room when there is none.
    void myRoom()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        TfrmOpenMyRoom &dialog = *d.windows->ShowOpenMyRoom();
        QVERIFY(!dialog.btnJoin->isEnabled());
        QCOMPARE(d.Take("GetRoomOwnerDetail[alice]"), QStringList{"GetRoomOwnerDetail[alice]"});
        d.Say({{"RGetRoomOwnerDetail", {"Alice's Den", "", "code7", "", "Public private Rooms", "<b>Welcome</b>"}}});
        QVERIFY(QTest::qWaitFor([&] { return dialog.btnJoin->isEnabled(); }, 5000));
        QCOMPARE(dialog.lblRoom->text(), QStringLiteral("Alice's Den"));
        QCOMPARE(dialog.lblCategory->text(), QStringLiteral("Public private Rooms"));
        QCOMPARE(dialog.lblIntro->textFormat(), Qt::PlainText);

        QTest::mouseClick(dialog.btnEdit, Qt::LeftButton);
        QCOMPARE(d.client->shell.opened, QList<QUrl>{d.dm().SitePage(QStringLiteral("/CreateRoom.pmx"))});

        QTest::mouseClick(dialog.btnJoin, Qt::LeftButton);
        QCOMPARE(d.Take("JoinRoom[alice|Public private Rooms|Alice's Den||0|code7]"),
                 (QStringList{"UpdateopenRoomStatus[alice|Public private Rooms|Alice's Den]",
                              "JoinRoom[alice|Public private Rooms|Alice's Den||0|code7]"}));
        QVERIFY(QTest::qWaitFor([&] { return d.windows->OpenMyRoom() == nullptr; }, 5000));

        // No room: the dialog closes and offers the page that creates one.
        d.windows->ShowOpenMyRoom();
        d.dialogs().answers = {true};
        d.Say({{"RNotGetRoomOwnerDetail", {}}});
        QVERIFY(d.WaitBox("You are not owner of any Parlomex Room....\nCreate A New Room Press Yes otherwise No"));
        QVERIFY(QTest::qWaitFor([&] { return d.windows->OpenMyRoom() == nullptr; }, 5000));
        QCOMPARE(d.client->shell.opened.size(), 2);
    }

    // A contact's room link: joined at once without a lock word; with one, only when
    // the answer matches, and the rest of the body is dropped once the prompt was shown.
    void joinByLink_data()
    {
        QTest::addColumn<QString>("lockWord");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("join");
        QTest::addColumn<bool>("restHandled");
        QTest::newRow("no lock word") << "" << QStringList{} << "JoinRoom[alice|Music|Jazz Club||0|]" << true;
        QTest::newRow("blanks are no lock word") << "  " << QStringList{} << "JoinRoom[alice|Music|Jazz Club|  |0|]"
                                                 << true;
        QTest::newRow("right answer") << " pass " << QStringList{"pass"} << "JoinRoom[alice|Music|Jazz Club| pass |0|]"
                                      << false;
        QTest::newRow("wrong answer") << "pass" << QStringList{"0"} << "" << false;
        QTest::newRow("cancelled") << "pass" << QStringList{} << "" << false;
    }
    void joinByLink()
    {
        QFETCH(QString, lockWord);
        QFETCH(QStringList, answers);
        QFETCH(QString, join);
        QFETCH(bool, restHandled);
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        d.dialogs().textAnswers = answers;
        d.Say({{"RjoinRoomLink", {"Music", "Jazz Club", lockWord}}, {"RSysShowMsg", {"rest"}}});
        d.Say({{"RSysShowMsg", {"after"}}});
        QVERIFY(d.WaitBox("after"));
        QCOMPARE(d.dialogs().Texts().contains("rest"), restHandled);
        const bool asked = !lockWord.trimmed().isEmpty();
        if (asked) {
            QCOMPARE(d.dialogs().shown.first().title, QStringLiteral("Room Password confirmation !"));
            QCOMPARE(d.dialogs().shown.first().text,
                     QStringLiteral("In Order to Join Room,Please Enter Room Password which is Supplied By Room Admin"));
        }
        QCOMPARE(d.dialogs().Texts().contains("Room Password is wrong,Please try Later !"), join.isEmpty());
        if (join.isEmpty())
            QCOMPARE(d.TakeAfterRoundTrip(), QStringList{"p[alice]"});
        else
            QCOMPARE(d.Take(join), QStringList{join});
    }

    // The server's orders and notices that need no window.
    void ordersAndNotices()
    {
        DirectoryOnPeer d;
        QVERIFY(d.Start(QStringLiteral("1")));
        d.Say({{"MoveRoom", {"Jazz Club", "Music"}}});
        QCOMPARE(d.Take("JoinRoom[alice|Jazz Club|Music||0]"), QStringList{"JoinRoom[alice|Jazz Club|Music||0]"});

        d.Say({{"RRoomUpdate", {}}, {"RSysShowMsg", {"dropped"}}});
        d.Say({{"REditRoom", {"edited"}},
               {"RNewCategory", {"new"}},
               {"RNewCategoryNo", {"no new"}},
               {"RopenStatusChange", {"status"}},
               {"RNotaddRoomFavorites", {"<b>not added</b>"}},
               {"RGetGroups", {"g"}},
               {"SetRoomInfo", {"Den", "hi", "http://x", "Speex8", "alice", "c", "l", "i", "t", "b"}}});
        QVERIFY(d.WaitBox("Your room information has been updated successfuly."));
        QCOMPARE(d.dialogs().Texts(), (QStringList{"Room has been Updated Successfully!", "edited", "new", "no new",
                                                   "status", "<b>not added</b>",
                                                   "Your room information has been updated successfuly."}));
        const LocalTable &rooms = d.dm().RoomTable;
        QCOMPARE(rooms.RecordCount(), 1);
        QCOMPARE(rooms.TextAt(0, u"Owner"), QStringLiteral("alice"));
        QCOMPARE(rooms.TextAt(0, u"Codec"), QStringLiteral("Speex8"));
        QCOMPARE(rooms.TextAt(0, u"Banned"), QStringLiteral("b"));
    }

    // Level 0: the banner strip, its requests and its timer.
    void bannerForLevelZero_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("banner");
        QTest::newRow("level 0") << "0" << true;
        QTest::newRow("level 1") << "1" << false;
    }
    void bannerForLevelZero()
    {
        QFETCH(QString, level);
        QFETCH(bool, banner);
        DirectoryOnPeer d;
        QVERIFY(d.Start(level));
        TListForm &form = *d.OpenDirectory();
        QCOMPARE(form.BannerPane->isVisible(), banner);
        QCOMPARE(form.BannerPane->Url(), d.dm().SitePage(QStringLiteral("/ParlomexBanners.pmx")));
        const QStringList shown = d.Take("GetSubCategoriesRooms[alice|0]");
        QCOMPARE(shown.contains("GetBanner[0|Category List Window|Category List]"), banner);
        const int height = form.height();
        form.hide();
        form.show();
        QCOMPARE(form.height(), height); // no taller at every show
        d.Drain();

        d.Say({{"ListCategoryBanner", {"x", "7", "Category List", "4"}}, {"RSysShowMsg", {"dropped"}}});
        QVERIFY(QTest::qWaitFor([&] { return form.BannerTimer->isActive(); }, 5000));
        QCOMPARE(form.BannerTimer->interval(), 4000);
        form.BannerTimerTimer();
        QVERIFY(!form.BannerTimer->isActive());
        QCOMPARE(d.Take("GetBanner[|Category List Window|Category List]"),
                 QStringList{"GetBanner[|Category List Window|Category List]"});
        QVERIFY(d.dialogs().shown.isEmpty());
    }
};

QTEST_MAIN(TestRoomDirectory)
#include "tst_roomdirectory.moc"
