#pragma once

#include "FeatureSwitches.h"
#include "MainWindowOps.h"

#include <QMainWindow>

#include <memory>

class ContactTree;
class Dialogs;
class HotKeyBackend;
class InfoTicker;
class PasswordStore;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;
class WebPane;
class QTimer;
class QToolButton;
class Shell;
class TDM;
class TResForm;
class TfrmdownloadClick;
class TfrmloginWait;

// The main window: the login panel until a login is accepted, then the contact panel
// with the own name, photo, presence and status message, the contact tree, the ticker
// and the online count. The first window of the program and the last one closed.
class TMainForm : public QMainWindow, public MainWindowOps
{
    Q_OBJECT

public:
    TMainForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, PasswordStore &passwords,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    // MainWindowOps
    void SetLoginControlsEnabled(bool enabled) override;
    void SetConnectionLine(const QString &text) override;
    void StartServerTimer() override;
    void EndLoginWait() override;
    void ShowContactPanel(const QString &ownName, const QString &accountLevel, bool supportPanel) override;
    void ResendPresence() override;
    ContactTreeOps &ContactTree() override;
    void SetOwnNameLabel(const QString &caption, const QString &hint, const QColor &colour) override;
    void SetRankPicture(const QPixmap &picture) override;
    void ShowProfilePhoto(const QString &path) override;
    void NavigateMessagePane(const QUrl &url) override;
    bool TickerRunning() const override;
    void StartTicker(const QString &text) override;
    void StopTicker() override;
    void SetOnlineCountText(const QString &text) override;
    void SetStatusBoxText(const QString &text) override;
    void ShowWindow() override;
    void HideWindow() override;
    void CloseWindow() override;
    void CloseWithoutAsking() override;
    void SetExitWithoutAsking(bool withoutAsking) override;
    void RequestExit() override;
    void StartOthersOnline() override;

    // Handlers, public so that tests can run them instead of waiting for timers.
    void LoginButtonClick();
    void AutoLoginClick();
    void AutoTimerTimer();
    void secondTimerTimer();
    void timerServerTimer();
    void OthersOnlineTimer();
    void InfoPanelPassFinished();
    void Online1Click();
    void Away1Click();
    void DoNotDistrub1Click();
    void Invisible1Click();
    void ShowMeInRoomClick();
    void ResetMessageClick();
    void CreatePrivateRoomClick();
    void StatusMessageEntered();
    void AboutClick();
    // The server's new-version notice: the about window with its download line.
    void ShowDownloadWindow();
    // The upload behind a double-click on the photo, for a chosen file. False when the
    // file was refused as too big.
    bool UploadProfilePhoto(const QString &path);

    // Controls, under the names the rest of the program and the tests know them by.
    QWidget *LoginPanel;
    QComboBox *cbName;
    QLineEdit *edPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkAutoLogin;
    QLabel *lblTime;
    QToolButton *lbStatus;
    QPushButton *btnRegister;
    QPushButton *btnForgetPassword;
    QPushButton *btnLogin;

    // What the link is doing, under both panels; hidden while there is nothing to say.
    QLabel *lblConnection;

    QWidget *pnlChat;
    QLabel *imProfileImage;
    QToolButton *jvarName;
    QLabel *auUserType;
    QLineEdit *edStatusMsg;
    QToolButton *spAddBuddy;
    QToolButton *spCreateRoom;
    QToolButton *spViewCategory;
    QWidget *pnl_chat_controls;
    QWidget *pnl_sms_controls;
    WebPane *htmlSMS; // the site's messages page
    InfoTicker *InfoPanel;
    QLabel *lblOnlineUsers;
    ::ContactTree *VTS;
    QMenu *pmUserStatus;

    QTimer *timerServer;
    QTimer *AutoTimer;
    QTimer *secondTimer;
    QTimer *OthersOnline;

    TfrmloginWait *WaitWindow() const { return m_wait; }
    TfrmdownloadClick *AboutWindow() const { return m_about; }
    // A main-menu entry by its caption (with its "&"), or null.
    QAction *MenuAction(const QString &caption) const;
    bool Closing() const { return m_closing; }

    // Entries of features that are not built yet stay disabled until the feature's own
    // code switches them on here.
    void SetFeatureAvailable(FeatureSwitches::Feature feature, bool available);
    bool FeatureAvailable(FeatureSwitches::Feature feature) const;

Q_SIGNALS:
    // Windows that arrive later connect here.
    void AddBuddyRequested();
    void ViewCategoryRequested();
    void PreferencesRequested();
    void SupportPanelRequested();
    void CommandWindowRequested();
    void JoinRoomByAdminCodeRequested();
    void MyRoomRequested();
    void ManageFavoritesRequested();
    void CreateCustomMessageRequested();
    void ManageCustomMessagesRequested();
    // Ctrl+F12: the favourites window's capture mode.
    void CaptureHotKeyPressed();
    // A conversation should open (or come to the front) with a contact.
    void OpenConversationRequested(const QString &name, bool online, int id);
    // The window has closed for good; the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildLoginPanel();
    QWidget *BuildContactPanel();
    void BuildPresenceMenu();
    void BuildMainMenu();
    void DisableUnbuiltEntries();
    void UpdateCaptureHotKey();
    void FormShow();
    void FillLoginPanel();
    void NameBoxChosen();
    void SavePasswordClick();
    void WriteAutoLoginLine(bool on);
    void SendLogin();
    void LoginWaitTimedOut();
    void ShowMiddlePanel(bool contacts);
    void OpenConversation(const QString &name, bool online);
    void OpenSitePage(const QString &path);
    void PhotoDoubleClick();
    void PhotoUploadFinished(const QString &remoteName, bool ok);
    QWidget *OpenRoomWindow() const;

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    PasswordStore &m_passwords;
    TfrmloginWait *m_wait;
    TfrmdownloadClick *m_about = nullptr;
    void ShowAboutWindow(bool downloadNotice);
    std::unique_ptr<HotKeyBackend> m_hotKey; // Ctrl+F12, while the favourites window exists
    FeatureSwitches m_features;

    // Shown from login on; the first two only from an account level upwards.
    QAction *m_supportPanel = nullptr;
    QAction *m_commandWindow = nullptr;
    QList<QAction *> m_atLogin;
    QList<QAction *> m_presenceAtLogin;
    QAction *m_preferences = nullptr;

    bool m_firstShow = true;
    bool m_closing = false;
    bool m_exitWithoutAsking = false;
    int m_countdown = 0;   // the visible automatic-login countdown
    int m_autoCounter = 0; // the automatic-login counter
    QString m_photoRemote; // the upload under way
};
