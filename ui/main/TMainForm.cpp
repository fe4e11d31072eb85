/*
 * Runs the messenger's main window in two stages: a login panel, and then, once the server accepts
 * the login, a contact panel with the menu bar. Timers drive the session. timerServer ticks the
 * server link until ServerTimerTick reports it is done, AutoTimer and secondTimer count down an
 * automatic login, and OthersOnline asks for the contact list one event-loop turn after being
 * started. Most actions send requests through TDM and StatusRequests or open site pages in the
 * desktop browser, and answers come back through public setters such as ShowContactPanel. A close
 * runs only once m_closing is set; before that it goes through RequestExit.
 */
#include "TMainForm.h"

#include "ContactLookup.h"
#include "ContactModel.h"
#include "ContactTree.h"
#include "CurrentRoomWindow.h"
#include "Dialogs.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "HotKeyBackend.h"
#include "InfoTicker.h"
#include "LocalFiles.h"
#include "LoginRequest.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "ServerTimer.h"
#include "Shell.h"
#include "StatusRequests.h"
#include "SystemFacts.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "TfrmdownloadClick.h"
#include "TfrmloginWait.h"
#include "TIMData.h"
#include "WebPane.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Longest member name the name box accepts.
constexpr int kNameLength = 45;
constexpr int kLoginWidth = 271;
constexpr int kLoggedInHeight = 550;
// Seconds the automatic-login countdown label starts from.
constexpr int kCountdownStart = 5;
// Largest profile photo file in bytes; a file of 1,048,576 bytes is already refused.
constexpr qint64 kLargestPhoto = 1024000;
constexpr int kF12 = 123; // the virtual-key code of the hot key file's convention
// Key under which the window position is read and written.
const QString kPositionKey = QStringLiteral("main");

// The timer is made stopped, and each caller starts it when needed.
QTimer *MakeTimer(QObject *parent, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setInterval(interval);
    return timer;
}

// Flat tool button for the contact panel's header row.
QToolButton *SmallButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds both panels and the menus up front, shows only the login panel and places the window; the
// server timer starts only at the first show.
TMainForm::TMainForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, PasswordStore &passwords,
                     QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::CustomizeWindowHint),
      m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell), m_passwords(passwords)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("PARLOMEX"));
    setWindowIcon(res.Icon(TResForm::Picture::OnImage));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(193, 218, 242));
    setPalette(palette);
    setAutoFillBackground(true);

    timerServer = MakeTimer(this, 500);
    AutoTimer = MakeTimer(this, 15000);
    secondTimer = MakeTimer(this, 1000);
    // The contact list is asked for as soon as the login is accepted: the tick comes at
    // the next turn of the event loop, once the whole answer to the login is handled.
    OthersOnline = MakeTimer(this, 0);
    connect(timerServer, &QTimer::timeout, this, &TMainForm::timerServerTimer);
    connect(AutoTimer, &QTimer::timeout, this, &TMainForm::AutoTimerTimer);
    connect(secondTimer, &QTimer::timeout, this, &TMainForm::secondTimerTimer);
    connect(OthersOnline, &QTimer::timeout, this, &TMainForm::OthersOnlineTimer);

    // The wait window calls LoginWaitTimedOut when no answer to the login came in time.
    m_wait = new TfrmloginWait([this] { LoginWaitTimedOut(); }, this);

    // Must come before the panels, because the status button and the name button both take
    // pmUserStatus as their menu.
    BuildPresenceMenu();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(3, 3, 3, 3);
    LoginPanel = BuildLoginPanel();
    pnlChat = BuildContactPanel();
    layout->addWidget(LoginPanel);
    layout->addWidget(pnlChat);
    // Hidden until ShowContactPanel swaps it in for the login panel.
    pnlChat->hide();
    lblConnection = new QLabel(central);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblConnection->setWordWrap(true);
    lblConnection->setAlignment(Qt::AlignCenter);
    lblConnection->setTextFormat(Qt::PlainText);
    lblConnection->setStyleSheet(QStringLiteral("color: #a00000; font-style: italic;"));
    lblConnection->hide();
    layout->addWidget(lblConnection);
    setCentralWidget(central);
    BuildMainMenu();
    menuBar()->hide(); // attached at login

    // Photo uploads are followed only when an FTP client exists at construction.
    if (m_dm.Ftp)
        connect(m_dm.Ftp, &FtpClient::UploadFinished, this,
                [this](const QString &remote, bool ok, const QString &) { PhotoUploadFinished(remote, ok); });

    resize(kLoginWidth, 460);
    // Where the user left it last time, else centred on the screen.
    const std::optional<WindowPositions::Place> place = WindowPositions(m_dm.ProgramFolder()).Read(kPositionKey);
    if (place)
        move(place->position);
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs last, because it looks up menu actions by caption and needs the contact tree built.
    DisableUnbuiltEntries();
}

// Ties each feature that may be unavailable to the widgets and actions that offer it, so
// SetFeatureAvailable can show or hide them together. The captions must match BuildMainMenu's text
// exactly; for any other text MenuAction returns null.
void TMainForm::DisableUnbuiltEntries()
{
    using F = FeatureSwitches::Feature;
    m_features.Add(F::RoomDirectory, spViewCategory);
    m_features.Add(F::RoomDirectory, MenuAction(QStringLiteral("My Room")));
    m_features.Add(F::RoomAdminCode, MenuAction(QStringLiteral("Join Room By Admin Code")));
    m_features.Add(F::FavoriteRooms, MenuAction(QStringLiteral("Manage My Favorite Rooms")));
    m_features.Add(F::SupportPanel, m_supportPanel);
    m_features.Add(F::CommandWindow, m_commandWindow);
    m_features.Add(F::FileTransfer, VTS->SendFileAction());
}

