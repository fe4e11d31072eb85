/*
 * The window of one chat room. It builds the toolbar, header, chat and live panes, user list and
 * banner, adds its own row to ChatFormTable under its form name, and receives the server's answers
 * through public methods such as UserEntered, UserLeft and ShowRoomRating. OpenRoom sets the
 * room's state and then shows the window; the first show starts the properties timer and, in the
 * window made while ChatFormTable was empty, the voice and video, while every show applies the
 * level rules again and asks for the room's owner and rating. Presence is kept twice: m_userTable
 * holds every reported name and m_users only the rows the level rules list. Leave runs once, from
 * the close or the destructor, and sends the exit requests and removes the table row.
 */
#include "TChatForm.h"

#include "RoomVoice.h"
#include "JpegCodec.h"
#include "TOptForm.h"
#include "TVideoCapture.h"
#include "VoicePipeline.h"

#include "ConversationWindows.h"
#include "Dialogs.h"
#include "LocalFiles.h"
#include "RoomTextChat.h"
#include "RoomUserDelegate.h"
#include "RoomUserView.h"
#include "Shell.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"
#include "UserRights.h"
#include "WebPane.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString StaffRoom = QStringLiteral("Staff Room");

// The room controls of the list menu: the floor's items (TChatFormFloor.cpp) and
// moderation's (TChatFormModeration.cpp). "Ban" has no action here (banning is done on
// the owner's panel and the support panel) and stays disabled.
const QStringList ModerationCaptions = {
    QStringLiteral("Remove Mic"), QStringLiteral("Bounce"),           QStringLiteral("Ban"),
    QStringLiteral("Red Dot"),    QStringLiteral("Remove Red Dot"),   QStringLiteral("Chat Room Control"),
    QStringLiteral("Voice Type"), QStringLiteral("Close Room"),       QStringLiteral("Remove All Hands"),
    QStringLiteral("Give Mic"),
};

