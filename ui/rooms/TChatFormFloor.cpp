// The room window's floor: hands, the microphone and the voice modes. The server
// decides; the window asks, and changes its list and buttons only when the server's
// broadcasts come back through the dispatcher.

#include "TChatForm.h"

#include "RoomUserView.h"
#include "RoomVoice.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "WireMessage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <optional>

namespace {

// The talk button's tooltip holds one of these two hints, and the floor code reads it back as the
// record of whether the own user is talking. RecButClick, VoiceCommandON and MicGranted all
// compare against them, so the two texts must stay distinct.
const QString HintIdle = QStringLiteral("Voice");
const QString HintTalking = QStringLiteral("Stop");
// This is the caption under which ModerationItem finds the list menu's voice-type item. The
// caption of that item is then replaced by the mode's caption, but later lookups still use this
// name.
const QString VoiceTypeItem = QStringLiteral("Voice Type");

// What a voice mode shows: the "Voice Type" item's caption and the voice-type label.
struct ModeTexts
{
    QString Caption;
    QString Label;
};

// Maps the server's mode codes to their texts, for example "2" to the label "Voice type: \"Admin
// controlled voice\"". Any other code gives nullopt, and callers then leave the caption, label and
// button as they were.
std::optional<ModeTexts> TextsOfMode(const QString &mode)
{
    if (mode == u"1")
        return ModeTexts{QStringLiteral("Voice type \"Free voice\""), QStringLiteral("Voice type: \"Free voice\"")};
    if (mode == u"2")
        return ModeTexts{QStringLiteral("Voice type \"Admin voice\""),
                         QStringLiteral("Voice type: \"Admin controlled voice\"")};
    if (mode == u"3")
        return ModeTexts{QStringLiteral("Voice type \"Auto voice\""), QStringLiteral("Voice type: \"Auto voice\"")};
    return std::nullopt;
}

// In admin and auto voice, giving up the microphone also disables the talk button, since talking
// needs a new grant. In free voice ("1") the button stays as it is.
bool ReleaseDisablesTalking(const QString &mode)
{
    return mode == u"2" || mode == u"3";
}

} // namespace

// ---------------------------------------------------------------------------------
// Controls

QPushButton *TChatForm::BuildTalkButton(QWidget *parent)
{
    SpeakButton = new QPushButton(QStringLiteral("Talk"), parent);
    SpeakButton->setObjectName(QStringLiteral("SpeakButton"));
    // The hint must start as HintIdle so that the first press goes to VoiceCommandON.
    SetTalkHint(HintIdle);
    // Until the server names the room's voice mode nobody may talk.
    SetTalkButton(false);
    connect(SpeakButton, &QPushButton::clicked, this, &TChatForm::RecButClick);
    return SpeakButton;
}