void TMainForm::SetFeatureAvailable(FeatureSwitches::Feature feature, bool available)
{
    m_features.SetAvailable(feature, available);
    // Favorite rooms also decide whether the capture hot key is held.
    if (feature == FeatureSwitches::Feature::FavoriteRooms)
        UpdateCaptureHotKey();
}

bool TMainForm::FeatureAvailable(FeatureSwitches::Feature feature) const
{
    return m_features.Available(feature);
}

void TMainForm::UpdateCaptureHotKey()
{
    // Ctrl+F12 opens the favourites window's capture mode: the key is taken only once
    // that window exists and the main window has been shown, and where the desktop has
    // system-wide keys; elsewhere the key is simply not ours.
    const bool wanted = !m_firstShow && m_features.Available(FeatureSwitches::Feature::FavoriteRooms);
    // Creates the backend once and registers Control with key code kF12; Pressed only emits a
    // signal for whoever listens.
    if (wanted && !m_hotKey) {
        m_hotKey = HotKeyBackend::Create();
        m_hotKey->Pressed = [this] { Q_EMIT CaptureHotKeyPressed(); };
        m_hotKey->Register({kF12, HotKeySetting::Modifier::Control});
    } else if (!wanted && m_hotKey) {
        m_hotKey->Unregister();
        m_hotKey.reset();
    }
}

TMainForm::~TMainForm()
{
    // The key is released explicitly before m_hotKey is destroyed along with the window.
    if (m_hotKey)
        m_hotKey->Unregister();
}

// ---------------------------------------------------------------------------------
// Building

QWidget *TMainForm::BuildLoginPanel()
{
    // Parented to the window; the constructor adds it to the central layout.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("LoginPanel"));
    auto *layout = new QVBoxLayout(panel);

    auto *logo = new QLabel(QStringLiteral("Parlomex"), panel);
    QFont big = logo->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    logo->setFont(big);
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(12);

    layout->addWidget(new QLabel(QStringLiteral("Member Name"), panel));
    cbName = new QComboBox(panel);
    cbName->setObjectName(QStringLiteral("cbName"));
    cbName->setEditable(true);
    // NoInsert keeps typed names out of the list, which only FillLoginPanel fills from the account
    // rows.
    cbName->setInsertPolicy(QComboBox::NoInsert);
    cbName->lineEdit()->setMaxLength(kNameLength);
    // Choosing a remembered name may fill in the password and restart the automatic login.
    connect(cbName, &QComboBox::activated, this, &TMainForm::NameBoxChosen);
    layout->addWidget(cbName);

    layout->addWidget(new QLabel(QStringLiteral("Password"), panel));
    edPassword = new QLineEdit(panel);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    // Enter in the password box logs in, as the button does.
    connect(edPassword, &QLineEdit::returnPressed, this, &TMainForm::LoginButtonClick);
    layout->addWidget(edPassword);

    chkSavePassword = new QCheckBox(QStringLiteral("Save Password"), panel);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    connect(chkSavePassword, &QCheckBox::clicked, this, &TMainForm::SavePasswordClick);
    layout->addWidget(chkSavePassword);

    chkAutoLogin = new QCheckBox(QStringLiteral("Login automatically"), panel);
    chkAutoLogin->setObjectName(QStringLiteral("chkAutoLogin"));
    connect(chkAutoLogin, &QCheckBox::clicked, this, &TMainForm::AutoLoginClick);
    lblTime = new QLabel(panel);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    auto *autoRow = new QHBoxLayout;
    autoRow->addWidget(chkAutoLogin);
    autoRow->addWidget(lblTime);
    layout->addLayout(autoRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status:"), panel));
    lbStatus = new QToolButton(panel);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setText(QStringLiteral("Online"));
    lbStatus->setMenu(pmUserStatus);
    lbStatus->setPopupMode(QToolButton::InstantPopup);
    // Wide enough for the longest presence and the menu arrow beside it, whichever is
    // shown: the arrow was drawn over the end of "Online".
    const int longest = lbStatus->fontMetrics().horizontalAdvance(QStringLiteral("Invisible"));
    const int arrow = lbStatus->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, lbStatus);
    // Text width, plus room for the menu arrow twice, plus 12 pixels.
    lbStatus->setMinimumWidth(longest + 2 * arrow + 12);
    statusRow->addWidget(lbStatus);
    statusRow->addStretch();
    layout->addLayout(statusRow);

    btnLogin = new QPushButton(QStringLiteral("Login"), panel);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    connect(btnLogin, &QPushButton::clicked, this, &TMainForm::LoginButtonClick);
    layout->addWidget(btnLogin);
    layout->addSpacing(12);

    btnRegister = new QPushButton(QStringLiteral("Register New Account"), panel);
    btnRegister->setObjectName(QStringLiteral("btnRegister"));
    btnRegister->setFlat(true);
    // The registration page is a form: the desktop browser fills it in.
    connect(btnRegister, &QPushButton::clicked, this,
            [this] { OpenSitePage(QStringLiteral("/NewAccountWithProgram.pmx")); });
    layout->addWidget(btnRegister);

    btnForgetPassword = new QPushButton(QStringLiteral("Forget Password"), panel);
    btnForgetPassword->setObjectName(QStringLiteral("btnForgetPassword"));
    btnForgetPassword->setFlat(true);
    connect(btnForgetPassword, &QPushButton::clicked, this,
            [this] { OpenSitePage(QStringLiteral("/ForgetPassword.pmx")); });
    layout->addWidget(btnForgetPassword);
    layout->addStretch();
    return panel;
}

