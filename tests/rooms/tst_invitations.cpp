/*
 * Runs two logged-in clients at a time against one server process to test room invitations and
 * whispers. initTestCase creates the category, a subcategory and three rooms, one of them locked,
 * before it starts the server. Each test then makes fresh accounts with NewAccount, logs them in
 * through Member and joins rooms. It opens an invitation either through the host's contact-menu
 * signal or through the invite list, then polls the guest's side until the incoming window
 * appears. Whisper tests select a user in the room window, send, and look for the result in both
 * chat panes.
 */
#include "FavouritesMember.h"
#include "RoomTextChat.h"
#include "ServerProcess.h"
#include "TInviteForm.h"
#include "TfrmInviteListBuddy.h"
#include "TfrmWhisper.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Shared by every imported account; Member logs in with it, so any mismatch makes Member return
// null and the test's QVERIFY fail.
const QString Password = QStringLiteral("secret-pw");
// Created in initTestCase; the guest's ToGroupLabel is compared against it, and every Join names
// it.
const QString Category = QStringLiteral("Test Rooms");

// Searches the pane's plain text, so the whisper test's "<b>noon</b>" only matches if the tags
// reach the pane as visible characters rather than as formatting.
bool PaneHas(const TChatForm *window, const QString &text)
{
    return window->ChatPane->PlainText().contains(text);
}

} // namespace

