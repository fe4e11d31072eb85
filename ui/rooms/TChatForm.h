#pragma once

#include "FloorSession.h"
#include "GraphConfig.h"
#include "LocalTable.h"
#include "ModerationRules.h"
#include "RoomUserModel.h"
#include "TChatFormMixer.h"
#include "TChatFormState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ConversationWindows;
class JpegCodec;
class MediaLink;
class TOptForm;
class TVideoCapture;
class TfrmViewWebCam;
class Dialogs;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QBoxLayout;
class ReverbSwitch;
class QToolBar;
class RoomTextChat;
class RoomVoice;
class RoomUserDelegate;
class RoomUserView;
class Shell;
class TDM;
class TResForm;
class WebPane;

// The window of one room: the header (rating, owner, members, notice), the text chat,
// the user list, the audio and video panels and the banner. Its object name is
// "room_" + SafeName(room); its row in the data module's ChatFormTable lives as long as
// it does and becomes current when the window is made and whenever it is activated.
// Closing it leaves the room: the leave requests go out inside the close handling, and
// the window frees itself.
class TChatForm : public QWidget
{
    Q_OBJECT

public:
    // Window names are "room_" + SafeName(room).
    static QString FormNameOf(const QString &room);

    // Made for a room the server has just let the user into; appends the ChatFormTable
    // row (first room = the table was empty), and starts loading the banner page.
    TChatForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, ConversationWindows &conversations,
              FloorSession &floor, const RoomJoin &join, bool favourite);
    ~TChatForm() override;

    const TChatFormState &State() const { return m_state; }
    QString Room() const { return m_state.Room; }
    QString FormName() const { return objectName(); }
    // True once the window has left its room (it is closing).
    bool HasLeft() const { return m_left; }

    // The join answer's part after the window exists: codec, own restrictions, the room
    // admin decision, showing, GetChatUsers and the three welcome lines.
    void OpenRoom(const RoomJoin &join);

    // Operations of the server's messages.
    void ShowJoinNotice(const QString &user);
    void UserEntered(const RoomArrival &arrival);
    void UserLeft(const QString &user, const QString &reason, const QString &byWhom);
    void SetInvisibleMarker(const QString &flag);
    void SetUserColour(const QString &user, int colour);
    void SetWebcamMark(const QString &user, bool on);
    void ShowRoomRating(const QString &rating, const QString &url, const QString &liveFlag);
    void ShowRoomProperties(const QString &owner, const QString &members);
    void ShowRoomOwner(const QString &number, const QString &owner);
    void SetRoomNotice(const QString &text);
    void SetRoomCodec(const QString &codec);
    void SetStatusText(const QString &text);
    void StartBannerTimer(int seconds);
    // One line into the history and the pane.
    void AddChatLine(const QString &html);

    // Floor control: the server's broadcasts (TChatFormFloor.cpp).
    void ApplyVoiceMode(const QString &mode, const QString &room, const QString &roleText, const QString &notice);
    void HandChanged(const QString &user);
    void ClearHands();
    void MicGranted(const QString &user);
    void MicSpeaking();
    void MicReleased(const QString &user);
    // The talk button: starts talking when idle, stops when talking.
    void RecButClick();
    // The push-to-talk key pressed while this is the current room window.
    void PushToTalk();
    void RaiseHandClick();
    // The "Voice Type" sub-items: mode "1", "2" or "3".
    void VoiceTypeClick(const QString &mode);
    void RemoveAllHandsClick();
    void RemoveMicClick();
    void GiveMicClick();

    // Moderation (TChatFormModeration.cpp): the list menu's items on the selected user,
    // the room-wide actions of the admin row, and the server's restrictions. Refused
    // actions show the rights table's text and send nothing.
    void BounceClick();
    void RedDotClick();
    void RemoveRedDotClick();
    // The "Red Dot" (restricted) and "Allow" sub-items of "Chat Room Control".
    void RestrictKindClick(ModerationRules::Kind kind, bool restricted);
    // A double-click that moderates: the selected user's full red dot on or off.
    void ToggleRedDot();
    void CloseRoomClick();
    void ClearRoomTextClick();
    void RedDotNewUserClick(bool checked);
    void TemporaryBlockClick();
    void UnBlockClick();
    void ComplainClick();
    void RoomControlPanelClick();
    // RSetRoomRDot for this room; SetRDot (after the site-wide switches changed).
    void ApplyRoomRestrictions(const QString &user, const QString &text);
    void ApplySiteRestrictions(const QString &user, const QString &text);
    void ClearRoomText();
    void ShowComplaintResult(const QString &text);

    // The server ended the own membership (the own ChatOffLine, the room closed): the
    // window closes without sending the leave requests again.
    void CloseByServer();
    // Closes whatever the room (the program is ending).
    void CloseForced();

    // The user list.
    bool UserPresent(const QString &user) const;
    const LocalTable &UserTable() const { return m_userTable; }
    RoomUserModel &Users() { return m_users; }

    // Handlers, public so that tests run them instead of waiting or clicking.
    void RoomPropertiesTimerTimer();
    void BannerTimerTimer();
    void RoomStatusClick();
    void AddFavoriteClick();
    void RoomCloseClick();
    void MuteButtonClick();
    void RecordVolumeClick();
    void buEchoClick();
    void PMClick();
    void ViewProfileClick();
    void AddBuddyClick();
    void UrlLabelClick();
    // Mouse on the list.
    void ListMouseReleased(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos);
    void ListDoubleClicked(const QModelIndex &index);

    // Controls, under their names.
    RoomTextChat *ChatPane;
    RoomUserView *UserList;
    QLabel *imRating;
    QLabel *lblOwner;
    QLabel *lblMembers;
    QLineEdit *edNotice;
    QLabel *lblUrl;
    QLabel *lblStatus;
    QSplitter *ChatSplitter;
    WebPane *wbLive;
    QWidget *BannerPanel;
    WebPane *wbBanner;
    QToolBar *RoomToolBar;
    QAction *RoomStatusAction;
    QAction *AddFavoriteAction;
    QAction *ManageFavoritesAction;
    QAction *RoomCloseAction;
    QWidget *pnlAudio;
    QLabel *imSound;
    QPushButton *MuteButton;
    QPushButton *RecordVolumeButton;
    QPushButton *SpeakButton; // the talk button; its hint is "Voice" or "Stop"
    QLabel *lblVoiceType;
    QPushButton *RaiseHandButton;
    QPushButton *buEcho; // the echo switch; its caption names the next action
    // The reverb of the capture chain and whether it is on (the settings window's echo
    // button finds it as the child named ReverbSwitch::ObjectName).
    ReverbSwitch *RoomReverb;
    QWidget *pnlVideo;
    QMenu *ListMenu;
    QAction *SelectedNameItem; // the first, hidden item: the selected user's name
    QAction *PMItem;
    QAction *ViewProfileItem;
    QAction *AddBuddyItem;
    QAction *ViewWebCamItem;
    QAction *WhisperItem;
    QAction *InviteFriendItem;
    QMenu *RoomControlsMenu;
    QMenu *VoiceTypeMenu; // "Allow Mic", "Red Dot New User", "Auto Voice"
    QTimer *RoomPropertiesTimer;
    QTimer *BannerTimer;
    // Moderation controls: the admin row and the list menu's items.
    QWidget *pnlAdmin;
    QPushButton *btnCloseRoom;
    QPushButton *btnClearText;
    QPushButton *btnRoomControlPanel;
    QCheckBox *chkRedDotNewUser;
    QMenu *ChatRoomControlMenu;
    QAction *TemporaryBlockItem;
    QAction *UnBlockItem;
    QAction *ComplainItem;

    // The voice link and pipeline; null in any room window but the first, and before
    // the first show.
    RoomVoice *Voice() const { return m_voice; }

    // Webcam (TChatFormWebcam.cpp): the first room window's video link, publishing the
    // own camera, the camera window and the viewers of others' webcams.
    void VideoPublishClick(); // "Start My Cam" / "End Cam"
    void VShowButClick();     // "View" / "Hide": the video panel
    void VOptButClick();      // "Video": the camera window
    void ViewWebCame1Click(); // "&View WebCam" for the selected user
    void CapTimerTimer();
    void VCaptureBitmapGrabbed(const QImage &picture);
    void DVClientRead(const QByteArray &blob);
    // The camera window's commands for this room's capture.
    void SetCamera();
    void CloseCamera();
    void SetCaptureInterval(int ms);
    void ListDeviceDialogs();
    // How many webcam viewers are open in all room windows of the session.
    void SetOpenViewerCount(std::function<int()> count) { m_openViewerCount = std::move(count); }
    int OwnViewerCount() const;
    TfrmViewWebCam *Viewer(const QString &user) const;
    const LocalTable &Webcams() const { return m_webcame; }
    TOptForm *CameraWindow() const;
    // Null in any room window but the first, and before the first show.
    MediaLink *Video() const { return m_video; }
    QWidget *pnlVideoView;    // the video panel: the camera picture or the preview
    QLabel *imCamera;
    TVideoCapture *VCapture;
    QLabel *VideoStat;        // the video link's state
    QPushButton *buVedioPublish;
    QPushButton *VShowBut;
    QPushButton *VOptBut;
    QTimer *CapTimer;

    // The list menu's moderation items, by caption ("Red Dot", "Ban", ...).
    QAction *ModerationItem(const QString &caption) const;

