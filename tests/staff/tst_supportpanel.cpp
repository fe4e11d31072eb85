/*
 * Drives the staff tools of the full client offscreen against a running server. Staff accounts are
 * given levels through Admin, and plain members log in as further clients. Staff logs a client in,
 * wraps it in StaffWindows and finds menu entries by caption. The tests check which panels and
 * buttons each level sees, the user and room searches, the command window and its parser, and a
 * ban that ends a member's room sessions. Replies arrive asynchronously, so most checks poll with
 * QTRY_* until the labels or message boxes change.
 */
#include "RoomMember.h"
#include "ServerProcess.h"
#include "StaffWindows.h"
#include "TfrmCommandWind.h"
#include "TfrmSupportPanel.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

// The staff's support panel and command window: the whole client offscreen, logged in
// at a staff level against the real parlomexd, members as further clients.
class TestSupportPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    // Suffix counter for imported accounts, so every call to NewAccount yields a new name.
    int m_round = 0;
    // The owner of both test rooms, which the room search is expected to report.
    QString m_owner;

    // Returns an empty name when the import or the level change fails, so a failed setup shows up
    // as a failed login. Level 0 leaves the account at its imported level.
    QString NewAccount(const QString &base, int level = 0)
    {
        const QStringList names =
            m_server->ImportAccounts({base}, QString::number(++m_round), RoomMember::Password);
        if (names.isEmpty())
            return {};
        if (level > 0 &&
            m_server->Admin({"account", "level", names.first(), QString::number(level)}).ExitCode != 0)
            return {};
        return names.first();
    }

    // A logged-in client with the staff's tools.
    struct Staff
    {
        std::unique_ptr<RoomMember> member;
        std::unique_ptr<StaffWindows> tools;

        // The tools are built from the logged-in client's own data, dialogs and window, so tools
        // stays null when the login fails.
        bool LogIn(quint16 port, const QString &name)
        {
            member = std::make_unique<RoomMember>(port);
            if (!member->LogIn(name))
                return false;
            Client &c = member->client;
            tools = std::make_unique<StaffWindows>(*c.dm, c.dialogs, *c.window);
            return true;
        }
        // The main menu's entry of that caption.
        QAction *Entry(const QString &caption)
        {
            // Searches one level deep, through the entries of each top-level menu.
            for (QAction *menu : member->client.window->menuBar()->actions())
                if (menu->menu())
                    for (QAction *entry : menu->menu()->actions())
                        if (entry->text() == caption)
                            return entry;
            return nullptr;
        }
        TfrmSupportPanel *OpenPanel()
        {
            QAction *entry = Entry(QStringLiteral("&Support Room Admin Panel"));
            // A hidden or disabled entry counts as no panel. The member row of
            // entriesAndLevelPanels relies on that.
            if (!entry || !entry->isVisible() || !entry->isEnabled())
                return nullptr;
            entry->trigger();
            return tools->SupportPanel();
        }
        QStringList Boxes() { return member->client.dialogs.Texts(); }
    };

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // Raised to 100000 so the test's rapid requests stay under the server's limits.
        m_server->SetSetting(QStringLiteral("limits/requests_per_second"), 100000);
        m_server->SetSetting(QStringLiteral("limits/request_burst"), 100000);
        QCOMPARE(m_server->Admin({"category", "add", "Staff Tests"}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", "Staff Tests", "Desk"}).ExitCode, 0);
        m_owner = NewAccount("owner");
        // Both rooms get the same owner and welcome text, which the room search compares against
        // later.
        for (const char *room : {"Help Desk", "Lounge"})
            QCOMPARE(m_server->Admin({"room", "add", room, "--subcategory", "Desk", "--owner", m_owner, "--welcome",
                                      "Ask away"})
                         .ExitCode,
                     0);
        // On failure, the server log is printed with the message.
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void entriesAndLevelPanels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("commandWindow");

        // Each row gives a level, the one visible group-box title (empty when no panel opens), the
        // visible buttons in order and whether the command window entry is shown.
        QTest::newRow("member") << 0 << "" << QStringList{} << false;
        QTest::newRow("help staff") << 2 << "For Parlomex Admin" << QStringList{"Get User Info", "Group Info"} << false;
        QTest::newRow("co-admin") << 3 << "For Co-Admin/(Parlomex)"
                                  << QStringList{"Get User Info", "Group Info", "Pay For Service", "Ban A User",
                                                 "Remove Ban", "Send Message", "Staff Checks"}
                                  << false;
        QTest::newRow("full power") << 4 << "For Parlomex Admin"
                                    << QStringList{"Get User Info", "Group Info", "Pay For Service", "Ban A User",
                                                   "Remove Ban", "Send Message", "Detailed User", "Staff Checks"}
                                    << true;
    }

    void entriesAndLevelPanels()
    {
        QFETCH(int, level);
        QFETCH(QString, panel);
        QFETCH(QStringList, buttons);
        QFETCH(bool, commandWindow);

        Staff s;
        QVERIFY(s.LogIn(m_server->TextPort(), NewAccount("lvl", level)));
        // Dereferenced without a check, so the entry must exist at every level, only hidden below
        // level 4.
        QCOMPARE(s.Entry("Admin's Command Window")->isVisible(), commandWindow);
        TfrmSupportPanel *support = s.OpenPanel();
        if (panel.isEmpty()) {
            QVERIFY(!support);
            return;
        }
        QVERIFY(support && support->isVisible());
        QStringList panels;
        // Exactly one of the two group boxes must be visible, and its title must match the row's.
        for (QGroupBox *box : {support->pnlAdmin, support->pnlCoAdmin})
            if (box->isVisible())
                panels << box->title();
        QCOMPARE(panels, QStringList{panel});
        QStringList shown;
        for (QPushButton *button : support->LevelButtons())
            if (button->isVisible()) {
                shown << button->text();
                // Only the three tools that exist act; the rest are offered disabled.
                const bool tool = QStringList{"Get User Info", "Group Info", "Ban A User"}.contains(button->text());
                QCOMPARE(button->isEnabled(), tool);
            }
        QCOMPARE(shown, buttons);

        // The page buttons switch pages.
        QPushButton *group = support->findChild<QPushButton *>("btnGroupInfo");
        QTest::mouseClick(group, Qt::LeftButton);
        QCOMPARE(support->Pages->currentWidget(), support->pnlGroupInfo);
    }

    void userSearchFillsTheLabels()
    {
        const QString bob = NewAccount("bob");
        RoomMember member(m_server->TextPort());
        QVERIFY(member.LogIn(bob));
        QVERIFY(member.Join("Help Desk"));

        Staff s;
        QVERIFY(s.LogIn(m_server->TextPort(), NewAccount("stf", 3)));
        TfrmSupportPanel *panel = s.OpenPanel();
        QVERIFY(panel);

        QTest::mouseClick(panel->btnGetInfo, Qt::LeftButton);
        // An empty search shows the prompt box at once.
        QCOMPARE(s.Boxes(), QStringList{"Please Enter NickName or User id to Search his Information"});

        // The nickname wins over the user id.
        panel->edNickName->setText(" " + bob + " ");
        panel->edUid->setText("999999");
        QTest::mouseClick(panel->btnGetInfo, Qt::LeftButton);
        QTRY_COMPARE(panel->LABELN->text(), bob);
        QCOMPARE(panel->LABELSTATUS->text(), QString("ONLINE"));
        QVERIFY(panel->LABELINROOM->text().startsWith("Help Desk("));
        const QString uid = panel->LABELUID->text();
        QVERIFY(uid.toInt() > 0);

        // By user id, after a reset.
        QTest::mouseClick(panel->btnResetSearch, Qt::LeftButton);
        QVERIFY(panel->edNickName->text().isEmpty() && panel->edUid->text().isEmpty());
        // Cleared so the QTRY waits for the reply to this search, not the text left over from the
        // last one.
        panel->LABELN->clear();
        panel->edUid->setText(uid);
        QTest::mouseClick(panel->btnGetInfo, Qt::LeftButton);
        QTRY_COMPARE(panel->LABELN->text(), bob);

        panel->edUid->clear();
        panel->edNickName->setText("nobody-here");
        QTest::mouseClick(panel->btnGetInfo, Qt::LeftButton);
        QTRY_VERIFY(s.Boxes().contains("User does not Exist........... Try Again"));
    }

    void roomSearchFillsTheLabels()
    {
        Staff s;
        QVERIFY(s.LogIn(m_server->TextPort(), NewAccount("stf", 2)));
        TfrmSupportPanel *panel = s.OpenPanel();
        QVERIFY(panel);
        // Switches to the group page by calling the slot directly instead of clicking.
        panel->GroupInfoClick();
        QTest::mouseClick(panel->btnGroupGetInfo, Qt::LeftButton);
        QCOMPARE(s.Boxes(), QStringList{"Please Enter Group Name or id to Search his Information"});

        panel->edGroupName->setText("Lounge");
        // A stale entry that the search must clear. Its count is 0 afterwards.
        panel->LabelGOwnerList->addItem("left from before");
        QTest::mouseClick(panel->btnGroupGetInfo, Qt::LeftButton);
        QTRY_COMPARE(panel->LabelGOwner->text(), m_owner);
        QCOMPARE(panel->LabelGCatgory->text(), QString("Staff Tests"));
        QCOMPARE(panel->LabelGWelcome->text(), QString("Ask away"));
        QVERIFY(panel->LabelGStatus->text() == "Open Room" || panel->LabelGStatus->text() == "Closed Room");
        // Room ids are expected to start at 1001.
        QVERIFY(panel->edGroupId->text().toInt() >= 1001);
        QCOMPARE(panel->LabelGOwnerList->count(), 0);

        panel->edGroupName->setText("No Such Room");
        QTest::mouseClick(panel->btnGroupGetInfo, Qt::LeftButton);
        QTRY_VERIFY(s.Boxes().contains("Group does not Exist........... Try Again"));
    }

    void commandWindow()
    {
        const QString bob = NewAccount("bob");
        Staff s;
        QVERIFY(s.LogIn(m_server->TextPort(), NewAccount("top", 4)));
        QAction *entry = s.Entry("Admin's Command Window");
        QVERIFY(entry && entry->isVisible() && entry->isEnabled());
        entry->trigger();
        TfrmCommandWind *window = s.tools->CommandWindow();
        QVERIFY(window && window->isVisible());

        QTest::keyClicks(window->txtCommands, "GET UID " + bob);
        QTest::keyClick(window->txtCommands, Qt::Key_Return);
        // Return sends the command and empties the input line.
        QVERIFY(window->txtCommands->text().isEmpty());
        QTRY_VERIFY(window->memOutput->toPlainText().contains("NickName: " + bob));
        // bob never logged in, so the reply must show him offline.
        QVERIFY(window->memOutput->toPlainText().contains("Status: OFFLINE"));

        window->txtCommands->setText("DELETE " + bob);
        QTest::mouseClick(window->btnSend, Qt::LeftButton);
        // An unknown command is answered without polling, so the reply must already be there when
        // the click returns.
        QVERIFY(window->memOutput->toPlainText().endsWith("Unknown command"));
        window->txtCommands->setText("get uid nobody-here");
        QTest::mouseClick(window->btnSend, Qt::LeftButton);
        // Lower-case command words are accepted. An unknown member brings the same not-found text
        // as the panel.
        QTRY_VERIFY(window->memOutput->toPlainText().endsWith("User does not Exist........... Try Again"));
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("member");

        // Each row gives a command line and the member it should name, or empty when it is not a
        // GET UID command.
        QTest::newRow("plain") << "GET UID bob" << "bob";
        // The command words ignore case and extra blanks, and blanks around the name are trimmed.
        QTest::newRow("any case, blanks around") << "  get  Uid   bob  " << "bob";
        // Everything after the two command words is the name, inner blank included.
        QTest::newRow("a name with a blank") << "GET UID bob smith" << "bob smith";
        QTest::newRow("no name") << "GET UID" << "";
        QTest::newRow("another word") << "GET NAME bob" << "";
        QTest::newRow("glued") << "GETUID bob" << "";
    }

    void commandWords()
    {
        QFETCH(QString, command);
        QFETCH(QString, member);
        // An empty optional stands for "not this command" and is compared as an empty string.
        QCOMPARE(StaffCommand::MemberOfGetUid(command).value_or(QString()), member);
    }

    // A ban closes every room window of the member, each with its notice.
    void banClosesEveryRoom()
    {
        const QString bob = NewAccount("bob", 1); // a rank that may be in two rooms
        RoomMember member(m_server->TextPort());
        QVERIFY(member.LogIn(bob));
        QVERIFY(member.Join("Help Desk"));
        QVERIFY(member.Join("Lounge"));

        Staff s;
        QVERIFY(s.LogIn(m_server->TextPort(), NewAccount("top", 4)));
        TfrmSupportPanel *panel = s.OpenPanel();
        QVERIFY(panel);
        QTest::mouseClick(panel->findChild<QPushButton *>("btnBanAUser"), Qt::LeftButton);
        QCOMPARE(panel->Pages->currentWidget(), panel->pnlBan);
        panel->edBanNickName->setText(bob);
        panel->edBanReason->setText("spam in every room");
        QTest::mouseClick(panel->btnBan, Qt::LeftButton);

        // Polls until neither room window is left open for bob.
        QTRY_VERIFY(!member.rooms->WindowOfRoom("Help Desk") && !member.rooms->WindowOfRoom("Lounge"));
        QList<ScriptedDialogs::Shown> notices;
        // Takes a copy of the dialogs on each poll, so the loop below reads the snapshot that met
        // the count.
        QTRY_VERIFY((notices = member.client.dialogs.shown).size() >= 2);
        int attention = 0;
        for (const ScriptedDialogs::Shown &box : notices)
            if (box.title == u"Parlomex Attention!") {
                ++attention;
                QVERIFY(box.text.startsWith("you have been bounced from the Room "));
            }
        // One notice per room, since bob was in two rooms.
        QCOMPARE(attention, 2);
        // The banning staff member gets a confirmation box naming the 24-hour ban.
        QTRY_VERIFY(s.Boxes().contains(bob + " has been banned for 24 hours."));
    }
};

// The full GUI main, since these tests create real widgets.
QTEST_MAIN(TestSupportPanel)
#include "tst_supportpanel.moc"