QWidget *TMainForm::BuildContactPanel()
{
    // The header holds the photo, the name with its presence menu, the status message and the
    // shortcut buttons. Below it the contact tree and the message pane share the middle, one shown
    // at a time.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlChat"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(panel);
    header->setObjectName(QStringLiteral("Panel2"));
    header->setFixedHeight(122);
    auto *headerLayout = new QHBoxLayout(header);
    imProfileImage = new QLabel(header);
    imProfileImage->setObjectName(QStringLiteral("imProfileImage"));
    imProfileImage->setFixedSize(90, 90);
    imProfileImage->setScaledContents(true);
    imProfileImage->setFrameShape(QFrame::Box);
    imProfileImage->setToolTip(QStringLiteral("Double Click to Upload New Photo...."));
    // Double-clicks on the photo are caught in eventFilter, which opens the choice of a new photo.
    imProfileImage->installEventFilter(this);
    headerLayout->addWidget(imProfileImage);

    auto *right = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    jvarName = new QToolButton(header);
    jvarName->setObjectName(QStringLiteral("jvarName"));
    jvarName->setMenu(pmUserStatus);
    // MenuButtonPopup splits the button, and its arrow opens the presence menu it shares with
    // lbStatus.
    jvarName->setPopupMode(QToolButton::MenuButtonPopup);
    jvarName->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = jvarName->font();
    bold.setBold(true);
    jvarName->setFont(bold);
    auUserType = new QLabel(header);
    auUserType->setObjectName(QStringLiteral("auUserType"));
    auUserType->setFixedSize(16, 16);
    nameRow->addWidget(jvarName);
    nameRow->addWidget(auUserType);
    nameRow->addStretch();
    right->addLayout(nameRow);

    edStatusMsg = new QLineEdit(header);
    edStatusMsg->setObjectName(QStringLiteral("edStatusMsg"));
    edStatusMsg->setFrame(false);
    edStatusMsg->setPlaceholderText(QStringLiteral("Status messge here...."));
    edStatusMsg->setToolTip(QStringLiteral(
        "Type your message that you want to apprears to others here, when finish press enter..."));
    QPalette grey = edStatusMsg->palette();
    grey.setColor(QPalette::Text, Qt::darkGray);
    edStatusMsg->setPalette(grey);
    // Enter sends the typed message, or resets the message when the box is empty.
    connect(edStatusMsg, &QLineEdit::returnPressed, this, &TMainForm::StatusMessageEntered);
    right->addWidget(edStatusMsg);

    auto *buttons = new QHBoxLayout;
    auto *showTree = SmallButton(QStringLiteral("Contacts"), QStringLiteral("Contacts"), header);
    auto *showWeb = SmallButton(QStringLiteral("Messages"), QStringLiteral("Messages"), header);
    connect(showTree, &QToolButton::clicked, this, [this] { ShowMiddlePanel(true); });
    connect(showWeb, &QToolButton::clicked, this, [this] { ShowMiddlePanel(false); });
    spAddBuddy = SmallButton(QStringLiteral("+"), QStringLiteral("Add buddy ...."), header);
    spAddBuddy->setObjectName(QStringLiteral("spAddBuddy"));
    connect(spAddBuddy, &QToolButton::clicked, this, &TMainForm::AddBuddyRequested);
    spCreateRoom = SmallButton(QStringLiteral("Room"), QStringLiteral("Create room ...."), header);
    spCreateRoom->setObjectName(QStringLiteral("spCreateRoom"));
    connect(spCreateRoom, &QToolButton::clicked, this,
            [this] { OpenSitePage(QStringLiteral("/CreateRoom.pmx")); });
    spViewCategory = SmallButton(QStringLiteral("Rooms"), QStringLiteral("View category ...."), header);
    spViewCategory->setObjectName(QStringLiteral("spViewCategory"));
    connect(spViewCategory, &QToolButton::clicked, this, &TMainForm::ViewCategoryRequested);
    for (QToolButton *b : {showTree, showWeb, spAddBuddy, spCreateRoom, spViewCategory})
        buttons->addWidget(b);
    buttons->addStretch();
    right->addLayout(buttons);
    headerLayout->addLayout(right);
    layout->addWidget(header);

    pnl_chat_controls = new QWidget(panel);
    pnl_chat_controls->setObjectName(QStringLiteral("pnl_chat_controls"));
    pnl_chat_controls->setToolTip(QStringLiteral("Right Click to view contacts"));
    auto *treeLayout = new QVBoxLayout(pnl_chat_controls);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // Through the callback, the tree asks whether a room window is open.
    VTS = new ::ContactTree(
        m_dm, m_res, [this] { return OpenRoomWindow() != nullptr; }, pnl_chat_controls);
    VTS->setObjectName(QStringLiteral("VTS"));
    connect(VTS, &::ContactTree::OpenConversationRequested, this, &TMainForm::OpenConversation);
    treeLayout->addWidget(VTS);
    layout->addWidget(pnl_chat_controls, 1);

    pnl_sms_controls = new QWidget(panel);
    pnl_sms_controls->setObjectName(QStringLiteral("pnl_sms_controls"));
    auto *smsLayout = new QVBoxLayout(pnl_sms_controls);
    smsLayout->setContentsMargins(0, 0, 0, 0);
    htmlSMS = new WebPane(m_shell, pnl_sms_controls);
    htmlSMS->setObjectName(QStringLiteral("htmlSMS"));
    smsLayout->addWidget(htmlSMS);
    layout->addWidget(pnl_sms_controls, 1);
    // The message pane starts hidden, and ShowMiddlePanel switches between the two panes.
    pnl_sms_controls->hide();

    InfoPanel = new InfoTicker(panel);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    // Each finished pass of the ticker moves it on to the next info line.
    connect(InfoPanel, &InfoTicker::PassFinished, this, &TMainForm::InfoPanelPassFinished);
    layout->addWidget(InfoPanel);

    lblOnlineUsers = new QLabel(panel);
    lblOnlineUsers->setObjectName(QStringLiteral("lblOnlineUsers"));
    lblOnlineUsers->setAlignment(Qt::AlignCenter);
    lblOnlineUsers->setTextFormat(Qt::PlainText);
    QFont italic = lblOnlineUsers->font();
    italic.setItalic(true);
    lblOnlineUsers->setFont(italic);
    layout->addWidget(lblOnlineUsers);
    return panel;
}