QTimer *MakeTimer(QObject *owner, const QString &name, int interval)
{
    // Timers are made stopped: RoomPropertiesTimer starts at the first show and BannerTimer only
    // from StartBannerTimer.
    auto *timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

QPushButton *MakeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

QString TChatForm::FormNameOf(const QString &room)
{
    // This object name is what the FormName column of ChatFormTable stores and what
    // RoomWindows::WindowNamed matches.
    return QStringLiteral("room_") + SafeName(room);
}

TChatForm::TChatForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, ConversationWindows &conversations,
                     FloorSession &floor, const RoomJoin &join, bool favourite)
    : QWidget(nullptr, Qt::Window)
    , m_dm(dm)
    , m_res(res)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_conversations(conversations)
    , m_floor(floor)
    , m_userTable(RoomUserRules::MakeUserTable())
{
    // The window is freed after it closes, and RoomWindows sees that through its QPointer list.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(FormNameOf(join.Room));
    m_state.Room = join.Room;
    m_state.Category = join.Category;
    m_state.Favourite = favourite;
    setWindowTitle(join.Room);
    resize(760, 520);

    // The open-rooms table: the first room is the one made while it was empty.
    LocalTable &rooms = m_dm.ChatFormTable;
    // FirstRoom is read before the Append, so only a window made while no room row existed plays
    // and shows media.
    m_state.FirstRoom = rooms.IsEmpty();
    // The row holds both the room and the form name; RemoveRow deletes it again when the window
    // leaves.
    rooms.Append();
    rooms.SetText(u"Name", join.Room);
    rooms.SetText(u"FormName", objectName());

    // Once started at the first show, it asks for the room's properties every 5000 ms until the
    // window closes.
    RoomPropertiesTimer = MakeTimer(this, QStringLiteral("RoomPropertiesTimer"), 5000);
    // The zero interval is only a placeholder; StartBannerTimer sets the real one before each
    // start.
    BannerTimer = MakeTimer(this, QStringLiteral("BannerTimer"), 0);
    BannerTimer->setSingleShot(true);
    connect(RoomPropertiesTimer, &QTimer::timeout, this, &TChatForm::RoomPropertiesTimerTimer);
    connect(BannerTimer, &QTimer::timeout, this, &TChatForm::BannerTimerTimer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    RoomToolBar = new QToolBar(this);
    RoomToolBar->setObjectName(QStringLiteral("RoomToolBar"));
    RoomToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    RoomStatusAction = RoomToolBar->addAction(QStringLiteral("Room status"), this, &TChatForm::RoomStatusClick);
    AddFavoriteAction =
        RoomToolBar->addAction(QStringLiteral("Add room to favorites"), this, &TChatForm::AddFavoriteClick);
    // Enabled by the favourites' controller when it attaches to the window.
    ManageFavoritesAction = RoomToolBar->addAction(QStringLiteral("Room manage Favorites"));
    ManageFavoritesAction->setEnabled(false);
    RoomCloseAction = RoomToolBar->addAction(QStringLiteral("Room close"), this, &TChatForm::RoomCloseClick);
    layout->addWidget(RoomToolBar);
    layout->addWidget(BuildHeader());
    layout->addWidget(BuildAdminRow());

    auto *middle = new QSplitter(Qt::Horizontal, this);
    middle->setObjectName(QStringLiteral("MainSplitter"));
    ChatSplitter = new QSplitter(Qt::Horizontal, middle);
    ChatSplitter->setObjectName(QStringLiteral("ChatSplitter"));
    ChatSplitter->setHandleWidth(7);
    ChatPane = new RoomTextChat(dm, res, dialogs, shell, ChatSplitter);
    ChatPane->setObjectName(QStringLiteral("ChatPane"));
    ChatPane->SetRoom(join.Room);
    // The lambda reads m_state at each call, so the restriction that OpenRoom sets after
    // construction still reaches the chat pane.
    ChatPane->SetTextRestrictedInRoom([this] { return m_state.Own.Text; });
    connect(ChatPane, &RoomTextChat::EscapePressed, this, &TChatForm::RoomCloseClick);
    wbLive = new WebPane(shell, ChatSplitter);
    wbLive->setObjectName(QStringLiteral("wbLive"));
    ChatSplitter->addWidget(ChatPane);
    ChatSplitter->addWidget(wbLive);
    // The live pane is closed until the room's rating says it is live.
    ChatSplitter->setSizes({1, 0});
    wbLive->hide();

    auto *side = new QWidget(middle);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    UserList = new RoomUserView(side);
    UserList->setObjectName(QStringLiteral("UserList"));
    UserList->setModel(&m_users);
    m_delegate = new RoomUserDelegate(m_users, res, dm, UserList);
    UserList->setItemDelegate(m_delegate);
    UserList->setMinimumWidth(170);
    connect(UserList, &RoomUserView::MouseReleased, this, &TChatForm::ListMouseReleased);
    connect(UserList, &RoomUserView::RowDoubleClicked, this, &TChatForm::ListDoubleClicked);
    // The filter lets eventFilter pass key presses on the list to the chat pane's input.
    UserList->installEventFilter(this);
    sideLayout->addWidget(UserList, 1);
    sideLayout->addWidget(BuildMediaPanels());
    middle->addWidget(ChatSplitter);
    middle->addWidget(side);
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 0);
    layout->addWidget(middle, 1);

    BannerPanel = new QWidget(this);
    BannerPanel->setObjectName(QStringLiteral("BannerPanel"));
    auto *bannerLayout = new QVBoxLayout(BannerPanel);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    wbBanner = new WebPane(shell, BannerPanel);
    wbBanner->setObjectName(QStringLiteral("wbBanner"));
    wbBanner->setFixedHeight(71);
    // The banner strip folds away when its page can't be reached, instead of keeping its 71 pixels
    // empty.
    wbBanner->CollapseWhenUnavailable();
    wbBanner->Navigate(dm.SitePage(QStringLiteral("/ParlomexBanners.pmx")));
    bannerLayout->addWidget(wbBanner);
    layout->addWidget(BannerPanel);

    BuildListMenu();
    // Making this row current straight away lets CurrentWindow find the new window before it is
    // first activated.
    MakeRowCurrent();
}

TChatForm::~TChatForm()
{
    // A window destroyed without a close (the program's end) still leaves.
    Leave();
    // Voice and video end after Leave's exit requests, and the composing settings are saved last.
    EndVoice();
    EndVideo();
    ChatPane->SaveComposingSettings();
}

QWidget *TChatForm::BuildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    imRating = new QLabel(header);
    imRating->setObjectName(QStringLiteral("imRating"));
    // The general rating picture stands until ShowRoomRating replaces it.
    imRating->setPixmap(m_res.Pixmap(TResForm::Picture::imGeneral, 24));
    row->addWidget(imRating);
    lblOwner = new QLabel(QStringLiteral("Owner : "), header);
    lblOwner->setObjectName(QStringLiteral("lblOwner"));
    lblOwner->setTextFormat(Qt::PlainText);
    row->addWidget(lblOwner);
    lblMembers = new QLabel(QStringLiteral("Members : "), header);
    lblMembers->setObjectName(QStringLiteral("lblMembers"));
    lblMembers->setTextFormat(Qt::PlainText);
    row->addWidget(lblMembers);
    edNotice = new QLineEdit(header);
    edNotice->setObjectName(QStringLiteral("edNotice"));
    edNotice->setReadOnly(true);
    // The notice is read-only and cut at 400 characters.
    edNotice->setMaxLength(400);
    row->addWidget(edNotice, 1);
    lblUrl = new QLabel(header);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    lblUrl->setTextFormat(Qt::PlainText);
    lblUrl->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so a release on the address label is caught in eventFilter
    // instead.
    lblUrl->installEventFilter(this);
    lblUrl->hide();
    row->addWidget(lblUrl);
    lblStatus = new QLabel(header);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->hide();
    row->addWidget(lblStatus);
    return header;
}