QWidget *TChatForm::BuildFloorControls(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("pnlFloor"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    RaiseHandButton = new QPushButton(QStringLiteral("Raise Hand...."), row);
    RaiseHandButton->setObjectName(QStringLiteral("RaiseHandButton"));
    RaiseHandButton->setIcon(m_res.Pixmap(TResForm::Picture::HandImg, 16));
    connect(RaiseHandButton, &QPushButton::clicked, this, &TChatForm::RaiseHandClick);
    layout->addWidget(RaiseHandButton);
    lblVoiceType = new QLabel(row);
    lblVoiceType->setObjectName(QStringLiteral("lblVoiceType"));
    lblVoiceType->setTextFormat(Qt::PlainText);
    layout->addWidget(lblVoiceType, 1);
    return row;
}

void TChatForm::BuildFloorMenu()
{
    VoiceTypeMenu = new QMenu(this);
    VoiceTypeMenu->setObjectName(QStringLiteral("VoiceTypeMenu"));
    // The menu captions do not match the mode names: "Red Dot New User" sends mode "2". Each
    // lambda copies its mode string, so the connection outlives this local array.
    const std::pair<QString, QString> modes[] = {{QStringLiteral("Allow Mic"), QStringLiteral("1")},
                                                 {QStringLiteral("Red Dot New User"), QStringLiteral("2")},
                                                 {QStringLiteral("Auto Voice"), QStringLiteral("3")}};
    for (const auto &[caption, mode] : modes) {
        QAction *item = VoiceTypeMenu->addAction(caption, this, [this, mode] { VoiceTypeClick(mode); });
        item->setObjectName(caption);
    }
    // The item is dereferenced without a check, so the list menu's "Voice Type" item must already
    // exist when this runs. The same holds for the three items below.
    QAction *voiceType = ModerationItem(VoiceTypeItem);
    voiceType->setMenu(VoiceTypeMenu);
    voiceType->setEnabled(true);
    // Each caption is paired with the member handler it triggers; connect accepts the member
    // pointer directly.
    const std::pair<QString, void (TChatForm::*)()> items[] = {
        {QStringLiteral("Remove All Hands"), &TChatForm::RemoveAllHandsClick},
        {QStringLiteral("Remove Mic"), &TChatForm::RemoveMicClick},
        {QStringLiteral("Give Mic"), &TChatForm::GiveMicClick}};
    for (const auto &[caption, handler] : items) {
        QAction *item = ModerationItem(caption);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    }
}

void TChatForm::SetTalkButton(bool enabled)
{
    // The room's own restrictions win over the caller. For example, enabled=true with Own.Voice
    // set still gives a disabled button showing the microphone-off picture.
    const bool on = enabled && !m_state.Own.Voice && !m_state.Own.All;
    SpeakButton->setEnabled(on);
    SpeakButton->setIcon(m_res.Pixmap(on ? TResForm::Picture::Mic : TResForm::Picture::MicDisImg, 24));
}

void TChatForm::SetTalkHint(const QString &hint)
{
    // Writing the tooltip also changes the talk state that RecButClick reads.
    SpeakButton->setToolTip(hint);
}

QString TChatForm::TalkHint() const
{
    return SpeakButton->toolTip();
}

// ---------------------------------------------------------------------------------
// Rights and requests

bool TChatForm::HasAdminRights() const
{
    // Account levels "2", "3" and "4" pass regardless of the room; otherwise the room's admin flag
    // decides.
    const QString &level = m_dm.AccountLevel;
    return level == u"2" || level == u"3" || level == u"4" || m_state.RoomAdmin;
}

bool TChatForm::SpeakingBarredSiteWide() const
{
    // These are the site-wide bars. The room-level ones are handled separately in SetTalkButton.
    return m_dm.Restrictions.voiceBarred || m_dm.Restrictions.mediaBarred;
}

void TChatForm::SendFloorRequest(const char16_t *command, const QString &user)
{
    // The fields are sent in the order user, room, category.
    m_dm.SendRequest(command, {user, m_state.Room, m_state.Category});
}

void TChatForm::RaiseHandClick()
{
    // A barred user gets no message: the click is ignored.
    if (SpeakingBarredSiteWide())
        return;
    SendFloorRequest(u"SetHand", m_dm.OwnName);
}

void TChatForm::VoiceTypeClick(const QString &mode)
{
    if (!HasAdminRights())
        return;
    // The caption changes as soon as the request is sent; ApplyVoiceMode sets it again when the
    // broadcast returns. An unknown mode is still sent, but the caption stays unchanged.
    m_dm.SendRequest(u"SetVoiceType", {mode, m_state.Room});
    if (const std::optional<ModeTexts> texts = TextsOfMode(mode))
        ModerationItem(VoiceTypeItem)->setText(texts->Caption);
}

void TChatForm::RemoveAllHandsClick()
{
    // Only the room is sent, with no user and no category.
    if (HasAdminRights())
        m_dm.SendRequest(u"RemoveAllHand", {m_state.Room});
}

void TChatForm::RemoveMicClick()
{
    // With no selected user, nothing is sent.
    if (HasAdminRights() && !m_state.SelectedUser.Name.isEmpty())
        SendFloorRequest(u"DelMic", m_state.SelectedUser.Name);
}

void TChatForm::GiveMicClick()
{
    if (HasAdminRights() && !m_state.SelectedUser.Name.isEmpty())
        SendFloorRequest(u"SetMic", m_state.SelectedUser.Name);
}

// ---------------------------------------------------------------------------------
// Talking

void TChatForm::RecButClick()
{
    // The hint is the one record of whether the user talks, whichever way talking began
    // (this button, the push-to-talk key, an automatic grant).
    if (TalkHint() == HintTalking)
        VoiceCommandOFF();
    else
        VoiceCommandON();
}

void TChatForm::VoiceCommandON()
{
    // This returns when the window has no voice link (every room window but the first), when
    // talking is already on, or when the user is barred site-wide.
    if (!VoiceLinkActive() || TalkHint() != HintIdle || SpeakingBarredSiteWide())
        return;
    // In auto voice the microphone comes from the queue: capture waits for the grant.
    if (m_state.VoiceMode != u"3" || m_floor.MicGranted)
        StartVoiceCapture();
    // SetMic and MicON go out in one send. When the main client is down, nothing is sent, yet the
    // hint still switches to talking below.
    if (m_dm.MainClient->Active()) {
        const QStringList fields = {m_dm.OwnName, m_state.Room, m_state.Category};
        m_dm.MainClient->SendRequest(BuildWireMessage(u"SetMic", fields) + BuildWireMessage(u"MicON", fields));
    }
    SetTalkHint(HintTalking);
}

void TChatForm::VoiceCommandOFF()
{
    // DelMic goes out even when no capture was running.
    SendFloorRequest(u"DelMic", m_dm.OwnName);
    if (ReleaseDisablesTalking(m_state.VoiceMode))
        SetTalkButton(false);
    SetTalkHint(HintIdle);
    StopVoiceCapture();
}

void TChatForm::PushToTalk()
{
    // The enabled state already reflects the room's restrictions and, in auto voice, whether the
    // grant came.
    if (!SpeakButton->isEnabled())
        return;
    // Unlike RecButClick, this toggles on the capture state rather than the hint.
    if (VoiceCapturing()) {
        VoiceCommandOFF();
        return;
    }
    if (SpeakingBarredSiteWide())
        return;
    // In auto voice an enabled button means the grant came already: only the capture
    // starts.
    if (m_state.VoiceMode != u"3" && m_dm.MainClient->Active()) {
        const QStringList fields = {m_dm.OwnName, m_state.Room, m_state.Category};
        m_dm.MainClient->SendRequest(BuildWireMessage(u"SetMic", fields) + BuildWireMessage(u"MicON", fields));
    }
    SetTalkHint(HintTalking);
    // Capture only starts when this window has a voice link, but the hint is set either way.
    StartVoiceCapture();
}

// ---------------------------------------------------------------------------------
// The server's broadcasts

void TChatForm::ApplyVoiceMode(const QString &mode, const QString &room, const QString &roleText,
                               const QString &notice)
{
    // The role text is stored even when the broadcast names another room.
    m_floor.RoomRoleText = roleText;
    if (room != m_state.Room)
        return;
    if (!notice.isEmpty())
        SetRoomNotice(notice);
    // An unknown mode is stored too, but the texts check below then leaves the controls alone.
    m_state.VoiceMode = mode;
    const std::optional<ModeTexts> texts = TextsOfMode(mode);
    if (!texts)
        return;
    ModerationItem(VoiceTypeItem)->setText(texts->Caption);
    // Example: if the first row is "bob" holding the microphone and the own name is "ann", the
    // button is disabled. If the list is empty, or the holder is the own user, the button is
    // enabled (subject to SetTalkButton's restrictions).
    if (mode == u"1") {
        // The holder is the first row; the own user holding it keeps the button to stop.
        const RoomUser *first = m_users.At(0);
        SetTalkButton(!(first && first->Mic && first->Name != m_dm.OwnName));
        lblVoiceType->setText(texts->Label);
    } else if (!m_floor.MicGranted) {
        SetTalkButton(false);
        lblVoiceType->setText(texts->Label);
    }
}

void TChatForm::FloorUserEntered(const RoomUser &row)
{
    // Only free voice locks the button for a holder; the other modes wait for grants.
    if (row.Mic && row.Name != m_dm.OwnName && m_state.VoiceMode == u"1")
        SetTalkButton(false);
}

void TChatForm::HandChanged(const QString &user)
{
    const QString &own = m_dm.OwnName;
    // Auto voice: a hand raised on an empty floor asks for the microphone instead.
    if (m_state.VoiceMode == u"3" && user == own && !m_users.AnyHandRaised() && !OwnRowHolds(&RoomUser::Hand) &&
        !m_users.AnyHolder()) {
        SendFloorRequest(u"SetMic", own);
        return;
    }
    if (const RoomUser *row = m_users.Find(user))
        m_users.SetHand(user, !row->Hand);
    UserList->viewport()->update();
}

void TChatForm::ClearHands()
{
    m_users.ClearHands();
    UserList->viewport()->update();
}

void TChatForm::MicGranted(const QString &user)
{
    if (user != m_dm.OwnName) {
        SetTalkButton(false);
        // Someone else has the floor: the own transmission stops.
        if (TalkHint() != HintIdle)
            RecButClick();
    } else {
        SetTalkButton(true);
        // The grant flag is set after the button is enabled. MicReleased clears it only on the own
        // release.
        m_floor.MicGranted = true;
        // Auto voice: the grant starts the transmission without a press.
        if (m_state.VoiceMode == u"3")
            RecButClick();
    }
    // The list marks the holder after the buttons have been handled.
    m_users.Grant(user);
    UserList->viewport()->update();
}

void TChatForm::MicSpeaking()
{
    // The holder is found by the model; no user is named in this broadcast.
    m_users.MarkHolderSpeaking();
    UserList->viewport()->update();
}

void TChatForm::MicReleased(const QString &user)
{
    // The row is released before the queue head is looked up, so the leaving holder is not
    // counted.
    m_users.Release(user);
    UserList->viewport()->update();
    const QString &own = m_dm.OwnName;
    if (user != own) {
        if (m_state.VoiceMode == u"3") {
            // The queue advances by itself: its head asks.
            const RoomUser *head = m_users.FirstHand();
            if (head && head->Name == own)
                SendFloorRequest(u"SetMic", own);
        } else if (m_state.VoiceMode == u"1") {
            // In admin voice ("2"), another user's release leaves the button unchanged.
            SetTalkButton(true);
        }
        return;
    }
    // If the own user was talking, this stops the capture and sends DelMic.
    if (TalkHint() == HintTalking)
        RecButClick();
    // Without a grant, for example in free voice, the button is left as VoiceCommandOFF set it.
    if (m_floor.MicGranted) {
        m_floor.MicGranted = false;
        if (ReleaseDisablesTalking(m_state.VoiceMode))
            SetTalkButton(false);
    }
}

// ---------------------------------------------------------------------------------
// The voice link

// Only the first room window has a voice link (m_voice); the others never capture.

bool TChatForm::VoiceLinkActive() const
{
    // m_voice is null outside the first room window, so these helpers report false there and do
    // nothing.
    return m_voice && m_voice->LinkActive();
}

bool TChatForm::VoiceCapturing() const
{
    return m_voice && m_voice->Capturing();
}

void TChatForm::StartVoiceCapture()
{
    // Without a voice link, the hint and requests can change while no audio is captured.
    if (m_voice)
        m_voice->StartCapture();
}

void TChatForm::StopVoiceCapture()
{
    if (m_voice)
        m_voice->StopCapture();
}