void TMainForm::BuildPresenceMenu()
{
    pmUserStatus = new QMenu(this);
    pmUserStatus->setObjectName(QStringLiteral("pmUserStatus"));
    // Each presence item shows the status picture with the given index and calls its handler.
    const auto item = [this](const QString &caption, int picture, void (TMainForm::*handler)()) {
        QAction *action = pmUserStatus->addAction(QIcon(m_res.StatusPicture(picture)), caption);
        connect(action, &QAction::triggered, this, handler);
    };
    item(QStringLiteral("Online"), 0, &TMainForm::Online1Click);
    item(QStringLiteral("Away"), 1, &TMainForm::Away1Click);
    item(QStringLiteral("DND"), 2, &TMainForm::DoNotDistrub1Click);
    item(QStringLiteral("Invisible"), 3, &TMainForm::Invisible1Click);
    // These four items stay hidden until ShowContactPanel reveals m_presenceAtLogin.
    const auto atLogin = [this](const QString &caption, auto handler) {
        QAction *action = pmUserStatus->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        action->setVisible(false);
        m_presenceAtLogin << action;
    };
    atLogin(QStringLiteral("&Show Other's I am In The Room"), &TMainForm::ShowMeInRoomClick);
    atLogin(QStringLiteral("&Create Custom Message"), &TMainForm::CreateCustomMessageRequested);
    atLogin(QStringLiteral("&Reset to no Message"), &TMainForm::ResetMessageClick);
    atLogin(QStringLiteral("&Manage Your Customer Messages"), &TMainForm::ManageCustomMessagesRequested);
}

void TMainForm::BuildMainMenu()
{
    // Returns the action so callers can hide it or keep it for later.
    const auto add = [this](QMenu *menu, const QString &caption, auto handler) {
        QAction *action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Separators shown only after login join m_atLogin as well.
    const auto loginSeparator = [this](QMenu *menu) {
        QAction *separator = menu->addSeparator();
        separator->setVisible(false);
        m_atLogin << separator;
    };

    QMenu *messenger = menuBar()->addMenu(QStringLiteral("&Messenger"));
    m_preferences = add(messenger, QStringLiteral("Setup Preferences..."), &TMainForm::PreferencesRequested);
    // The settings window holds the privacy page, which needs a login: offered from then.
    m_preferences->setVisible(false);
    m_atLogin << m_preferences;
    loginSeparator(messenger);
    // The support panel and command window are left out of m_atLogin, because ShowContactPanel
    // decides them from the account level.
    m_supportPanel =
        add(messenger, QStringLiteral("&Support Room Admin Panel"), &TMainForm::SupportPanelRequested);
    m_supportPanel->setVisible(false);
    QAction *tell = add(messenger, QStringLiteral("Tell a Friend about Parlomex"),
                        [this] { OpenSitePage(QStringLiteral("/InviteYourFrind.pmx")); });
    tell->setVisible(false);
    m_atLogin << tell;
    m_commandWindow =
        add(messenger, QStringLiteral("Admin's Command Window"), &TMainForm::CommandWindowRequested);
    m_commandWindow->setVisible(false);
    loginSeparator(messenger);
    add(messenger, QStringLiteral("Parlomex Home"), [this] { OpenSitePage(QStringLiteral("/")); });
    messenger->addSeparator();
    add(messenger, QStringLiteral("Exit"), &TMainForm::RequestExit);

    QMenu *room = menuBar()->addMenu(QStringLiteral("&Room"));
    add(room, QStringLiteral("Join Room By Admin Code"), &TMainForm::JoinRoomByAdminCodeRequested);
    room->addSeparator();
    add(room, QStringLiteral("Create New Room"), [this] { OpenSitePage(QStringLiteral("/CreateRoom.pmx")); });
    add(room, QStringLiteral("Create Private Room"), &TMainForm::CreatePrivateRoomClick);
    room->addSeparator();
    // Hiding the menu's action hides the whole Room menu until login.
    room->menuAction()->setVisible(false);
    m_atLogin << room->menuAction();

    QMenu *favorites = menuBar()->addMenu(QStringLiteral("&Favorites"));
    add(favorites, QStringLiteral("My Room"), &TMainForm::MyRoomRequested);
    add(favorites, QStringLiteral("Manage My Favorite Rooms"), &TMainForm::ManageFavoritesRequested);
    favorites->menuAction()->setVisible(false);
    m_atLogin << favorites->menuAction();

    // Help stays visible, but the menu bar itself is hidden until login.
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("About Parlomex"), &TMainForm::AboutClick);
    add(help, QStringLiteral("Customer Support"), [this] { OpenSitePage(QStringLiteral("/Support.pmx")); });
}