QWidget *TChatForm::BuildMediaPanels()
{
    auto *panels = new QWidget(this);
    auto *column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);

    pnlAudio = new QWidget(panels);
    pnlAudio->setObjectName(QStringLiteral("pnlAudio"));
    auto *audio = new QHBoxLayout(pnlAudio);
    audio->setContentsMargins(0, 0, 0, 0);
    imSound = new QLabel(pnlAudio);
    imSound->setObjectName(QStringLiteral("imSound"));
    audio->addWidget(imSound);
    audio->addWidget(BuildTalkButton(pnlAudio));
    MuteButton = MakeButton(QStringLiteral("MuteButton"), QStringLiteral("Mute"), pnlAudio);
    connect(MuteButton, &QPushButton::clicked, this, &TChatForm::MuteButtonClick);
    audio->addWidget(MuteButton);
    RecordVolumeButton = MakeButton(QStringLiteral("RecordVolumeButton"), QStringLiteral("Rec. volume"), pnlAudio);
    RecordVolumeButton->setToolTip(QStringLiteral("Recording volume"));
    // The recording volume button works only when the mixer was found while the panel was built.
    RecordVolumeButton->setEnabled(m_mixer.Found().has_value());
    connect(RecordVolumeButton, &QPushButton::clicked, this, &TChatForm::RecordVolumeClick);
    audio->addWidget(RecordVolumeButton);
    BuildEchoSwitch(audio);
    column->addWidget(BuildFloorControls(panels));
    column->addWidget(pnlAudio);

    column->addWidget(BuildVideoPanel(panels));
    UpdateSoundPicture();
    return panels;
}

void TChatForm::BuildListMenu()
{
    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    // A hidden item that takes the selected user's name at each click on the list.
    SelectedNameItem = ListMenu->addAction(QString());
    SelectedNameItem->setVisible(false);
    PMItem = ListMenu->addAction(QStringLiteral("PM"), this, &TChatForm::PMClick);
    ViewProfileItem = ListMenu->addAction(QStringLiteral("View Profile"), this, &TChatForm::ViewProfileClick);
    AddBuddyItem = ListMenu->addAction(QStringLiteral("Add To Buddy List"), this, &TChatForm::AddBuddyClick);
    ViewWebCamItem = ListMenu->addAction(QStringLiteral("&View WebCam"), this, &TChatForm::ViewWebCame1Click);
    // Whispers and invitations are enabled by the favourites' controller when it
    // attaches to the window.
    WhisperItem = ListMenu->addAction(QStringLiteral("&Whisper"));
    WhisperItem->setEnabled(false);
    InviteFriendItem = ListMenu->addAction(QStringLiteral("Invite Friend...."));
    InviteFriendItem->setEnabled(false);
    ListMenu->addSeparator();
    RoomControlsMenu = ListMenu->addMenu(QStringLiteral("Room Controls"));
    RoomControlsMenu->setObjectName(QStringLiteral("RoomControlsMenu"));
    // Every room control starts disabled and hidden; ApplyRoomAdmin, EveryShow and the right-click
    // decide which appear, and ModerationItem finds them again by an object name equal to their
    // caption.
    for (const QString &caption : ModerationCaptions) {
        QAction *item = RoomControlsMenu->addAction(caption);
        item->setObjectName(caption);
        item->setEnabled(false);
        item->setVisible(false);
    }
    BuildFloorMenu();
    BuildModerationMenu();
}

