#pragma once

#include "WireMessage.h"

#include <QWidget>

class Dialogs;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TDM;

// "Support Admin Panel": the staff's tools to look up a member or a room, ban a member
// for a day and confirm an account. The buttons offered depend on the account level;
// those whose tool does not exist are shown disabled. Freed when closed.
class TfrmSupportPanel : public QWidget
{
    Q_OBJECT

public:
    TfrmSupportPanel(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // The server's answers: RGetSInfo (fields 1 to 39), RGetSGInfo (1 to 10), and one
    // name of the room's owner lists (RViewSGInfo, RViewSGadminInfo). A page that is
    // not the one shown is left alone.
    void ShowUserInfo(const WireMessage &m);
    void ShowGroupInfo(const WireMessage &m);
    void AddGroupOwner(const QString &name);
    void AddJoinOwner(const QString &name);

    void GetUserInfoClick();
    void GroupInfoClick();
    void BanAUserClick();
    void UserSearchClick();
    void ResetSearchClick();
    void GroupSearchClick();
    void BanClick();
    void UpdateConfirmationClick();

    // The level panels and their buttons.
    QGroupBox *pnlAdmin;   // "For Parlomex Admin"
    QGroupBox *pnlCoAdmin; // "For Co-Admin/(Parlomex)"
    QList<QPushButton *> LevelButtons() const;

    // The search line.
    QLineEdit *edNickName;
    QLineEdit *edUid;
    QPushButton *btnGetInfo;
    QPushButton *btnResetSearch;

    QStackedWidget *Pages;
    QWidget *pnlUserInfo;
    QWidget *pnlGroupInfo;
    QWidget *pnlBan;

    // The user page.
    QLabel *LABELN;
    QLabel *LABELUID;
    QLabel *LABELCCODE;
    QLabel *LABELREGDATE;
    QLabel *ColorPanel;
    QLabel *LABELSTATUS;
    QLabel *LABELTOTAL;
    QLabel *LABELLASTLOGIN;
    QLabel *LABELEMAIL;
    QLabel *LABELAWAY;
    QLabel *LABELIP;
    QLabel *LABELMAC;
    QLabel *LABELOWNG;
    QLabel *LABELLASTOP;
    QLabel *LABELEXPIRE;
    QLabel *LABELINROOM;
    QLabel *lblBuild;
    QLabel *lblConfirmedBy;
    QCheckBox *chkConfirm; // "Click For:"
    QPushButton *btnUpdateConfirmation;

    // The room page.
    QLineEdit *edGroupName;
    QLineEdit *edGroupId;
    QPushButton *btnGroupGetInfo;
    QLabel *LabelGCatgory;
    QLabel *LabelGCreate;
    QLabel *LabelGLast;
    QLabel *LabelGOwner;
    QLabel *LABELGOWNERID;
    QLabel *LabelGStatus;
    QLabel *LabelGOpen;
    QLabel *LabelGWelcome;
    QListWidget *LabelGOwnerList; // "Supper Room Admins:"
    QListWidget *lstjoinonwer;    // "Room Join Owners:"

    // The ban page.
    QLineEdit *edBanNickName;
    QLineEdit *edBanUid;
    QLineEdit *edBanReason;
    QPushButton *btnBan;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildLevelPanels();
    QWidget *BuildSearchLine();
    QWidget *BuildUserPage();
    QWidget *BuildGroupPage();
    QWidget *BuildBanPage();
    void ShowPage(QWidget *page);
    bool PageShown(QWidget *page) const;

    TDM &m_dm;
    Dialogs &m_dialogs;
    QList<QPushButton *> m_adminButtons;
    QList<QPushButton *> m_coAdminButtons;
};