QAction *TMainForm::MenuAction(const QString &caption) const
{
    // A depth-first search of the menu bar and its submenus for an action with exactly this text;
    // the first match wins, and null means none was found. std::function lets the lambda call
    // itself.
    const std::function<QAction *(const QList<QAction *> &)> find =
        [&](const QList<QAction *> &actions) -> QAction * {
        for (QAction *action : actions) {
            if (action->text() == caption)
                return action;
            if (action->menu())
                if (QAction *inner = find(action->menu()->actions()))
                    return inner;
        }
        return nullptr;
    };
    return find(menuBar()->actions());
}

// ---------------------------------------------------------------------------------
// Showing and closing

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login panel is filled and the timers started only on the first show.
    if (m_firstShow) {
        m_firstShow = false;
        FormShow();
    }
    // Every show, first or not, brings the window back onto the screen.
    KeepOnScreenAfterShow(*this);
}

void TMainForm::FormShow()
{
    FillLoginPanel();
    // The login boxes stay disabled while the main client's link is not active.
    SetLoginControlsEnabled(m_dm.MainClient->Active());
    // Both flags start false, so LoginButtonClick will send the login.
    m_dm.LoginDone = false;
    m_dm.LoggedIn = false;
    timerServer->start();

    // m_firstShow is already false here, so the hot key is taken if favorite rooms are available.
    UpdateCaptureHotKey();
    VTS->BuildContactGroups();
    resize(kLoginWidth, height());
    // When automatic login is saved as "1", the box is ticked, the 15-second login timer runs and
    // the label counts down from 5.
    if (m_dm.AutoLogin == u"1") {
        chkAutoLogin->setChecked(true);
        AutoLoginClick();
        secondTimer->start();
        m_countdown = kCountdownStart;
    }
}

void TMainForm::FillLoginPanel()
{
    cbName->clear();
    LocalTable &accounts = m_dm.AccountTable;
    // Rows whose name is "OK" are not offered, and the edit text starts empty.
    for (int row = 0; row < accounts.RecordCount(); ++row) {
        const QString name = accounts.TextAt(row, u"Name");
        if (name != u"OK")
            cbName->addItem(name);
    }
    cbName->setEditText(QString());
    // LastAccountNumber is a 1-based record number, and 0 means none. When it names an existing
    // row, that name is shown and, with saved passwords on, its password is fetched.
    if (m_dm.LastAccountNumber > 0 && accounts.SetRecNo(m_dm.LastAccountNumber)) {
        cbName->setEditText(accounts.Text(u"Name"));
        if (m_dm.SavePassword == 1)
            NameBoxChosen();
    }
    chkSavePassword->setChecked(m_dm.SavePassword == 1);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A close that is only asked for changes nothing until the user agrees: answering No
    // must leave the reconnection, the automatic login and the contact-list request going.
    if (!m_closing) {
        event->ignore();
        RequestExit();
        return;
    }
    // Stopped before the link closes, so no tick runs after CloseLink.
    timerServer->stop();
    secondTimer->stop();
    OthersOnline->stop();
    AutoTimer->stop();
    event->accept();
    // The position is saved under kPositionKey for the next start.
    WindowPositions(m_dm.ProgramFolder()).Write(kPositionKey, {}, *this);
    m_dm.CloseLink();
    Q_EMIT Closed();
}