QAction *TChatForm::ModerationItem(const QString &caption) const
{
    // A linear search of the submenu; null when no item has that caption.
    for (QAction *item : RoomControlsMenu->actions())
        if (item->objectName() == caption)
            return item;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Opening and showing

void TChatForm::OpenRoom(const RoomJoin &join)
{
    // The floor's switches belong to the whole session, so joining any room clears the granted
    // microphone.
    m_floor.MicGranted = false;
    // No RoomVoice exists yet at the join, so this only stores the codec; StartVoice loads it when
    // the first show creates the voice.
    SetRoomCodec(join.Codec);
    // The restrictions and admin status are set before show(), because the first showEvent applies
    // them through FirstShow.
    m_state.Own = RoomRestrictions::FromText(join.Restrictions);
    m_state.JoinedAsAdmin = join.AdminFlag == u"1";
    ApplyRoomAdmin(join.AdminFlag);

    show();
    KeepOnScreenAfterShow(*this);
    // The user list is asked for only after the window is shown, so the arrivals land in a visible
    // list.
    m_dm.SendRequest(u"GetChatUsers", {m_state.Room});

    const QLocale locale = QLocale::system();
    AddChatLine(QStringLiteral("<font size=\"3\" color=\"#555\">") +
                locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral("  ") +
                locale.toString(QTime::currentTime(), QLocale::LongFormat) + QStringLiteral("</font>"));
    AddChatLine(QStringLiteral("<font size=\"3\" color=\"#090\"><b>Parlomex: </b></font>"
                               "<font size=\"3\" color=\"#3366FF\">Welcome To <font size=\"3\" color=\"#c33\"><b>") +
                m_state.Room + QStringLiteral("</b></font></font>"));
    AddChatLine(QStringLiteral("<font size=\"2\" color=\"#555\"><b>") + join.WelcomeText +
                QStringLiteral("</b></font><hr>"));
}

void TChatForm::ApplyRoomAdmin(const QString &adminFlag)
{
    // Levels are compared as one-digit texts, which orders them like numbers. In a "Public Private
    // Rooms" category, in any case, an account below "4" is never room admin, whatever its flag;
    // elsewhere flag "1" or level "2" and up makes it admin. Example: level "3" there is no admin,
    // level "2" in another category is admin with flag "0".
    const bool publicPrivate =
        m_state.Category.toUpper() == u"PUBLIC PRIVATE ROOMS" && m_dm.AccountLevel < u"4";
    m_state.RoomAdmin = !publicPrivate && (adminFlag == u"1" || m_dm.AccountLevel >= u"2");
    const QStringList adminItems = {QStringLiteral("Remove Mic"), QStringLiteral("Red Dot"),
                                    QStringLiteral("Remove Red Dot"), QStringLiteral("Chat Room Control"),
                                    QStringLiteral("Voice Type"), QStringLiteral("Close Room"),
                                    QStringLiteral("Ban"), QStringLiteral("Remove All Hands"),
                                    QStringLiteral("Give Mic")};
    const QStringList hiddenItems = {QStringLiteral("Remove Mic"), QStringLiteral("Bounce"),
                                     QStringLiteral("Ban"), QStringLiteral("Red Dot"),
                                     QStringLiteral("Remove Red Dot"), QStringLiteral("Close Room"),
                                     QStringLiteral("Remove All Hands"), QStringLiteral("Give Mic")};
    pnlAdmin->setVisible(m_state.RoomAdmin);
    // "Bounce" and "Clear Room Text" are offered wherever the user is the room's admin.
    for (const QString &caption : {QStringLiteral("Bounce"), QStringLiteral("Clear Room Text")})
        ModerationItem(caption)->setVisible(m_state.RoomAdmin);
    // An admin shows adminItems and a non-admin hides hiddenItems; "Chat Room Control" and "Voice
    // Type" are not among the hidden ones, so once shown, for instance by EveryShow for staff,
    // they stay.
    if (m_state.RoomAdmin) {
        for (const QString &caption : adminItems)
            ModerationItem(caption)->setVisible(true);
    } else {
        for (const QString &caption : hiddenItems)
            ModerationItem(caption)->setVisible(false);
    }
}

void TChatForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system are skipped; only shows that the program makes run
    // the room's steps.
    if (event->spontaneous())
        return;
    ChatPane->LoadComposingSettings();
    // The flag makes FirstShow run for the first program-made show only.
    if (m_firstShowPending) {
        m_firstShowPending = false;
        FirstShow();
    }
    EveryShow();
}

void TChatForm::FirstShow()
{
    RoomPropertiesTimer->start();
    // The first room turns sound on and starts voice and video, then the site's bars may hide the
    // panels again.
    if (m_state.FirstRoom) {
        m_state.SoundOn = true;
        MuteButton->setVisible(true);
        StartVoice();
        StartVideo();
        const RestrictionSwitches &site = m_dm.Restrictions;
        pnlAudio->setVisible(true);
        pnlVideo->setVisible(true);
        ApplyRestrictions(site.videoBarred, site.voiceBarred, site.mediaBarred);
    } else {
        // Only the first room window plays and shows media.
        m_state.SoundOn = false;
        MuteButton->setVisible(false);
        pnlAudio->setVisible(false);
        pnlVideo->setVisible(false);
    }
    // The own restrictions apply in every window after the site's, so either can hide panels or
    // turn sound off; neither call shows anything again.
    ApplyRestrictions(m_state.Own.Video, m_state.Own.Voice, m_state.Own.All);
    // Only the first room window has a RoomVoice, so only there does the sound switch reach the
    // pipeline.
    if (m_voice)
        m_voice->SetSoundOn(m_state.SoundOn);
    UpdateSoundPicture();

    // The banner is asked for only at account level "0", with "0" as its first argument; at other
    // levels the panel is hidden.
    if (m_dm.AccountLevel != u"0")
        BannerPanel->hide();
    else
        m_dm.SendRequest(u"GetBanner", {QStringLiteral("0"), objectName(), m_state.Room});
    ChatPane->ResetComposing();
}

void TChatForm::ApplyRestrictions(bool video, bool voice, bool all)
{
    if (video || all) {
        pnlVideo->setVisible(false);
        // A video restriction also stops the own webcam publishing, not just the panel.
        StopPublishing();
    }
    if (voice || all) {
        MuteButton->setVisible(false);
        pnlAudio->setVisible(false);
        // A voice restriction turns sound off only in the state; FirstShow passes it to the voice
        // afterwards.
        m_state.SoundOn = false;
    }
}

