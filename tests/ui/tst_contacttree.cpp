/*
 * Drives ContactTree, the main window's contact list, through the calls a dispatcher makes (add,
 * remove, rename, colour) and through real mouse events on its view, checking the model,
 * selection, menus and signals. init builds a seeded program folder, a TDM with own name Me and a
 * one-row country table, a TResForm, and a shown tree whose two groups exist before any test runs.
 * A QAbstractItemModelTester watches the model the whole time. A contact appears only when both
 * its row in the local table and an AddContactNode call agree, so the helpers add to the tables
 * and Populate does both. cleanup tears everything down in reverse order, starting with the
 * tester, which refers to the tree's model.
 */
#include "ContactModel.h"
#include "ContactTree.h"
#include "ContactTreeView.h"
#include "ProgramFolder.h"
#include "TDM.h"
#include "TResForm.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The contact tree of the main window: the operations the dispatcher calls, against the
// local user tables, and what the mouse does on it.
class TestContactTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TResForm> m_res;
    std::unique_ptr<ContactTree> m_tree;
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    // The tree reads this through the lambda given in init, so a test can open or close a room
    // after the tree is built.
    bool m_roomOpen = false;

    ContactModel &Model() { return *m_tree->Model(); }

    void AddOnline(const QString &name, const QString &status = "ONLINE")
    {
        // Online table fields are name, country code 276 (which init maps to Germany), status, sex
        // F, age 31, an empty icon, and a last value. addedRowsCopyTheTableRow reads some of them
        // back.
        QVERIFY(m_dm->AUserTable.AppendRecord({name, "276", status, "F", "31", "", "12"}));
    }

    // Offline rows have no status field: name, the same country code, sex M, age 40, and a last
    // value.
    void AddOffline(const QString &name) { QVERIFY(m_dm->PUserTable.AppendRecord({name, "276", "M", "40", "9"})); }

    // The display texts of a group's contacts, in order.
    QStringList Contacts(const QString &group)
    {
        QStringList texts;
        const QModelIndex g = Model().GroupIndex(group);
        for (int i = 0; i < Model().rowCount(g); ++i)
            texts << Model().Row(Model().index(i, 0, g))->DisplayText;
        return texts;
    }

    // Searches every row in tree order by whole display text. When nothing matches it returns an
    // invalid index, which Click reports by the text.
    QModelIndex Find(const QString &text)
    {
        for (const QModelIndex &index : Model().RowsInTreeOrder())
            if (Model().Row(index)->DisplayText == text)
                return index;
        return {};
    }

    // Contacts online: Ann, Bob with a message, and the user himself; offline: Carl.
    void Populate()
    {
        for (const QString name : {"Ann", "Bob[at lunch]", "Me"}) {
            AddOnline(name);
            m_tree->AddContactNode("AIM", name, 0, "1", "");
        }
        AddOffline("Carl");
        m_tree->AddContactNode("PIM", "Carl", 0, "1", "");
        // Expanded so that every contact row has a visible rectangle to click.
        m_tree->VTS()->expandAll();
    }

    void Click(const QString &text, Qt::MouseButton button = Qt::LeftButton)
    {
        const QModelIndex index = Find(text);
        QVERIFY2(index.isValid(), qPrintable(text));
        // Clicks the centre of the row's rectangle in the viewport, which is where the view
        // receives mouse events.
        QTest::mouseClick(m_tree->VTS()->viewport(), button, {}, m_tree->VTS()->visualRect(index).center());
    }

    // As a person double-clicks: the first click is released before the second press.
    void DoubleClick(const QModelIndex &index)
    {
        const QPoint at = m_tree->VTS()->visualRect(index).center();
        QTest::mouseClick(m_tree->VTS()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->VTS()->viewport(), Qt::LeftButton, {}, at);
    }

    void MoveOver(const QModelIndex &index)
    {
        // An invalid index becomes a fixed point low in the 400-pixel tree, which the tests use as
        // a place off the rows.
        const QPoint at = index.isValid() ? m_tree->VTS()->visualRect(index).center() : QPoint(5, 390);
        QWidget *viewport = m_tree->VTS()->viewport();
        // A move event with no button held, sent straight to the viewport.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(viewport, &move);
    }

    static QStringList Items(const QMenu *menu)
    {
        QStringList items;
        // Separators print as "-" so that both the order and the grouping compare as one list.
        for (const QAction *action : menu->actions())
            items << (action->isSeparator() ? QString("-") : action->text());
        return items;
    }