void TMainForm::RequestExit()
{
    // A No answer returns with nothing changed.
    if (!m_exitWithoutAsking &&
        !m_dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Are you sure you want to exit?"), this))
        return;
    // m_closing is set first so that a later closeEvent runs the real close instead of asking
    // again.
    m_closing = true;
    m_dm.QuitProgram();
}

void TMainForm::SetExitWithoutAsking(bool withoutAsking)
{
    m_exitWithoutAsking = withoutAsking;
}

void TMainForm::CloseWindow()
{
    close();
}

void TMainForm::CloseWithoutAsking()
{
    // Skips the question, since closeEvent sees m_closing and closes at once.
    m_closing = true;
    close();
}

void TMainForm::ShowWindow()
{
    show();
    // Clears only the minimized bit, so a maximized state is kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TMainForm::HideWindow()
{
    hide();
}

// ---------------------------------------------------------------------------------
// The login panel

void TMainForm::SetLoginControlsEnabled(bool enabled)
{
    cbName->setEnabled(enabled);
    edPassword->setEnabled(enabled);
    btnLogin->setEnabled(enabled);
    // The user starts typing the member name (a disabled box cannot take the focus, so
    // it is given when the link comes up), unless typing has begun in one of the boxes.
    const QWidget *focus = focusWidget();
    const bool typing = focus && (focus == cbName || cbName->isAncestorOf(focus) || focus == edPassword);
    if (enabled && !typing) {
        cbName->setFocus();
        // A remembered name is selected: typing replaces it, Tab keeps it.
        cbName->lineEdit()->selectAll();
    }
}

void TMainForm::SetConnectionLine(const QString &text)
{
    // Empty text hides the line.
    lblConnection->setText(text);
    lblConnection->setVisible(!text.isEmpty());
}

void TMainForm::StartServerTimer()
{
    // The timer is never restarted once closing has begun, and an active timer is not started
    // again.
    if (!m_closing && !timerServer->isActive())
        timerServer->start();
}

void TMainForm::EndLoginWait()
{
    m_wait->EndWait();
}

void TMainForm::NameBoxChosen()
{
    const QString name = cbName->currentText();
    // The store answers through a callback, possibly later; the QPointer and the name check guard
    // the result.
    if (m_dm.SavePassword == 1 && m_dm.AccountTable.IndexOf(u"Name", name) >= 0) {
        QPointer<QLineEdit> box = edPassword;
        m_passwords.Read(name, [box, name, this](const QString &password) {
            // A name changed meanwhile keeps what the user typed.
            if (box && cbName->currentText() == name && !password.isEmpty())
                box->setText(password);
        });
    }
    // Choosing a name restarts the automatic-login timer when the box is ticked.
    if (chkAutoLogin->isChecked())
        AutoLoginClick();
}

void TMainForm::SavePasswordClick()
{
    m_dm.SavePassword = chkSavePassword->isChecked() ? 1 : 0;
    SetOptionLine(1, QString::number(m_dm.SavePassword), m_dm.ProgramFolder());
}

void TMainForm::AutoLoginClick()
{
    const bool on = chkAutoLogin->isChecked();
    if (on) {
        // Starting the timer also restarts its 15-second wait.
        AutoTimer->start();
    } else {
        // Turning automatic login off stops both timers and resets the countdown.
        AutoTimer->stop();
        secondTimer->stop();
        m_countdown = 0;
    }
    // The choice is stored at once, whichever way it goes.
    WriteAutoLoginLine(on);
}

void TMainForm::WriteAutoLoginLine(bool on)
{
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    m_dm.AutoLogin = value;
    SetAutoLoginLine(value, m_dm.ProgramFolder());
}

void TMainForm::secondTimerTimer()
{
    // Shows the count and then decrements it: from 5 the label reads 5, 4, 3, 2, 1, and the timer
    // stops after the fifth tick.
    lblTime->setText(QStringLiteral("Time (") + QString::number(m_countdown) + u')');
    if (--m_countdown <= 0) {
        secondTimer->stop();
        m_countdown = 0;
    }
}

void TMainForm::AutoTimerTimer()
{
    // Both timers stop on this first tick, so each start gives a single pass. The login is sent
    // only when m_autoCounter had already reached 0 and now drops below it; otherwise the captions
    // just show the count.
    AutoTimer->stop();
    secondTimer->stop();
    const QString n = QString::number(m_autoCounter);
    chkAutoLogin->setText(QStringLiteral("Login Automatically(") + n + u')');
    lblTime->setText(QStringLiteral("Time :(") + n + u')');
    if (--m_autoCounter < 0)
        LoginButtonClick();
}

void TMainForm::timerServerTimer()
{
    // Ticks every 500 ms until ServerTimerTick reports it is done.
    if (ServerTimerTick(m_dm))
        timerServer->stop();
}

void TMainForm::LoginButtonClick()
{
    // A login that is already done is never sent twice.
    if (m_dm.LoginDone)
        return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The received-files folder is made under the user's documents before logging in; with no
    // documents location, no folder is made.
    if (!documents.isEmpty())
        QDir().mkpath(documents + QStringLiteral("/parlomex/Received Files"));
    SendLogin();
}

void TMainForm::SendLogin()
{
    // The login leaves at once; the wait window stays up only until the answer arrives.
    // Input that is refused is reported without hiding this window.
    const LoginSubmission result =
        SubmitFreshLogin(m_dm, *this, m_dialogs, cbName->currentText(), edPassword->text(),
                         cbName->isEnabled(), ReadSystemFacts());
    // ShortPassword puts the cursor in the password box, and EmptyName changes nothing here.
    // LinkDown and Sent both end the automatic login, and only Sent hides this window behind the
    // wait window.
    switch (result) {
    case LoginSubmission::ShortPassword:
        edPassword->setFocus();
        break;
    case LoginSubmission::EmptyName:
        break;
    case LoginSubmission::LinkDown:
        secondTimer->stop();
        AutoTimer->stop();
        break;
    case LoginSubmission::Sent:
        secondTimer->stop();
        AutoTimer->stop();
        hide();
        m_wait->show();
        break;
    }
}

void TMainForm::LoginWaitTimedOut()
{
    ShowWindow();
    // The window comes back either way; the message appears only while the login still has not
    // succeeded.
    if (!m_dm.LoggedIn)
        SetConnectionLine(QStringLiteral("The server did not answer the login in time; please try again"));
}

// ---------------------------------------------------------------------------------
// After login

void TMainForm::ShowContactPanel(const QString &ownName, const QString &accountLevel, bool supportPanel)
{
    // Swaps the login panel for the contact panel and reveals every action held back until login.
    LoginPanel->hide();
    pnlChat->show();
    for (QAction *action : std::as_const(m_atLogin))
        action->setVisible(true);
    for (QAction *action : std::as_const(m_presenceAtLogin))
        action->setVisible(true);
    // Account levels compare as strings: "3" shows the support panel, and "4" also shows the
    // command window. The support flag shows the panel at any level.
    m_supportPanel->setVisible(supportPanel || accountLevel >= u"2");
    m_commandWindow->setVisible(accountLevel >= u"4");
    setWindowTitle(ownName);
    menuBar()->show();
    // Grows to the logged-in height while keeping the login width.
    resize(width(), kLoggedInHeight);
    // Taller now: a window near the screen's bottom would reach below it.
    if (isVisible())
        KeepOnScreen(*this);
}

void TMainForm::ResendPresence()
{
    // Sends again the presence that the status button shows, through the menu handler with the
    // same caption.
    const QString caption = lbStatus->text();
    if (caption == u"Online")
        Online1Click();
    else if (caption == u"Invisible")
        Invisible1Click();
    else if (caption == u"DND")
        DoNotDistrub1Click();
    else if (caption == u"Away")
        Away1Click();
}

ContactTreeOps &TMainForm::ContactTree()
{
    return *VTS;
}

void TMainForm::SetOwnNameLabel(const QString &caption, const QString &hint, const QColor &colour)
{
    jvarName->setText(caption);
    jvarName->setToolTip(hint);
    // The colour goes to ButtonText, the role used for the tool button's text.
    QPalette palette = jvarName->palette();
    palette.setColor(QPalette::ButtonText, colour);
    jvarName->setPalette(palette);
}

void TMainForm::SetRankPicture(const QPixmap &picture)
{
    auUserType->setPixmap(picture);
}

void TMainForm::ShowProfilePhoto(const QString &path)
{
    const QPixmap photo(path);
    // A file that fails to load leaves the old photo in place.
    if (!photo.isNull())
        imProfileImage->setPixmap(photo);
}

void TMainForm::NavigateMessagePane(const QUrl &url)
{
    htmlSMS->Navigate(url);
}

bool TMainForm::TickerRunning() const
{
    return InfoPanel->Running();
}

void TMainForm::StartTicker(const QString &text)
{
    InfoPanel->Start(text);
}

void TMainForm::StopTicker()
{
    InfoPanel->Stop();
}

void TMainForm::InfoPanelPassFinished()
{
    LocalTable &info = m_dm.InfoTable;
    // RecNo counts from 1. With three lines, the passes after the first show records 2 and 3; then
    // the table returns to its first record and the server is asked for fresh lines.
    if (info.RecNo() < info.RecordCount()) {
        info.SetRecNo(info.RecNo() + 1);
        InfoPanel->Start(info.Text(u"Info"));
        return;
    }
    info.First();
    m_dm.SendRequest(u"GetBInfo", {m_dm.OwnName});
}

void TMainForm::SetOnlineCountText(const QString &text)
{
    lblOnlineUsers->setText(text);
}

void TMainForm::SetStatusBoxText(const QString &text)
{
    edStatusMsg->setText(text);
}

void TMainForm::StartOthersOnline()
{
    OthersOnline->start();
}

void TMainForm::OthersOnlineTimer()
{
    // Stopped on its first tick, so each start sends one request.
    OthersOnline->stop();
    StatusRequests::AskOthersOnline(m_dm);
}

void TMainForm::ShowMiddlePanel(bool contacts)
{
    QWidget *shown = contacts ? pnl_chat_controls : pnl_sms_controls;
    QWidget *hidden = contacts ? pnl_sms_controls : pnl_chat_controls;
    // lower and raise keep the shown panel on top of the hidden one.
    hidden->hide();
    hidden->lower();
    shown->show();
    shown->raise();
}

void TMainForm::OpenSitePage(const QString &path)
{
    // TDM joins the path to the site, and the desktop browser opens it.
    m_shell.OpenUrl(m_dm.SitePage(path));
}

// ---------------------------------------------------------------------------------
// Presence and status message

void TMainForm::Online1Click()
{
    lbStatus->setText(QStringLiteral("OnLine"));
    StatusRequests::Online(m_dm);
}

void TMainForm::Away1Click()
{
    lbStatus->setText(QStringLiteral("Away"));
    StatusRequests::Away(m_dm);
}

void TMainForm::DoNotDistrub1Click()
{
    lbStatus->setText(QStringLiteral("DND"));
    StatusRequests::DoNotDisturb(m_dm);
}

void TMainForm::Invisible1Click()
{
    lbStatus->setText(QStringLiteral("Invisible"));
    StatusRequests::Invisible(m_dm);
    // The contact tree is repainted at once after switching to invisible.
    VTS->Repaint();
}

void TMainForm::StatusMessageEntered()
{
    const QString text = edStatusMsg->text();
    // An empty box clears the message rather than sending an empty one.
    if (text.isEmpty())
        StatusRequests::ResetMessage(m_dm);
    else
        StatusRequests::SetMessage(m_dm, text);
}

void TMainForm::ResetMessageClick()
{
    StatusRequests::ResetMessage(m_dm);
}

QWidget *TMainForm::OpenRoomWindow() const
{
    return CurrentRoomWindow(m_dm);
}

void TMainForm::ShowMeInRoomClick()
{
    // Needs an open room window; the room name comes from ChatFormTable's current record.
    if (!OpenRoomWindow()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please Join A Room to show others you are in that Room"), this);
        return;
    }
    m_res.PlayEventSound(QStringLiteral("ping.wav"));
    StatusRequests::ShowRoom(m_dm, m_dm.ChatFormTable.Text(u"Name"));
}

void TMainForm::CreatePrivateRoomClick()
{
    // The user must first agree to leave the current room; a refusal sends nothing.
    if (!LeaveCurrentRoomForAnother(m_dm, m_dialogs, this))
        return;
    StatusRequests::CreatePrivateRoom(m_dm);
}

void TMainForm::OpenConversation(const QString &name, bool online)
{
    // The contact's row, matched as the tree shows it: a row that carries a message
    // ("bob[at lunch]") is the member "bob" of the table.
    const TIMData *row = FindContactRow(*VTS->Model(), online ? m_dm.AUserTable : m_dm.PUserTable, online, name);
    // 0 when the contact's row is not found.
    const int id = row ? row->Id : 0;
    if (online) {
        const QString status = row ? row->Status : QString();
        // The status matches when it is a prefix of "DND", so "D", "DN" and "DND" all refuse the
        // conversation, unless the user's account level is "4" or higher.
        if (!status.isEmpty() && QStringLiteral("DND").startsWith(status) && m_dm.AccountLevel < u"4") {
            m_dialogs.Show(Dialogs::Kind::Message, name + QStringLiteral(" does not wish to be disturb"), this);
            return;
        }
        // When VTS->RoomLink() is set, the click sends joinLinkRoom with the name and opens no
        // conversation.
        if (VTS->RoomLink()) {
            m_dm.SendRequest(u"joinLinkRoom", {name});
            return;
        }
    }
    // Offline contacts skip both checks.
    Q_EMIT OpenConversationRequested(name, online, id);
}

void TMainForm::AboutClick()
{
    ShowAboutWindow(false);
}

void TMainForm::ShowDownloadWindow()
{
    ShowAboutWindow(true);
}

void TMainForm::ShowAboutWindow(bool downloadNotice)
{
    // One about window is made and reused, and the flag decides whether its download notice shows.
    if (!m_about)
        m_about = new TfrmdownloadClick(m_dm, m_shell, this);
    m_about->SetDownloadNoticeVisible(downloadNotice);
    const bool shown = m_about->isVisible();
    m_about->show();
    // Kept on screen only when it was hidden before, so an open window the user moved stays where
    // it is.
    if (!shown)
        KeepOnScreenAfterShow(*m_about);
    m_about->raise();
}

// ---------------------------------------------------------------------------------
// The profile photo

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imProfileImage && event->type() == QEvent::MouseButtonDblClick) {
        PhotoDoubleClick();
        // The double-click is consumed, and every other event goes on as usual.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::PhotoDoubleClick()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Parlomex Profile Picture"), QString(),
                                     QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.bmp)"));
    // A cancelled dialog gives an empty path and uploads nothing.
    if (!path.isEmpty())
        UploadProfilePhoto(path);
}

