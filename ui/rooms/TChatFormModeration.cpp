// The room window's moderation: the actions on the selected user of the list, the
// room-wide actions of the admin row, and the restrictions the server announces. The
// window tests the rights (link/ModerationRights, the table the server tests again)
// before it asks; what changes comes back from the server.

#include "TChatForm.h"

#include "Dialogs.h"
#include "RoomTextChat.h"
#include "RoomUserView.h"
#include "RoomVoice.h"
#include "TDM.h"
#include "TResForm.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

using ModerationRights::Action;
using ModerationRights::Case;
using ModerationRights::Verdict;

namespace {

// The object name lets findChild and style sheets pick the button out by name.
QPushButton *MakeAdminButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------
// Controls

QWidget *TChatForm::BuildAdminRow()
{
    // Builds the row hidden and returns it to the caller; the panel and every control in it are
    // parented to pnlAdmin, so they live as long as the form does.
    pnlAdmin = new QWidget(this);
    pnlAdmin->setObjectName(QStringLiteral("pnlAdmin"));
    auto *row = new QHBoxLayout(pnlAdmin);
    row->setContentsMargins(0, 0, 0, 0);
    btnCloseRoom = MakeAdminButton(QStringLiteral("btnCloseRoom"), QStringLiteral("Close Room...."), pnlAdmin);
    btnClearText = MakeAdminButton(QStringLiteral("btnClearText"), QStringLiteral("Clear Text..."), pnlAdmin);
    btnRoomControlPanel =
        MakeAdminButton(QStringLiteral("btnRoomControlPanel"), QStringLiteral("Room Control Panel"), pnlAdmin);
    chkRedDotNewUser = new QCheckBox(QStringLiteral("Red Dot New User"), pnlAdmin);
    chkRedDotNewUser->setObjectName(QStringLiteral("chkRedDotNewUser"));
    // CloseRoomClick and ClearRoomTextClick are shared with the "Close Room" and "Clear Room Text"
    // menu items, so the rights check and the request are the same from either place.
    connect(btnCloseRoom, &QPushButton::clicked, this, &TChatForm::CloseRoomClick);
    connect(btnClearText, &QPushButton::clicked, this, &TChatForm::ClearRoomTextClick);
    connect(btnRoomControlPanel, &QPushButton::clicked, this, &TChatForm::RoomControlPanelClick);
    // Only the user's own ticking asks the server.
    connect(chkRedDotNewUser, &QCheckBox::clicked, this, &TChatForm::RedDotNewUserClick);
    row->addWidget(btnCloseRoom);
    row->addWidget(btnClearText);
    row->addWidget(btnRoomControlPanel);
    row->addWidget(chkRedDotNewUser);
    row->addStretch(1);
    // The row is only built here; nothing in this method shows it.
    pnlAdmin->hide();
    return pnlAdmin;
}

void TChatForm::BuildModerationMenu()
{
    // Each caption's action, whatever ModerationItem returns for it, is enabled and wired to its
    // handler; the handlers run their own rights checks, so enabling the item does not grant
    // anything.
    const auto connectItem = [this](const QString &caption, void (TChatForm::*handler)()) {
        QAction *item = ModerationItem(caption);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    };
    connectItem(QStringLiteral("Bounce"), &TChatForm::BounceClick);
    connectItem(QStringLiteral("Red Dot"), &TChatForm::RedDotClick);
    connectItem(QStringLiteral("Remove Red Dot"), &TChatForm::RemoveRedDotClick);
    connectItem(QStringLiteral("Close Room"), &TChatForm::CloseRoomClick);

    ChatRoomControlMenu = new QMenu(this);
    ChatRoomControlMenu->setObjectName(QStringLiteral("ChatRoomControlMenu"));
    using ModerationRules::Kind;
    const std::pair<QString, Kind> kinds[] = {
        {QStringLiteral("Text"), Kind::Text}, {QStringLiteral("Mic"), Kind::Voice}, {QStringLiteral("Video"), Kind::Video}};
    // Builds two submenus, "Red Dot" (restricted) and "Allow", each with Text, Mic and Video, six
    // items in all; the lambda copies kind and restricted, so "Allow > Mic" calls
    // RestrictKindClick(Kind::Voice, false).
    for (const bool restricted : {true, false}) {
        QMenu *sub = ChatRoomControlMenu->addMenu(restricted ? QStringLiteral("Red Dot") : QStringLiteral("Allow"));
        sub->setObjectName(restricted ? QStringLiteral("RedDotKinds") : QStringLiteral("AllowKinds"));
        for (const auto &[caption, kind] : kinds) {
            QAction *item = sub->addAction(caption, this, [this, kind, restricted] { RestrictKindClick(kind, restricted); });
            item->setObjectName(caption);
        }
    }
    // The "Chat Room Control" item opens the submenu built above instead of running a handler.
    QAction *control = ModerationItem(QStringLiteral("Chat Room Control"));
    control->setMenu(ChatRoomControlMenu);
    control->setEnabled(true);

    // The item starts hidden; its handler still checks the ClearText right when triggered.
    QAction *clear = RoomControlsMenu->addAction(QStringLiteral("Clear Room Text"), this, &TChatForm::ClearRoomTextClick);
    clear->setObjectName(QStringLiteral("Clear Room Text"));
    clear->setVisible(false);

    // Every member's items: the own block list and complaints.
    TemporaryBlockItem = ListMenu->addAction(QStringLiteral("Temporary Block"), this, &TChatForm::TemporaryBlockClick);
    UnBlockItem = ListMenu->addAction(QStringLiteral("UnBlock"), this, &TChatForm::UnBlockClick);
    ComplainItem = ListMenu->addAction(QStringLiteral("Complains To Admins"), this, &TChatForm::ComplainClick);
}

// ---------------------------------------------------------------------------------
// Rights

Case TChatForm::CaseOnSelected() const
{
    using namespace ModerationRules;
    // Builds the rights case: the actor is the own account level and room role, the target is the
    // selected row's level and role, and Self is set when the selected name is the own name.
    const TChatFormState::Selected &target = m_state.SelectedUser;
    Case c;
    c.Actor.Level = LevelOf(m_dm.AccountLevel);
    // A room role counts only where the window made the user its admin (a public
    // private room makes no one but full-power staff its admin).
    c.Actor.Role = m_state.RoomAdmin
                       ? OwnRole(m_dm.OwnName, m_state.Owner, m_floor.RoomRoleText, m_state.JoinedAsAdmin)
                       : ModerationRights::RoomRole::None;
    c.Target.Level = LevelOf(target.Level);
    // When the selected name has no row in m_users, the target is treated as not a room admin.
    const RoomUser *row = m_users.Find(target.Name);
    c.Target.Role = RowRole(target.Name, m_state.Owner, row && row->IsRoomAdmin());
    c.Self = target.Name == m_dm.OwnName;
    c.Room = m_state.Room;
    return c;
}

// Returns true only for Verdict::Allowed; any other verdict returns false, with a message shown
// only when RefusalText gives a non-empty text, so some refusals are silent.
bool TChatForm::Permits(Action action, const Case &c)
{
    const Verdict verdict = ModerationRights::Decide(action, c);
    if (verdict == Verdict::Allowed)
        return true;
    const QString text = ModerationRights::RefusalText(action, verdict, m_state.SelectedUser.Name);
    if (!text.isEmpty())
        m_dialogs.Show(Dialogs::Kind::Message, text, this);
    return false;
}

// ---------------------------------------------------------------------------------
// Actions on the selected user

void TChatForm::SendRedDot(const QString &restrictions)
{
    const TChatFormState::Selected &target = m_state.SelectedUser;
    // SetRDot carries the target's name, the restriction characters, the target's level and the
    // room, in that order.
    m_dm.SendRequest(u"SetRDot", {target.Name, restrictions, target.Level, m_state.Room});
}

void TChatForm::BounceClick()
{
    const TChatFormState::Selected &target = m_state.SelectedUser;
    // An empty selection returns before Permits, so no refusal message appears; a permitted bounce
    // is emitted for the owner of the window to carry out rather than sent here.
    if (target.Name.isEmpty() || !Permits(Action::Bounce, CaseOnSelected()))
        return;
    Q_EMIT BounceRequested(this, target.Name, target.Level);
}

void TChatForm::RedDotClick()
{
    if (m_state.SelectedUser.Name.isEmpty() || !Permits(Action::RedDot, CaseOnSelected()))
        return;
    // A red dot sets all four characters to "1111".
    SendRedDot(QStringLiteral("1111"));
}

void TChatForm::RemoveRedDotClick()
{
    if (m_state.SelectedUser.Name.isEmpty() || !Permits(Action::RemoveRedDot, CaseOnSelected()))
        return;
    // Removing the red dot sends "0000".
    SendRedDot(QStringLiteral("0000"));
}

void TChatForm::RestrictKindClick(ModerationRules::Kind kind, bool restricted)
{
    // Restricting and allowing are checked as different actions, so a user may hold the right to
    // one and not the other.
    if (m_state.SelectedUser.Name.isEmpty() ||
        !Permits(restricted ? Action::RestrictKind : Action::AllowKind, CaseOnSelected()))
        return;
    // From the characters the row had when it was last clicked.
    SendRedDot(ModerationRules::WithKind(m_state.SelectedUser.Restrictions, kind, restricted));
}

void TChatForm::ToggleRedDot()
{
    // The toggled text is computed first so the right matching the result is checked: exactly
    // "1111" counts as RedDot, any other result as RemoveRedDot.
    const QString text = ModerationRules::Toggled(m_state.SelectedUser.Restrictions);
    const Action action = text == u"1111" ? Action::RedDot : Action::RemoveRedDot;
    if (m_state.SelectedUser.Name.isEmpty() || !Permits(action, CaseOnSelected()))
        return;
    SendRedDot(text);
}

void TChatForm::TemporaryBlockClick()
{
    // Blocking is the user's own list: no rights check, only an empty selection or the own name is
    // refused, then a yes/no question guards RAddBUsers.
    const QString &target = m_state.SelectedUser.Name;
    if (target.isEmpty() || target == m_dm.OwnName)
        return;
    if (m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Are you sure you want to mute ") + target, this))
        m_dm.SendRequest(u"RAddBUsers", {m_dm.OwnName, target});
}

void TChatForm::UnBlockClick()
{
    const QString &target = m_state.SelectedUser.Name;
    if (target.isEmpty() || target == m_dm.OwnName)
        return;
    // Same guards as the block; RDelBLists takes the own name and the target.
    if (m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Are you sure you want to remove ") + target, this))
        m_dm.SendRequest(u"RDelBLists", {m_dm.OwnName, target});
}

void TChatForm::ComplainClick()
{
    // Complaints are emitted for the owner of the window to handle; the own name and an empty
    // selection are ignored.
    const QString &target = m_state.SelectedUser.Name;
    if (target.isEmpty() || target == m_dm.OwnName)
        return;
    Q_EMIT ComplaintRequested(this, target);
}

// ---------------------------------------------------------------------------------
// The room

void TChatForm::CloseRoomClick()
{
    // Self is cleared because the action is on the room, so having oneself selected does not
    // change the verdict.
    Case c = CaseOnSelected();
    c.Self = false;
    // Help, support, tech and sales staff keep the staff's room open (the table's
    // Staff Room rule).
    if (!Permits(Action::CloseRoom, c))
        return;
    if (!m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Close Room ") + m_state.Room + QStringLiteral(" ?"),
                            this))
        return;
    // The third field is "RoomOwner" when this window made the user its admin, otherwise an empty
    // string.
    m_dm.SendRequest(u"DelRoom",
                     {m_state.Category, m_state.Room, m_state.RoomAdmin ? QStringLiteral("RoomOwner") : QString()});
}

void TChatForm::ClearRoomTextClick()
{
    // Unlike closing the room, clearing asks no confirmation; the local pane is emptied only by
    // ClearRoomText.
    if (Permits(Action::ClearText, CaseOnSelected()))
        m_dm.SendRequest(u"ClearChat", {m_state.Category, m_state.Room});
}

void TChatForm::RedDotNewUserClick(bool checked)
{
    if (!Permits(Action::RedDotNewUsers, CaseOnSelected())) {
        // Undoes the user's click on refusal; setChecked does not emit QCheckBox::clicked, so this
        // does not run the handler again.
        chkRedDotNewUser->setChecked(!checked);
        return;
    }
    // "1111" when ticked, "0000" when unticked.
    m_dm.SendRequest(u"addRoomRedDot",
                     {m_state.Category, m_state.Room, checked ? QStringLiteral("1111") : QStringLiteral("0000")});
}

void TChatForm::RoomControlPanelClick()
{
    // Self is cleared for the same reason as in CloseRoomClick.
    Case c = CaseOnSelected();
    c.Self = false;
    if (!Permits(Action::OpenOwnerPanel, c))
        return;
    // The panel is asked for before the checkRoomAdmin request goes out.
    Q_EMIT OwnerPanelRequested(this);
    m_dm.SendRequest(u"checkRoomAdmin", {m_dm.OwnName, m_state.Room, m_state.Category});
}

void TChatForm::ClearRoomText()
{
    // Only the local chat pane is emptied; nothing is sent.
    ChatPane->ClearChat();
}

void TChatForm::ShowComplaintResult(const QString &text)
{
    AddChatLine(ModerationRules::ComplaintResultLine(text));
}

// ---------------------------------------------------------------------------------
// Restrictions from the server

void TChatForm::UpdateRowRestrictions(const QString &user, const QString &text)
{
    // The full text and its BarsTheFloor flag go to m_users, while the table's RDot column gets
    // only the first character, so "1010" shows as "1"; an unknown name leaves the table
    // untouched.
    m_users.SetRestrictions(user, text, ModerationRules::BarsTheFloor(text));
    if (m_userTable.Locate(u"Name", user))
        m_userTable.SetText(u"RDot", text.left(1));
}

void TChatForm::ApplyRoomRestrictions(const QString &user, const QString &text)
{
    // The own parsed restrictions are stored before FollowRestrictions runs, so it reads the new
    // values; another member's text changes only that member's row.
    const bool own = user == m_dm.OwnName;
    if (own)
        m_state.Own = RoomRestrictions::FromText(text);
    UpdateRowRestrictions(user, text);
    if (own)
        FollowRestrictions();
    // Repaints the list so the changed row marks are drawn at once.
    UserList->viewport()->update();
}

void TChatForm::ApplySiteRestrictions(const QString &user, const QString &text)
{
    // Leaves m_state.Own alone; FollowRestrictions takes the site switches from m_dm.Restrictions.
    UpdateRowRestrictions(user, text);
    if (user == m_dm.OwnName)
        FollowRestrictions();
    UserList->viewport()->update();
}

void TChatForm::FollowRestrictions()
{
    // All bars both kinds; for example room.Voice alone gives voice true and video false, so the
    // talk button goes off and the audio controls hide while the video panel stays shown.
    const RestrictionSwitches &site = m_dm.Restrictions;
    const RoomRestrictions &room = m_state.Own;
    const bool all = room.All || site.mediaBarred;
    const bool video = all || room.Video || site.videoBarred;
    const bool voice = all || room.Voice || site.voiceBarred;

    if (voice) {
        // VoiceCommandOFF is skipped when TalkHint already reads "Voice"; the talk button is
        // disabled either way.
        if (TalkHint() != u"Voice")
            VoiceCommandOFF();
        SetTalkButton(false);
    } else if (m_state.VoiceMode == u"1") {
        const RoomUser *first = m_users.At(0);
        SetTalkButton(!(first && first->Mic && first->Name != m_dm.OwnName));
    } else {
        // Admin and auto voice: talking waits for the server's grant, as before.
        SetTalkButton(m_floor.MicGranted);
    }

    // A barred webcam stops at once rather than waiting for the server to drop it.
    if (video)
        StopPublishing();

    // Only the first room window plays and shows media; the others keep theirs hidden.
    if (!m_state.FirstRoom)
        return;
    pnlVideo->setVisible(!video);
    MuteButton->setVisible(!voice);
    pnlAudio->setVisible(!voice);
    // SoundOn equal to voice means the sound state is wrong, so it flips: voice barred with sound
    // on turns sound off, voice free with sound off turns it on, and SoundOn always ends as
    // !voice.
    if (voice == m_state.SoundOn) {
        m_state.SoundOn = !voice;
        MuteVoice();
        UpdateSoundPicture();
    }
}