Q_SIGNALS:
    // The window's last act before it goes (its ChatFormTable row is gone already).
    void Closed(TChatForm *window);
    // Moderation windows the room's controller opens: the bounce note, the owner's
    // panel (after the rights allowed it) and the complaint window.
    void BounceRequested(TChatForm *window, const QString &target, const QString &targetLevel);
    void OwnerPanelRequested(TChatForm *window);
    void ComplaintRequested(TChatForm *window, const QString &target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *BuildHeader();
    QWidget *BuildMediaPanels();
    void BuildListMenu();
    void FirstShow();
    void EveryShow();
    // Hides what the restrictions bar: video the video panel; voice the Mute button and
    // the audio panel (sound off); all media both panels (sound off).
    void ApplyRestrictions(bool video, bool voice, bool all);
    void ApplyRoomAdmin(const QString &adminFlag);
    void MakeRowCurrent();
    void RemoveRow();
    // The leave requests, once.
    void Leave();
    QString Variant(const QString &command) const; // the "F" form for a favourite room
    bool OwnRowHolds(bool RoomUser::*mark) const;
    void UpdateSoundPicture();
    void OpenLivePane();
    // The voice link and pipeline, first room window only: opened in the first show,
    // closed by Mute and reopened, ended with the window.
    void StartVoice();
    void MuteVoice();
    void EndVoice();
    void BuildEchoSwitch(QBoxLayout *row);
    // Webcam (TChatFormWebcam.cpp).
    QWidget *BuildVideoPanel(QWidget *parent);
    // Makes the video link when missing and opens it when down.
    void StartVideo();
    void EndVideo();
    void VideoLinkChanged(bool active);
    void PrepareCamera();
    void StartPublishing();
    void StopPublishing();
    // Stops the camera and the frames; tellRoom: VCapOFF goes out.
    void StopCapture(bool tellRoom);
    bool VideoBarred() const;
    void ViewerClosed(const QString &user);
    // The server ended the own publishing (a restriction, say): the camera stops here too.
    void OwnWebcamEnded();
    void ApplyEchoRights();

    // Moderation (TChatFormModeration.cpp).
    QWidget *BuildAdminRow();
    void BuildModerationMenu();
    // The rights case of an action by the own user on the selected user.
    ModerationRights::Case CaseOnSelected() const;
    // Allowed, or the refusal shown (when the rights table shows it) and false.
    bool Permits(ModerationRights::Action action, const ModerationRights::Case &c);
    void SendRedDot(const QString &restrictions);
    // A row takes a restriction text; a raised hand the text bars is lowered.
    void UpdateRowRestrictions(const QString &user, const QString &text);
    // The own controls follow what is barred now, in the room and site-wide.
    void FollowRestrictions();

    // Floor control (TChatFormFloor.cpp).
    QPushButton *BuildTalkButton(QWidget *parent);
    // The hand button and the voice-type label.
    QWidget *BuildFloorControls(QWidget *parent);
    void BuildFloorMenu();
    bool HasAdminRights() const;
    bool SpeakingBarredSiteWide() const;
    // Sends a floor request naming `user`, the room and its category.
    void SendFloorRequest(const char16_t *command, const QString &user);
    // Enabled with the microphone picture, or disabled with the microphone-off one; the
    // room's own voice restriction keeps it disabled.
    void SetTalkButton(bool enabled);
    void SetTalkHint(const QString &hint);
    QString TalkHint() const;
    // A member already holding the microphone is listed (the room's list comes after
    // the mode message): in free voice the floor is taken.
    void FloorUserEntered(const RoomUser &row);
    void VoiceCommandON();
    void VoiceCommandOFF();
    // The voice link of the first room window.
    bool VoiceLinkActive() const;
    bool VoiceCapturing() const;
    void StartVoiceCapture();
    void StopVoiceCapture();

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    ConversationWindows &m_conversations;
    DesktopMixer m_mixer;
    TChatFormState m_state;
    FloorSession &m_floor;
    LocalTable m_userTable;
    RoomUserModel m_users;
    RoomUserDelegate *m_delegate;
    RoomVoice *m_voice = nullptr; // first room window only
    bool m_firstShowPending = true;
    bool m_left = false;          // the leave requests went out
    bool m_closeAllowed = false;  // a close that no rule may refuse
    bool m_leaveQuietly = false;  // the server ended the membership already
    QPoint m_dragOffset;
    MediaLink *m_video = nullptr; // first room window only
    std::unique_ptr<JpegCodec> m_jpeg;
    TGraphConfig m_camConfig;
    LocalTable m_webcame; // Name: the watched user, ids: the viewer's number
    QPointer<TOptForm> m_optForm;
    std::function<int()> m_openViewerCount;
};