private Q_SLOTS:
    void init()
    {
        // A seeded folder, so that the interface texts are the English ones.
        QVERIFY(m_dir.isValid());
        QVERIFY(PrepareProgramFolder(m_dir.path() + "/"));
        m_dm = std::make_unique<TDM>(m_dir.path() + "/");
        m_dm->OwnName = "Me";
        // The country table is emptied and given one row, so code 276 resolves only to Germany.
        m_dm->CountryTable.Open();
        m_dm->CountryTable.EmptyTable();
        QVERIFY(m_dm->CountryTable.AppendRecord({"276", "Germany"}));
        m_res = std::make_unique<TResForm>(*m_dm);
        // Reset for each test. The invite tests show that the tree asks this lambda whether Invite
        // Buddy may be offered.
        m_roomOpen = false;
        m_tree = std::make_unique<ContactTree>(*m_dm, *m_res, [this] { return m_roomOpen; });
        // Checks the model's answers to its views after every change of every test.
        m_modelTester = std::make_unique<QAbstractItemModelTester>(
            m_tree->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_tree->resize(271, 400);
        // Groups are built before the tree is shown. addContactNodeWithoutGroupsAddsNothing uses a
        // tree that skips this call.
        m_tree->BuildContactGroups();
        m_tree->show();
        // Waiting until the window is exposed means row rectangles are laid out before any test
        // clicks on them.
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    }

    void cleanup()
    {
        m_modelTester.reset();
        m_tree.reset();
        m_res.reset();
        m_dm.reset();
    }

    void groupsAreCaptionedWithInterfaceTexts()
    {
        // Exactly the two group rows, online first. Their tooltips are the captions, with a blank
        // on each side.
        QCOMPARE(Model().rowCount(), 2);
        const QModelIndex online = Model().index(0, 0);
        const QModelIndex offline = Model().index(1, 0);
        QCOMPARE(Model().Row(online)->Kind, QString("AIM"));
        QCOMPARE(Model().Row(offline)->Kind, QString("PIM"));
        QCOMPARE(online.data(Qt::ToolTipRole).toString(), QString(" Online Buddies "));
        QCOMPARE(offline.data(Qt::ToolTipRole).toString(), QString(" Offline Buddies "));
    }

    void addContactNode_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("table"); // which table holds the name: "A", "P" or ""
        QTest::addColumn<QStringList>("online");
        QTest::addColumn<QStringList>("offline");

        // A contact is added only when its group and its table agree: online contacts in
        // AUserTable, offline ones in PUserTable. A kind word such as AIMU is not a group word.
        QTest::newRow("online, in the online table") << "AIM" << "A" << QStringList{"Dora"} << QStringList{};
        QTest::newRow("online, not in the online table") << "AIM" << "P" << QStringList{} << QStringList{};
        QTest::newRow("offline, in the offline table") << "PIM" << "P" << QStringList{} << QStringList{"Dora"};
        QTest::newRow("offline, not in the offline table") << "PIM" << "A" << QStringList{} << QStringList{};
        QTest::newRow("name in no table") << "AIM" << "" << QStringList{} << QStringList{};
        QTest::newRow("unknown group word") << "AIMU" << "A" << QStringList{} << QStringList{};
    }

    void addContactNode()
    {
        QFETCH(QString, group);
        QFETCH(QString, table);
        QFETCH(QStringList, online);
        QFETCH(QStringList, offline);
        if (table == "A")
            AddOnline("Dora", "AWAY");
        else if (table == "P")
            AddOffline("Dora");

        // Id 44, flag "1" and colour "255" as text.
        m_tree->AddContactNode(group, "Dora", 44, "1", "255");
        QCOMPARE(Contacts("AIM"), online);
        QCOMPARE(Contacts("PIM"), offline);
    }

    void addedRowsCopyTheTableRow()
    {
        AddOnline("Dora", "AWAY");
        AddOffline("Carl");
        m_tree->AddContactNode("AIM", "Dora", 44, "1", "255");
        m_tree->AddContactNode("PIM", "Carl", 45, "1", "255");

        const TIMData *on = Model().Row(Find("Dora"));
        QCOMPARE(on->Kind, QString("AIMU"));
        QCOMPARE(on->Country, QString("Germany"));
        QCOMPARE(on->Sex, QString("F"));
        QCOMPARE(on->Age, QString("31"));
        QCOMPARE(on->Status, QString("AWAY"));
        QCOMPARE(on->Id, 44);
        // The colour text "255" arrives as the number 255 on the online row.
        QCOMPARE(on->Colour, 255);

        // An offline contact has neither id nor colour yet.
        const TIMData *off = Model().Row(Find("Carl"));
        QCOMPARE(off->Kind, QString("PIMU"));
        QCOMPARE(off->Country, QString("Germany"));
        QCOMPARE(off->Age, QString("40"));
        QCOMPARE(off->Id, 0);
        QCOMPARE(off->Colour, 0);
    }

    void addContactNodeWithoutGroupsAddsNothing()
    {
        // Built without BuildContactGroups, so there is no group to add into.
        ContactTree bare(*m_dm, *m_res);
        AddOnline("Dora");
        bare.AddContactNode("AIM", "Dora", 1, "1", "");
        QCOMPARE(bare.Model()->rowCount(), 0);
    }

    void contactsStaySorted()
    {
        for (const QString name : {"carol", "Alice", "bob"}) {
            AddOnline(name);
            m_tree->AddContactNode("AIM", name, 0, "1", "");
        }
        // Kept in case-insensitive order: Alice, bob, carol.
        QCOMPARE(Contacts("AIM"), (QStringList{"Alice", "bob", "carol"}));

        // A moved row keeps its selection: the view's indexes follow it.
        const QPersistentModelIndex alice = Find("Alice");
        const QPersistentModelIndex carol = Find("carol");
        // Renaming sorts again, so zed moves to the end and Aaron to the start, and the persistent
        // indexes follow the moved rows.
        m_tree->RenameContactNode("Alice", "zed");
        QCOMPARE(Contacts("AIM"), (QStringList{"bob", "carol", "zed"}));
        QCOMPARE(alice.data().toString(), QString("zed"));
        m_tree->RenameContactNode("carol", "Aaron");
        QCOMPARE(Contacts("AIM"), (QStringList{"Aaron", "bob", "zed"}));
        QCOMPARE(carol.data().toString(), QString("Aaron"));
    }

    void removeContactNodeComparesTheWholeText()
    {
        Populate();
        AddOffline("Ann");
        m_tree->AddContactNode("PIM", "Ann", 0, "1", "");

        // Ann is now in both groups, and the group word limits the removal to one of them.
        m_tree->RemoveContactNode("PIM", "Ann"); // only the offline row of that name
        QCOMPARE(Contacts("AIM"), (QStringList{"Ann", "Bob[at lunch]", "Me"}));
        QCOMPARE(Contacts("PIM"), QStringList{"Carl"});

        // A contact that shows a message is not found by its name alone.
        m_tree->RemoveContactNode("AIM", "Bob");
        QCOMPARE(Contacts("AIM"), (QStringList{"Ann", "Bob[at lunch]", "Me"}));
        m_tree->RemoveContactNode("AIM", "Bob[at lunch]");
        QCOMPARE(Contacts("AIM"), (QStringList{"Ann", "Me"}));

        m_tree->RemoveContactNode("PIMU", "Carl"); // a kind word is no group word
        QCOMPARE(Contacts("PIM"), QStringList{"Carl"});
    }

    void renamedRowIsNoLongerRemovedByItsName()
    {
        Populate();
        // After a rename only the new whole text matches, so removing by the old name finds
        // nothing.
        m_tree->RenameContactNode("Ann", "Ann[busy]");
        m_tree->RemoveContactNode("AIM", "Ann");
        QCOMPARE(Contacts("AIM"), (QStringList{"Ann[busy]", "Bob[at lunch]", "Me"}));
    }

    void renameContactNodeTouchesOnlineContactsOnly()
    {
        Populate();
        AddOffline("Bob");
        m_tree->AddContactNode("PIM", "Bob", 0, "1", "");

        // The first online row holding the name, even with a message after it.
        m_tree->RenameContactNode("Bob", "Bob[back]");
        QCOMPARE(Contacts("AIM"), (QStringList{"Ann", "Bob[back]", "Me"}));
        QCOMPARE(Contacts("PIM"), (QStringList{"Bob", "Carl"}));

        // An offline contact is not renamed.
        m_tree->RenameContactNode("Carl", "Carl[x]");
        QCOMPARE(Contacts("PIM"), (QStringList{"Bob", "Carl"}));
    }

    void setContactColorFindsAnyKindByWholeText()
    {
        Populate();
        // SetContactColor matches contacts and groups by whole text, including the blanks around a
        // group caption.
        m_tree->SetContactColor("Carl", 0xFF);
        m_tree->SetContactColor("Bob", 0xFF00); // the row shows a message: not this one
        m_tree->SetContactColor(" Online Buddies ", 0xFF0000);
        QCOMPARE(Model().Row(Find("Carl"))->Colour, 0xFF);
        QCOMPARE(Model().Row(Find("Bob[at lunch]"))->Colour, 0);
        QCOMPARE(Model().Row(Model().GroupIndex("AIM"))->Colour, 0xFF0000);
    }

    void treeOpensByItselfOnce()
    {
        // Painting the viewport lets the painter expand both groups once, and processEvents lets
        // that expansion take effect.
        m_tree->VTS()->viewport()->repaint();
        QCoreApplication::processEvents();
        QVERIFY(m_tree->VTS()->isExpanded(Model().GroupIndex("AIM")));
        QVERIFY(m_tree->VTS()->isExpanded(Model().GroupIndex("PIM")));
        // A second paint, now with expanded rows, clears the pending flag.
        m_tree->VTS()->viewport()->repaint();
        QVERIFY(!m_tree->AutoExpandPending());

        // Collapsed by the user, a group stays so; a contact added to it opens it.
        Click(" Online Buddies ");
        m_tree->VTS()->viewport()->repaint();
        QCoreApplication::processEvents();
        QVERIFY(!m_tree->VTS()->isExpanded(Model().GroupIndex("AIM")));
        AddOnline("Ann");
        m_tree->AddContactNode("AIM", "Ann", 0, "1", "");
        QVERIFY(m_tree->VTS()->isExpanded(Model().GroupIndex("AIM")));
    }

    void releaseSelectsTheContact_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("offline");
        QTest::addColumn<QString>("menu"); // the menu that opens, if any

        const int left = Qt::LeftButton, right = Qt::RightButton;
        QTest::newRow("online, left") << "Ann" << left << "Ann" << "" << "";
        QTest::newRow("online, right") << "Ann" << right << "Ann" << "" << "OnPopup";
        // A contact that shows a message is selected by its name part only.
        QTest::newRow("online with a message: its name part") << "Bob[at lunch]" << right << "Bob" << "" << "OnPopup";
        QTest::newRow("offline, left") << "Carl" << left << "" << "Carl" << "";
        QTest::newRow("offline, right") << "Carl" << right << "" << "Carl" << "OffPopup";
        // The right button on a group toggles it and opens no menu.
        QTest::newRow("group, right: toggles, no menu") << " Online Buddies " << right << "" << "" << "";
    }

    void releaseSelectsTheContact()
    {
        QFETCH(QString, row);
        QFETCH(int, button);
        QFETCH(QString, online);
        QFETCH(QString, offline);
        QFETCH(QString, menu);
        Populate();
        // Start from the other kind selected: every release clears both first.
        Click(online.isEmpty() ? "Ann" : "Carl");

        Click(row, Qt::MouseButton(button));
        QCOMPARE(m_tree->SelectedOnlineContact(), online);
        QCOMPARE(m_tree->SelectedOfflineContact(), offline);
        QCOMPARE(m_tree->OnPopup()->isVisible(), menu == "OnPopup");
        QCOMPARE(m_tree->OffPopup()->isVisible(), menu == "OffPopup");
        // After the click, the view's tooltip is the contact's full text.
        if (!Model().Row(Find(row))->IsGroup())
            QCOMPARE(m_tree->VTS()->toolTip(), row);
        // Menus are hidden so the next data row starts without a popup open.
        m_tree->OnPopup()->hide();
        m_tree->OffPopup()->hide();
    }

    void releaseOnAGroupTogglesIt()
    {
        Populate();
        const QModelIndex offline = Model().GroupIndex("PIM");
        // Both buttons toggle a group: the left one collapses it, and the right one expands it
        // again.
        QVERIFY(m_tree->VTS()->isExpanded(offline));
        Click(" Offline Buddies ");
        QVERIFY(!m_tree->VTS()->isExpanded(offline));
        Click(" Offline Buddies ", Qt::RightButton);
        QVERIFY(m_tree->VTS()->isExpanded(offline));
    }

    void releaseOnAContactGoneFromItsTableSelectsNothing()
    {
        Populate();
        // The row stays in the model but its table row is gone, so a release selects nothing and
        // opens no menu.
        QVERIFY(m_dm->PUserTable.Locate(u"Name", "Carl"));
        QVERIFY(m_dm->PUserTable.Delete());
        Click("Carl", Qt::RightButton);
        QVERIFY(m_tree->SelectedOfflineContact().isEmpty());
        QVERIFY(!m_tree->OffPopup()->isVisible());

        // Off the rows nothing changes.
        Click("Ann");
        QTest::mouseClick(m_tree->VTS()->viewport(), Qt::LeftButton, {}, QPoint(5, 390));
        QCOMPARE(m_tree->SelectedOnlineContact(), QString("Ann"));
    }

    void menusHoldTheirItemsInOrder()
    {
        // The two menus spell their block items differently, the offline one with two blanks, so
        // the exact texts are compared.
        QCOMPARE(Items(m_tree->OnPopup()),
                 (QStringList{"View Profile", "-", "Delete Buddy", "-", "Open Private Pager", "Send a file",
                              "Block List this Buddy", "UnBlock list this Buddy", "-", "Invite Buddy"}));
        QCOMPARE(Items(m_tree->OffPopup()),
                 (QStringList{"-", "View Profile", "Block List  this Buddy", "UnBlock List this Buddy", "-",
                              "Delete Buddy", "-", "Open Private Pager"}));
    }

    void inviteBuddyNeedsARoomAndAnother_data()
    {
        QTest::addColumn<bool>("roomOpen");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("offered");
        QTest::newRow("room open, another member") << true << "Ann" << true;
        QTest::newRow("room open, the user himself") << true << "Me" << false;
        QTest::newRow("no room") << false << "Ann" << false;
    }

    void inviteBuddyNeedsARoomAndAnother()
    {
        QFETCH(bool, roomOpen);
        QFETCH(QString, contact);
        QFETCH(bool, offered);
        Populate();
        m_roomOpen = roomOpen;
        Click(contact, Qt::RightButton);
        const QList<QAction *> actions = m_tree->OnPopup()->actions();
        // The last two online actions are the separator and Invite Buddy. Both are shown, and
        // Invite also enabled, only when a room is open and the contact is not the user's own
        // name.
        const QAction *separator = actions.at(actions.size() - 2);
        const QAction *invite = actions.last();
        QCOMPARE(invite->isVisible(), offered);
        QCOMPARE(invite->isEnabled(), offered);
        QCOMPARE(separator->isVisible(), offered);
        m_tree->OnPopup()->hide();
    }

    void menuItemsCarryTheSelectedContact_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");

        // Old-style signal strings, so that each data row can name a different signal for
        // QSignalSpy.
        const QByteArray profile = SIGNAL(ViewProfileRequested(QString, bool));
        const QByteArray remove = SIGNAL(DeleteBuddyRequested(QString, bool));
        const QByteArray pager = SIGNAL(OpenConversationRequested(QString, bool));
        const QByteArray block = SIGNAL(BlockBuddyRequested(QString, bool));
        const QByteArray unblock = SIGNAL(UnblockBuddyRequested(QString, bool));
        // Online actions carry the name part and true, and offline actions carry false. Send a
        // file and Invite carry only the name.
        QTest::newRow("online profile") << "Bob[at lunch]" << "View Profile" << profile << QVariantList{"Bob", true};
        QTest::newRow("online delete") << "Ann" << "Delete Buddy" << remove << QVariantList{"Ann", true};
        QTest::newRow("online pager") << "Ann" << "Open Private Pager" << pager << QVariantList{"Ann", true};
        QTest::newRow("send a file") << "Ann" << "Send a file" << QByteArray(SIGNAL(SendFileRequested(QString)))
                                     << QVariantList{"Ann"};
        QTest::newRow("online block") << "Ann" << "Block List this Buddy" << block << QVariantList{"Ann", true};
        QTest::newRow("online unblock") << "Ann" << "UnBlock list this Buddy" << unblock << QVariantList{"Ann", true};
        QTest::newRow("invite") << "Ann" << "Invite Buddy" << QByteArray(SIGNAL(InviteBuddyRequested(QString)))
                                << QVariantList{"Ann"};
        QTest::newRow("offline profile") << "Carl" << "View Profile" << profile << QVariantList{"Carl", false};
        QTest::newRow("offline block") << "Carl" << "Block List  this Buddy" << block << QVariantList{"Carl", false};
        QTest::newRow("offline unblock") << "Carl" << "UnBlock List this Buddy" << unblock
                                         << QVariantList{"Carl", false};
        QTest::newRow("offline delete") << "Carl" << "Delete Buddy" << remove << QVariantList{"Carl", false};
        QTest::newRow("offline pager") << "Carl" << "Open Private Pager" << pager << QVariantList{"Carl", false};
    }

    void menuItemsCarryTheSelectedContact()
    {
        QFETCH(QString, row);
        QFETCH(QString, item);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);
        Populate();
        // A room is open, so Invite Buddy is offered for the invite row.
        m_roomOpen = true;
        Click(row, Qt::RightButton);
        // A right click opens one of the two menus, depending on the row's kind.
        QMenu *menu = m_tree->OnPopup()->isVisible() ? m_tree->OnPopup() : m_tree->OffPopup();
        QVERIFY(menu->isVisible());

        QSignalSpy spy(m_tree.get(), signal.constData());
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == item)
                chosen = action;
        QVERIFY(chosen);
        // trigger emits at once, so the spy holds exactly one call by the next line.
        chosen->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first(), arguments);
        menu->hide();
    }

    void doubleClickOpensAConversation_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QVariantList>("arguments");
        QTest::newRow("online") << "Bob[at lunch]" << QVariantList{"Bob", true};
        QTest::newRow("offline") << "Carl" << QVariantList{"Carl", false};
    }

    void doubleClickOpensAConversation()
    {
        QFETCH(QString, row);
        QFETCH(QVariantList, arguments);
        Populate();
        QSignalSpy spy(m_tree.get(), &ContactTree::OpenConversationRequested);
        // A double click asks for a conversation with the name part, with true for an online
        // contact and false for an offline one.
        DoubleClick(Find(row));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first(), arguments);
    }

    void doubleClickOnAGroupOpensNothing()
    {
        Populate();
        Click("Ann"); // a click on a group forgets the contact chosen before
        QSignalSpy spy(m_tree.get(), &ContactTree::OpenConversationRequested);
        DoubleClick(Model().GroupIndex("AIM"));
        QCOMPARE(spy.count(), 0);
    }

    void pointerOverARoomShowsAHand_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("roomLink");
        // The hand needs a colon in the name part followed by a bracketed message. Offline rows do
        // not show it.
        QTest::newRow("name part with a colon") << " Chat:Lobby [:I AM IN The ROOM]" << true;
        QTest::newRow("contact with a message") << "Bob[at lunch]" << false;
        QTest::newRow("colon but no message") << "Odd:Name" << false;
        QTest::newRow("colon only in the message") << "Eve[a:b]" << false;
        QTest::newRow("offline contact") << "Off:Line[x]" << false;
    }

    void pointerOverARoomShowsAHand()
    {
        QFETCH(QString, row);
        QFETCH(bool, roomLink);
        Populate();
        // More online rows for the cases, added to those Populate gives.
        for (const QString name : {" Chat:Lobby [:I AM IN The ROOM]", "Odd:Name", "Eve[a:b]"}) {
            AddOnline(name);
            m_tree->AddContactNode("AIM", name, 0, "1", "");
        }
        AddOffline("Off:Line[x]");
        m_tree->AddContactNode("PIM", "Off:Line[x]", 0, "1", "");

        MoveOver(Find(" Chat:Lobby [:I AM IN The ROOM]")); // a hand first: each move decides anew
        MoveOver(Find(row));
        QCOMPARE(m_tree->RoomLink(), roomLink);
        QCOMPARE(m_tree->VTS()->viewport()->cursor().shape(), roomLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Hovering also sets the view's tooltip to the row's full text.
        QCOMPARE(m_tree->VTS()->toolTip(), row);

        // Moving off every row clears the room-link flag.
        MoveOver({});
        QVERIFY(!m_tree->RoomLink());
    }
};

QTEST_MAIN(TestContactTree)
#include "tst_contacttree.moc"