bool TMainForm::UploadProfilePhoto(const QString &path)
{
    // Larger files are refused with a message and false. True means the file was accepted, even
    // when no upload starts.
    if (QFileInfo(path).size() > kLargestPhoto) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Size of picture is too big, max size if  1 MB"), this);
        return false;
    }
    // No upload starts without a connected FTP client, nor while m_photoRemote names an upload
    // still running.
    if (!m_dm.Ftp || !m_dm.Ftp->IsConnected() || !m_photoRemote.isEmpty())
        return true;
    const QString fileName = QFileInfo(path).fileName();
    // The remote name is the user id plus everything after the file name's first dot: id 57 with
    // "cat.jpg" gives "57.jpg", and with "my.cat.png" gives "57.cat.png".
    m_photoRemote = m_dm.OwnUserId + u'.' + fileName.section(u'.', 1);
    // The wait cursor stays until PhotoUploadFinished restores it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The server is told to clear the old photo before the upload starts.
    m_dm.SendRequest(u"UserPhotoClearOld", {m_dm.OwnName});
    m_dm.Ftp->Upload(path, m_photoRemote);
    return true;
}

void TMainForm::PhotoUploadFinished(const QString &remoteName, bool ok)
{
    // Only the upload this window started is handled; any other is ignored.
    if (m_photoRemote.isEmpty() || remoteName != m_photoRemote)
        return;
    m_photoRemote.clear();
    // The cursor is restored and the slot freed whatever the outcome; the server hears only of a
    // success.
    QGuiApplication::restoreOverrideCursor();
    if (!ok)
        return;
    // The new photo is announced, and then the user's id and colour are asked for again.
    m_dm.SendRequest(u"ChangeUserPhoto", {m_dm.OwnName, remoteName});
    m_dm.SendRequest(u"GetUserIdDColor", {m_dm.OwnName});
}