// Invitations into a room and whispers between two whole clients, offscreen, through the
// real parlomexd: the outgoing and incoming faces of the invitation window, the list of
// online contacts to invite, and the whisper window with the server's three answers.
class TestInvitations : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServerProcess> m_server;
    // Incremented before each use, so successive accounts get suffixes "1", "2", "3" and two tests
    // asking for "host" never collide.
    int m_round = 0;

    // Valid only after initTestCase has created m_server.
    quint16 Port() const { return m_server->TextPort(); }

    QString NewAccount(const QString &base)
    {
        // Imports a single account; value(0) gives an empty string instead of failing if the
        // import returned nothing.
        return m_server->ImportAccounts({base}, QString::number(++m_round), Password).value(0);
    }

    // Returns null on a failed login, which lets tests check both clients with one QVERIFY.
    std::unique_ptr<FavouritesMember> Member(const QString &name)
    {
        auto member = std::make_unique<FavouritesMember>(Port());
        if (!member->LogIn(name, Password))
            return nullptr;
        return member;
    }

    // The guest's invitation window in its incoming face, once it is shown.
    static TInviteForm *WaitForInvitation(FavouritesMember &guest)
    {
        // Reassigned on every poll and the qWaitFor result is dropped, so the caller gets whatever
        // Invitation() returned last, or null if nothing ever appeared.
        TInviteForm *form = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                form = guest.extras->Invitation();
                // The incoming face is required so that the guest's own outgoing invitation window
                // is not taken for the one received.
                return form && form->isVisible() && form->IncomingFace();
            },
            10000);
        return form;
    }

    // The host, in the room, invites the guest through the contact menu's "Invite Buddy".
    static bool InviteThroughTheContactMenu(FavouritesMember &host, const QString &guest)
    {
        // Emits the signal behind the menu item directly, so the outgoing form is expected to
        // exist as soon as the emit returns, with no waiting.
        Q_EMIT host.client.window->VTS->InviteBuddyRequested(guest);
        TInviteForm *form = host.extras->Invitation();
        // The form must be the outgoing face addressed to exactly this guest; anything else fails
        // before OK is clicked.
        if (!form || !form->isVisible() || form->IncomingFace() || form->UserLabel->text() != guest)
            return false;
        // Sends the invitation; the wait that follows needs the host's form to vanish within five
        // seconds.
        QTest::mouseClick(form->OkBut, Qt::LeftButton);
        // The window goes a second later.
        return QTest::qWaitFor([&] { return host.extras->Invitation() == nullptr; }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // Every admin call must exit 0, because the rooms below refer to this category and
        // subcategory by name.
        QCOMPARE(m_server->Admin({"category", "add", Category}).ExitCode, 0);
        QCOMPARE(m_server->Admin({"subcategory", "add", Category, "Invite Tests"}).ExitCode, 0);
        // room.mid(1) appends any extra arguments, so "Shut Den" becomes "room add Shut Den
        // --subcategory Invite Tests --lock sesame", while the other two rooms get none.
        for (const QStringList &room :
             QList<QStringList>{{"Open Den"}, {"Shut Den", "--lock", "sesame"}, {"Other Den"}})
            QCOMPARE(m_server
                         ->Admin(QStringList{"room", "add", room.first(), "--subcategory", "Invite Tests"} +
                                 room.mid(1))
                         .ExitCode,
                     0);
        // Rooms are added before Start; on failure the server's log becomes the message.
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));
    }

    void acceptedInvitationOpensTheRoom_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("lockWord");
        // An empty lock word stands for a room with no lock; the test then expects the password
        // field to be hidden.
        QTest::newRow("room without a lock word") << "Open Den"
                                                  << "";
        QTest::newRow("locked room, the word typed") << "Shut Den"
                                                     << "sesame";
    }

    void acceptedInvitationOpensTheRoom()
    {
        QFETCH(QString, room);
        QFETCH(QString, lockWord);
        // Fresh accounts for each data row, so a guest left in a room by one row cannot affect the
        // next.
        const QString hostName = NewAccount("host"), guestName = NewAccount("guest");
        auto host = Member(hostName), guest = Member(guestName);
        QVERIFY(host && guest);
        // The host needs the lock word too; for "Open Den" the empty string is passed.
        QVERIFY(host->Join(Category, room, lockWord));

        QVERIFY(InviteThroughTheContactMenu(*host, guestName));
        TInviteForm *invitation = WaitForInvitation(*guest);
        QVERIFY(invitation);
        QCOMPARE(invitation->FromUserLabel->text(), hostName);
        QCOMPARE(invitation->ToGroupLabel->text(), Category);
        QCOMPARE(invitation->ToRoomLabel->text(), room);
        // The password field is shown only when the room has a lock word.
        QCOMPARE(invitation->PassEdit->isVisible(), !lockWord.isEmpty());
        // Typed even when hidden; for the open room it stays empty.
        invitation->PassEdit->setText(lockWord);
        QTest::keyClick(invitation, Qt::Key_Return); // Enter joins in this face

        TChatForm *window = guest->WaitForRoom(room);
        QVERIFY(window);
        // Success is judged from the host's side too: the guest must show up in the host's user
        // list.
        QTRY_VERIFY_WITH_TIMEOUT(host->rooms->WindowOfRoom(room)->Users().RowOf(guestName) >= 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(guest->extras->Invitation() == nullptr, 5000);
        // No dialog may have appeared on the guest's side during the join.
        QVERIFY(guest->client.dialogs.shown.isEmpty());
    }

    void ignoredInvitationLeavesTheGuestOut()
    {
        const QString hostName = NewAccount("host"), guestName = NewAccount("guest");
        auto host = Member(hostName), guest = Member(guestName);
        QVERIFY(host && guest);
        TChatForm *hostWindow = host->Join(Category, "Open Den");
        QVERIFY(hostWindow);
        QVERIFY(InviteThroughTheContactMenu(*host, guestName));
        TInviteForm *invitation = WaitForInvitation(*guest);
        QVERIFY(invitation);
        QTest::mouseClick(invitation->IgnoreBut, Qt::LeftButton);
        // Ignore must close the guest's invitation window.
        QTRY_VERIFY(guest->extras->Invitation() == nullptr);

        // A later join is answered after anything the window could have sent.
        QVERIFY(guest->Join(Category, "Other Den"));
        // Had Ignore sent a join, the window for the inviting room would exist by now.
        QVERIFY(!guest->rooms->WindowOfRoom("Open Den"));
        // The host's list must still hold only the host.
        QCOMPARE(hostWindow->Users().Names(), QStringList{hostName});
    }

    void invitationIntoTheRoomOneIsInSendsNothing()
    {
        const QString hostName = NewAccount("host"), guestName = NewAccount("guest");
        auto host = Member(hostName), guest = Member(guestName);
        QVERIFY(host && guest);
        QVERIFY(host->Join(Category, "Open Den"));
        TChatForm *guestWindow = guest->Join(Category, "Open Den");
        QVERIFY(guestWindow);
        QVERIFY(InviteThroughTheContactMenu(*host, guestName));
        TInviteForm *invitation = WaitForInvitation(*guest);
        QVERIFY(invitation);
        QVERIFY(!invitation->PassEdit->isVisible());
        // The guest is already in "Open Den", so Join has nothing to ask and nothing to send.
        QTest::mouseClick(invitation->JoinBut, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(guest->extras->Invitation() == nullptr, 5000);
        QVERIFY(guest->client.dialogs.shown.isEmpty()); // no leave-and-join question
        // Still exactly one window, the one opened before the invitation.
        QCOMPARE(guest->rooms->Windows(), QList<TChatForm *>{guestWindow});
    }

    void invitationFromAnotherRoomAsksFirst_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("Yes: leaves and joins") << true;
        QTest::newRow("No: stays") << false;
    }

    void invitationFromAnotherRoomAsksFirst()
    {
        QFETCH(bool, leave);
        const QString hostName = NewAccount("host"), guestName = NewAccount("guest");
        auto host = Member(hostName), guest = Member(guestName);
        QVERIFY(host && guest);
        QVERIFY(host->Join(Category, "Open Den"));
        // QPointer because the guest's window may be deleted when it leaves, in which case this
        // becomes null.
        QPointer<TChatForm> other = guest->Join(Category, "Other Den");
        QVERIFY(other);
        QVERIFY(InviteThroughTheContactMenu(*host, guestName));
        TInviteForm *invitation = WaitForInvitation(*guest);
        QVERIFY(invitation);
        // The answer is queued before the click; the question is asked during the click, so its
        // text can be checked right after.
        guest->client.dialogs.answers = {leave};
        QTest::mouseClick(invitation->JoinBut, Qt::LeftButton);
        QCOMPARE(guest->client.dialogs.Texts(),
                 QStringList{"Are you sure you want to leave this room and join the new one?"});
        if (leave) {
            QVERIFY(guest->WaitForRoom("Open Den"));
            // Leaving counts as done when the window is either gone or marked as left.
            QTRY_VERIFY(!other || other->HasLeft());
        } else {
            QVERIFY(other && !other->HasLeft());
            // Leaving and joining another room is answered after anything sent before.
            other->close();
            // "Shut Den" needs its lock word "sesame".
            QVERIFY(guest->Join(Category, "Shut Den", "sesame"));
            QVERIFY(!guest->rooms->WindowOfRoom("Open Den"));
        }
    }

    void outgoingInvitationNeedsAnOpenRoom()
    {
        const QString hostName = NewAccount("host"), guestName = NewAccount("guest");
        auto host = Member(hostName), guest = Member(guestName);
        QVERIFY(host && guest);
        TInviteForm *form = host->extras->ShowInviteBuddy(guestName);
        QVERIFY(form);
        QTest::mouseClick(form->OkBut, Qt::LeftButton);
        // No room: the category is missing first.
        QCOMPARE(host->client.dialogs.Texts(), QStringList{host->Dm().Text(36)});
        // The refusal keeps the form open for another try.
        QVERIFY(form->isVisible());
        QVERIFY(guest->Join(Category, "Other Den"));
        // The guest's join runs after anything the host could have sent, so no invitation by then
        // means none was sent.
        QVERIFY(!guest->extras->Invitation());
    }

    void inviteListInvitesTheTickedContacts()
    {
        const QString hostName = NewAccount("host"), ann = NewAccount("ann"), bob = NewAccount("bob"),
                      away = NewAccount("away");
        // "away" is a contact but never logs in, and the list is expected to hold only the two
        // online ones, ann then bob.
        for (const QString &contact : {ann, bob, away})
            QVERIFY(m_server->AddContact(hostName, contact));
        auto annClient = Member(ann), bobClient = Member(bob), host = Member(hostName);
        QVERIFY(annClient && bobClient && host);
        TChatForm *window = host->Join(Category, "Open Den");
        QVERIFY(window);

        QVERIFY(window->InviteFriendItem->isEnabled());
        window->InviteFriendItem->trigger();
        TfrmInviteListBuddy *list = host->extras->InviteList();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->windowTitle(), QString("Invite your friends to the Open Den"));
        QTRY_COMPARE_WITH_TIMEOUT(list->cmbBuddyList->count(), 2, 10000);
        QCOMPARE(list->cmbBuddyList->item(0)->text(), ann);
        QCOMPARE(list->cmbBuddyList->item(1)->text(), bob);
        // Only bob is ticked; ann must get nothing.
        list->cmbBuddyList->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(list->InviteBut, Qt::LeftButton);
        QVERIFY(!list->isVisible());

        TInviteForm *invitation = WaitForInvitation(*bobClient);
        QVERIFY(invitation);
        QCOMPARE(invitation->FromUserLabel->text(), hostName);
        QCOMPARE(invitation->ToRoomLabel->text(), QString("Open Den"));
        // Ann's join runs after anything the list could have sent, so her missing invitation is
        // meaningful.
        QVERIFY(annClient->Join(Category, "Other Den"));
        QVERIFY(!annClient->extras->Invitation());

        // Shown again, the list is asked afresh; the room's end hides it.
        window->InviteFriendItem->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(list->cmbBuddyList->count(), 2, 10000);
        // The fresh list comes back with bob unticked.
        QCOMPARE(list->cmbBuddyList->item(1)->checkState(), Qt::Unchecked);
        window->close();
        // Closing the room window must also hide the invite list.
        QVERIFY(!list->isVisible());
    }

    void whisperReachesAMemberWhoListsTheSender_data()
    {
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("window closes after the whisper") << false;
        QTest::newRow("kept open") << true;
    }

    void whisperReachesAMemberWhoListsTheSender()
    {
        QFETCH(bool, keepOpen);
        const QString fromName = NewAccount("from"), toName = NewAccount("to");
        // The recipient lists the sender; without this the server refuses the whisper, as the last
        // test shows.
        QVERIFY(m_server->AddContact(toName, fromName));
        auto from = Member(fromName), to = Member(toName);
        QVERIFY(from && to);
        TChatForm *fromWindow = from->Join(Category, "Open Den");
        TChatForm *toWindow = to->Join(Category, "Open Den");
        QVERIFY(fromWindow && toWindow);

        // The whisper target is taken from the selected row, so selection must come before the
        // trigger.
        QVERIFY(FavouritesMember::SelectUser(*fromWindow, toName));
        fromWindow->WhisperItem->trigger();
        TfrmWhisper *whisper = from->extras->Whisper();
        QVERIFY(whisper && whisper->isVisible());
        QCOMPARE(whisper->windowTitle(), "Whisper From:" + fromName);
        QCOMPARE(whisper->lblto->text(), toName);
        // The option to whisper to admins is disabled for this ordinary member.
        QVERIFY(!whisper->chkWhisperAdmins->isEnabled());
        whisper->chkKeepOpen->setChecked(keepOpen);

        // A blank message is not sent.
        whisper->whText->setPlainText("   ");
        QTest::mouseClick(whisper->SendBut, Qt::LeftButton);
        // Whitespace alone counts as blank; the client shows a box and sends nothing.
        QCOMPARE(from->client.dialogs.Texts(), QStringList{"Please Enter Whisper Message"});

        whisper->whText->setPlainText("meet me at <b>noon</b>");
        QTest::mouseClick(whisper->SendBut, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(PaneHas(toWindow, "(whisper from " + fromName + ") meet me at <b>noon</b>"),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(PaneHas(fromWindow, "(whisper to " + toName + ") meet me at <b>noon</b>"),
                                 10000);
        if (keepOpen) {
            QVERIFY(from->extras->Whisper() && from->extras->Whisper()->isVisible());
            // The room's end takes the whisper window along.
            fromWindow->close();
        }
        // In both rows the window must end up gone: without keepOpen it closes after sending, with
        // it the room's close takes it along.
        QTRY_VERIFY(from->extras->Whisper() == nullptr);
    }

    void whisperToAMemberWhoDoesNotListTheSender()
    {
        // No contact is added here, so the server refuses.
        const QString fromName = NewAccount("from"), toName = NewAccount("to");
        auto from = Member(fromName), to = Member(toName);
        QVERIFY(from && to);
        TChatForm *fromWindow = from->Join(Category, "Open Den");
        TChatForm *toWindow = to->Join(Category, "Open Den");
        QVERIFY(fromWindow && toWindow);
        QVERIFY(FavouritesMember::SelectUser(*fromWindow, toName));
        fromWindow->WhisperItem->trigger();
        TfrmWhisper *whisper = from->extras->Whisper();
        QVERIFY(whisper);
        whisper->whText->setPlainText("psst");
        QTest::mouseClick(whisper->SendBut, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(PaneHas(fromWindow, "Your whisper does not send because: " + toName +
                                                         " has not added you in his contact list"),
                                 10000);
        // Same window, still visible, because nothing was delivered.
        QVERIFY(from->extras->Whisper() == whisper && whisper->isVisible()); // nothing went out
        QVERIFY(!PaneHas(toWindow, "psst"));
    }
};

// Creates the application object and runs every private slot; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestInvitations)
#include "tst_invitations.moc"