void TChatForm::EveryShow()
{
    // Levels "3" and "4" count as staff and get the four room-wide controls at every show.
    const bool staff = m_dm.AccountLevel == u"3" || m_dm.AccountLevel == u"4";
    if (staff) {
        for (const QString &caption : {QStringLiteral("Chat Room Control"), QStringLiteral("Voice Type"),
                                       QStringLiteral("Close Room"), QStringLiteral("Ban")})
            ModerationItem(caption)->setVisible(true);
    }
    // Below level "3" a non-admin loses the control panel button; this method only ever disables
    // it.
    if (!m_state.RoomAdmin && m_dm.AccountLevel < u"3")
        btnRoomControlPanel->setEnabled(false);
    ApplyEchoRights();
    m_dm.SendRequest(Variant(QStringLiteral("GetRoomNoOwner")), {m_state.Category, m_state.Room});
    m_dm.SendRequest(Variant(QStringLiteral("GetRoomRate")), {m_state.Category, m_state.Room});
    // The count includes this window's own row. The close is queued so it runs after the show
    // event has finished rather than inside it.
    if (!MayOpenRooms(m_dm.UserRights, m_dm.ChatFormTable.RecordCount()))
        QMetaObject::invokeMethod(this, &TChatForm::CloseForced, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------
// Leaving

void TChatForm::RoomCloseClick()
{
    close();
}

void TChatForm::CloseByServer()
{
    // Leave then skips its requests but still removes the row and emits Closed.
    m_leaveQuietly = true;
    CloseForced();
}

void TChatForm::CloseForced()
{
    // The flag lets closeEvent pass even for the staff room at level "4".
    m_closeAllowed = true;
    close();
}

void TChatForm::closeEvent(QCloseEvent *event)
{
    // Staff keep the staff's room open; only the server or the program's end closes it.
    if (!m_closeAllowed && m_state.Room == StaffRoom && m_dm.AccountLevel == u"4") {
        event->ignore();
        return;
    }
    // Both timers stop, so no more property or banner requests go out after leaving.
    RoomPropertiesTimer->stop();
    BannerTimer->stop();
    Leave();
    QWidget::closeEvent(event);
}

void TChatForm::Leave()
{
    // Both the close and the destructor call this; the second call returns here.
    if (m_left)
        return;
    m_left = true;
    if (!m_leaveQuietly) {
        const QString &own = m_dm.OwnName;
        // The order is hand, microphone, webcam, then exit: the hand is sent only if the own row
        // holds it and VCapOFF only while publishing.
        if (OwnRowHolds(&RoomUser::Hand))
            m_dm.SendRequest(u"SetHand", {own, m_state.Room, m_state.Category});
        m_dm.SendRequest(u"DelMic", {own, m_state.Room, m_state.Category});
        if (m_state.Publishing)
            m_dm.SendRequest(u"VCapOFF", {own, m_state.Room, m_state.Category});
        // ExitRoom takes the favourite form and the invisible marker, which stays empty unless it
        // was set to "Inv".
        m_dm.SendRequest(Variant(QStringLiteral("ExitRoom")),
                        {own, m_state.Category, m_state.Room, m_state.InvisibleMarker});
    }
    // The row goes and Closed is emitted even on a quiet leave.
    RemoveRow();
    Q_EMIT Closed(this);
}

bool TChatForm::OwnRowHolds(bool RoomUser::*mark) const
{
    const RoomUser *own = m_users.Find(m_dm.OwnName);
    // False when the own name isn't in m_users, as when the level rules don't list it.
    return own && own->*mark;
}

void TChatForm::RemoveRow()
{
    LocalTable &rooms = m_dm.ChatFormTable;
    // Locate makes the matching row current and Delete removes the current one, so only this
    // window's row goes; no match deletes nothing.
    if (rooms.Locate(u"FormName", objectName()))
        rooms.Delete();
}

void TChatForm::MakeRowCurrent()
{
    m_dm.ChatFormTable.Locate(u"FormName", objectName());
}

bool TChatForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Activation makes this window's row current, so CurrentWindow and push-to-talk act on it,
        // and stops the chat pane's flashing.
        MakeRowCurrent();
        ChatPane->StopFlashing();
    }
    return QWidget::event(event);
}

void TChatForm::mousePressEvent(QMouseEvent *event)
{
    // A free area of the window drags it.
    if (event->button() == Qt::LeftButton) {
        // Where the platform can move the window itself the press ends here; otherwise the offset
        // is kept for mouseMoveEvent.
        if (QWindow *window = windowHandle(); window && window->startSystemMove())
            return;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TChatForm::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows the cursor while the left button is held and an offset was recorded.
    if ((event->buttons() & Qt::LeftButton) && !m_dragOffset.isNull())
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------------
// Requests

QString TChatForm::Variant(const QString &command) const
{
    // Example: "GetRoomRate" becomes "GetRoomRateF" for a favourite room and stays as it is
    // otherwise.
    return m_state.Favourite ? command + u'F' : command;
}

void TChatForm::RoomPropertiesTimerTimer()
{
    m_dm.SendRequest(Variant(QStringLiteral("GetRoomProperties")), {m_state.Category, m_state.Room});
}

void TChatForm::BannerTimerTimer()
{
    BannerTimer->stop();
    // The timed request sends an empty first argument, where the first show sends "0".
    m_dm.SendRequest(u"GetBanner", {QString(), objectName(), m_state.Room});
}

// ---------------------------------------------------------------------------------
// Presence

bool TChatForm::UserPresent(const QString &user) const
{
    return m_userTable.IndexOf(u"Name", user) >= 0;
}

void TChatForm::UserEntered(const RoomArrival &arrival)
{
    // A name already in m_userTable is a duplicate arrival and changes nothing.
    if (UserPresent(arrival.Name))
        return;
    // Every arrival goes into m_userTable, even one the level rules or the own-room rule keep off
    // the list, so UserPresent and UserLeft still know of it.
    m_userTable.Append();
    m_userTable.SetText(u"Name", arrival.Name);
    m_userTable.SetText(u"Owner", arrival.RoomAdmin);

    const bool invisible = arrival.Invisible == u"Inv";
    if (!RoomUserRules::Lists(m_dm.AccountLevel, arrival.Level, invisible))
        return;
    // A staff account that arrives invisibly records "Inv", which its ExitRoom request later
    // carries.
    if (m_dm.AccountLevel >= u"3" && invisible && arrival.Name == m_dm.OwnName)
        m_state.InvisibleMarker = QStringLiteral("Inv");
    // In the own private room the own name is never a visible row.
    if (RoomUserRules::IsOwnPrivateRoomName(arrival.Name, m_state.Room, m_dm.OwnName))
        return;
    // RowOf forces the row's restriction flags from the own restrictions unless the arrival is a
    // room admin.
    const RoomUser row = RoomUserRules::RowOf(arrival, m_state.Own);
    m_users.Add(row);
    FloorUserEntered(row);
}

void TChatForm::UserLeft(const QString &user, const QString &reason, const QString &byWhom)
{
    // An unknown name changes nothing and adds no line; Locate makes the found row current for
    // Delete.
    if (!m_userTable.Locate(u"Name", user))
        return;
    m_userTable.Delete();
    m_users.Remove(user);
    // A bounce adds the bounce line and then the left line; reason "Inv" adds no line; any other
    // reason adds only the left line.
    if (reason == u"Bounced")
        AddChatLine(RoomUserRules::BouncedLine(user, byWhom));
    if (reason != u"Inv")
        AddChatLine(RoomUserRules::LeftLine(user));
}

void TChatForm::ShowJoinNotice(const QString &user)
{
    // Not for the own arrival (the welcome lines said it), nor inside the own room.
    if (user == m_dm.OwnName || m_dm.ChatFormTable.IndexOf(u"Name", m_dm.OwnName) >= 0)
        return;
    AddChatLine(RoomUserRules::JoinedLine(user));
}

void TChatForm::SetInvisibleMarker(const QString &flag)
{
    // Only "Inv" is stored; any other flag leaves the marker as it was, so this never clears it.
    if (flag == u"Inv")
        m_state.InvisibleMarker = flag;
}

void TChatForm::SetUserColour(const QString &user, int colour)
{
    m_users.SetColour(user, colour);
}

void TChatForm::SetWebcamMark(const QString &user, bool on)
{
    if (!m_userTable.Locate(u"Name", user))
        return;
    // The VCap column holds "1" while the webcam is on and an empty text otherwise.
    m_userTable.SetText(u"VCap", on ? QStringLiteral("1") : QString());
    m_users.SetWebcam(user, on);
    UserList->viewport()->update();
    // Only the own webcam's end, not its start, reaches OwnWebcamEnded.
    if (user == m_dm.OwnName && !on)
        OwnWebcamEnded();
}

void TChatForm::AddChatLine(const QString &html)
{
    ChatPane->AddChatLine(html);
}

// ---------------------------------------------------------------------------------
// The header

void TChatForm::ShowRoomRating(const QString &rating, const QString &url, const QString &liveFlag)
{
    const QString letter = rating.toUpper();
    // The rating letter is read in any case: empty or "G" gives the general picture, "R" and "H"
    // their own, and any other letter keeps the picture as it was.
    if (letter.isEmpty() || letter == u"G")
        imRating->setPixmap(m_res.Pixmap(TResForm::Picture::imGeneral, 24));
    else if (letter == u"R")
        imRating->setPixmap(m_res.Pixmap(TResForm::Picture::imRestricted, 24));
    else if (letter == u"H")
        imRating->setPixmap(m_res.Pixmap(TResForm::Picture::imHelp, 24));
    lblUrl->setText(QStringLiteral("Room URL : ") + url);
    lblUrl->setToolTip(url);
    // The pane opens only while hidden, so later live ratings don't resize it, and an empty flag
    // doesn't close it.
    if (!liveFlag.isEmpty() && wbLive->isHidden())
        OpenLivePane();
}

void TChatForm::OpenLivePane()
{
    const int chatWidth = ChatPane->width();
    // Example: a chat width of 600 gives 300 + 50 = 350 for the live pane and 250 for the chat; at
    // width 80 the live pane gets 90 and the chat is held at 1.
    const int liveWidth = int(std::lround(chatWidth / 2.0)) + 50;
    wbLive->show();
    ChatSplitter->setSizes({std::max(chatWidth - liveWidth, 1), liveWidth});
    // The page is named after the room number as ShowRoomOwner last set it.
    wbLive->Navigate(m_dm.SitePage(QStringLiteral("/Live-Parlomex-") + m_state.RoomNumber));
}

void TChatForm::UrlLabelClick()
{
    const QString text = lblUrl->text();
    // The first colon is the one after "Room URL", so any colons of the address itself stay in the
    // text that is opened.
    const int colon = text.indexOf(u':');
    if (colon < 0)
        return;
    m_shell.OpenUrl(QUrl(text.mid(colon + 1).trimmed()));
}

bool TChatForm::eventFilter(QObject *watched, QEvent *event)
{
    // The release isn't consumed, so the label's normal handling still runs.
    if (watched == lblUrl && event->type() == QEvent::MouseButtonRelease)
        UrlLabelClick();
    // Typing on the user list goes to the input line, as anywhere else in the window.
    if (watched == UserList && event->type() == QEvent::KeyPress &&
        ChatPane->PreviewKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TChatForm::ShowRoomProperties(const QString &owner, const QString &members)
{
    lblOwner->setText(QStringLiteral("Owner : ") + owner);
    lblMembers->setText(QStringLiteral("Members : ") + members);
}

void TChatForm::ShowRoomOwner(const QString &number, const QString &owner)
{
    m_state.RoomNumber = number;
    m_state.Owner = owner;
}

void TChatForm::SetRoomNotice(const QString &text)
{
    edNotice->setText(text);
    // The cursor goes back to the start so a notice longer than the field shows its beginning.
    edNotice->setCursorPosition(0);
}

void TChatForm::SetRoomCodec(const QString &codec)
{
    m_state.Codec = codec;
    // Only the window with a RoomVoice loads the codec; every other window just keeps its name.
    if (m_voice)
        m_voice->LoadVoiceCodec(codec);
}

void TChatForm::SetStatusText(const QString &text)
{
    lblStatus->setText(text);
}

void TChatForm::StartBannerTimer(int seconds)
{
    wbBanner->Navigate(m_dm.SitePage(QStringLiteral("/ParlomexBanners.pmx")));
    // A non-positive time only reloads the banner page and leaves any running timer as it was.
    if (seconds <= 0)
        return;
    BannerTimer->stop();
    // Example: 30 seconds gives 30000 ms and one GetBanner request, since the timer is
    // single-shot.
    BannerTimer->setInterval(seconds * 1000);
    BannerTimer->start();
}

// ---------------------------------------------------------------------------------
// Toolbar and audio buttons

void TChatForm::RoomStatusClick()
{
    // The fields of the message box are separated by carriage returns.
    m_dialogs.Show(Dialogs::Kind::Message,
                   QStringLiteral("Group : ") + m_state.Category + QStringLiteral("\rRoom Name :") + m_state.Room +
                       QStringLiteral("\rRoom no: ") + m_state.RoomNumber + QStringLiteral("\rOwner : ") +
                       m_state.Owner,
                   this);
}

void TChatForm::AddFavoriteClick()
{
    // The favourite is stored as "Category(Room)" for the own name in the program's folder.
    AddFavoriteRoom(m_state.Category + u'(' + m_state.Room + u')', m_dm.OwnName, m_dm.ProgramFolder());
    m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Room had been added successfully"), this);
}

void TChatForm::MuteButtonClick()
{
    // Sound can always be turned off but only turned on while the site bars neither voice nor
    // media; MuteVoice runs in every case.
    if (m_state.SoundOn) {
        m_state.SoundOn = false;
        AddChatLine(QStringLiteral("<font size=\"2\" color=\"Red\"><b>Parlomex > Sound Off.</b></font>"));
    } else if (!m_dm.Restrictions.voiceBarred && !m_dm.Restrictions.mediaBarred) {
        m_state.SoundOn = true;
        AddChatLine(QStringLiteral("<font size=\"2\" color=\"Red\"><b>Parlomex > Sound On.</b></font>"));
    }
    MuteVoice();
    UpdateSoundPicture();
}

void TChatForm::UpdateSoundPicture()
{
    // The voice link's state where there is one; the sound switch in other windows.
    const bool on = m_voice ? m_voice->LinkActive() : m_state.SoundOn;
    imSound->setPixmap(m_res.Pixmap(on ? TResForm::Picture::SoundON : TResForm::Picture::SoundOFF, 24));
}

// ---------------------------------------------------------------------------------
// Voice of the first room window

void TChatForm::StartVoice()
{
    // Only FirstShow of the first room window calls this, so m_voice stays null in every other
    // window.
    m_voice = new RoomVoice(m_dm, m_state.Room, this);
    m_voice->Pipeline().SetReverb(RoomReverb);
    connect(m_voice, &RoomVoice::LinkChanged, this, &TChatForm::UpdateSoundPicture);
    // A codec stored at the join is loaded before the link connects.
    if (!m_state.Codec.isEmpty())
        m_voice->LoadVoiceCodec(m_state.Codec);
    m_voice->Connect();
}

void TChatForm::MuteVoice()
{
    if (!m_voice)
        return;
    // Sound off closes the voice link; sound on opens it again.
    m_voice->SetSoundOn(m_state.SoundOn);
    // Example: sound on with the link down connects it; sound off disconnects it; sound on with
    // the link up only switches playback.
    if (m_state.SoundOn && !m_voice->LinkActive())
        m_voice->Connect();
    else if (!m_state.SoundOn)
        m_voice->Disconnect();
}

void TChatForm::EndVoice()
{
    if (!m_voice)
        return;
    // The devices stop before the link closes.
    m_voice->StopVoiceDevices();
    m_voice->Disconnect();
}

void TChatForm::RecordVolumeClick()
{
    m_mixer.Start();
}

// ---------------------------------------------------------------------------------
// The user list's mouse and menu

void TChatForm::ListMouseReleased(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos)
{
    // A click off the rows gives a null user; a row must also be in m_userTable to count.
    const RoomUser *user = m_users.At(index);
    if (!user || !UserPresent(user->Name))
        return;
    // Any button selects the user for the menu's actions; only the right button opens the menu.
    m_state.SelectedUser = {user->Name, user->Level, user->Restrictions};
    SelectedNameItem->setText(user->Name);
    if (button != Qt::RightButton)
        return;
    const QString level = m_dm.AccountLevel;
    // Each right-click shows "Ban" at level "4" only, whatever ApplyRoomAdmin or EveryShow set
    // before.
    ModerationItem(QStringLiteral("Ban"))->setVisible(level == u"4");
    RoomControlsMenu->menuAction()->setVisible(level == u"3" || level == u"4" || m_state.RoomAdmin);
    ListMenu->popup(globalPos);
}

void TChatForm::ListDoubleClicked(const QModelIndex &index)
{
    const RoomUser *user = m_users.At(index);
    // Double-clicking the own row does nothing.
    if (!user || user->Name == m_dm.OwnName)
        return;
    m_state.SelectedUser = {user->Name, user->Level, user->Restrictions};
    SelectedNameItem->setText(user->Name);
    const QString &own = m_dm.AccountLevel;
    const bool moderator = m_state.RoomAdmin || own == u"2" || own == u"3" || own == u"4";
    const bool staffUser = user->Level == u"2" || user->Level == u"3" || user->Level == u"4";
    // Example: a room admin double-clicking a level "1" user toggles the red dot, while on a level
    // "2" user it opens a private message.
    if (!moderator || staffUser)
        PMClick();
    else
        ToggleRedDot();
}

void TChatForm::PMClick()
{
    const TChatFormState::Selected &user = m_state.SelectedUser;
    if (user.Name.isEmpty())
        return;
    const QString &own = m_dm.AccountLevel;
    // Levels "0" and "1" may not write privately to levels "3" and "4"; they get a message box
    // instead.
    if ((own == u"0" || own == u"1") && user.Level >= u"3") {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("You can not do private message to user ( ") + user.Name + QStringLiteral(" )"),
                       this);
        return;
    }
    m_conversations.OpenConversationWith(user.Name, 0);
}

void TChatForm::ViewProfileClick()
{
    const QString &user = m_state.SelectedUser.Name;
    if (user.isEmpty())
        return;
    // The flag is set before the two requests go out.
    m_dm.ProfileRequestPending = true;
    m_dm.SendRequest(u"GetUserIdDColor", {user});
    m_dm.SendRequest(u"GetInfo", {user});
}

void TChatForm::AddBuddyClick()
{
    const QString &user = m_state.SelectedUser.Name;
    if (user.isEmpty() || user == m_dm.OwnName)
        return;
    // The buddy request goes out only when neither user table lists the name; otherwise a box
    // built from the program's texts 19 and 20 is shown.
    if (m_dm.AUserTable.IndexOf(u"Name", user) < 0 && m_dm.PUserTable.IndexOf(u"Name", user) < 0) {
        m_dm.SendRequest(u"AddCList", {m_dm.OwnName, user});
        return;
    }
    m_dialogs.Show(Dialogs::Kind::Information, m_dm.Text(19) + u' ' + user + u' ' + m_dm.Text(20), this);
}
