#pragma once

#include <QWidget>

class Dialogs;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TDM;

// The room's values as the server gives them (RGetRoomAdminInfo) and as "Save Changes"
// sends them back (RoomUpdate). Only the welcome message and the static text are shown
// and edited; the others go back as they came.
struct RoomAdminInfo
{
    QString Name;     // at most 40 characters
    QString LockWord; // 20
    QString Codec;
    QString HostName; // 30
    QString MinUsers; // 3
    QString MaxUsers; // 3
    QString RoomUrl;  // 150
    QString Welcome;  // 400
    QString AdminCode; // 20
    QString StaticText; // 500
};

// "Room Owner's Panel": the room's admin, super admin, red-dot, bounce and ban lists
// with the actions on them, and the room's welcome message and static text. The server
// opens it (RcheckRoomAdmin) after the room window asked whether the user may; the
// server's answers fill it. Closing frees it; the next "Room Control Panel" makes a new
// one.
class TRoomAdminPanel : public QWidget
{
    Q_OBJECT

public:
    // The five lists, in the order the server's list answers name them.
    enum class List
    {
        Ban,    // RGetBlackList
        Bounce, // RGetRoomBounceList
        Super,  // getSuperAdminInfo
        Admin,  // getAdminsInfo
        RedDot, // RredDotList
    };

    TRoomAdminPanel(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // The room window's "Room Control Panel": the room the panel is asked for.
    void SetRoomName(const QString &room);
    // OpenOwnerPanel (RcheckRoomAdmin): room and category, then shown. `roleText` is the
    // room role text the server gave last: "Room Super Admin" and "Room Admin" limit the
    // actions; `owner` (the user owns the room) keeps them all whatever the text says.
    void Open(const QString &room, const QString &category, const QString &roleText, bool owner);
    QString Room() const { return m_room; }
    QString Category() const { return m_category; }

    // The server's answers.
    void AddListEntry(List list, const QString &name);
    void ShowRoomAdminInfo(const RoomAdminInfo &info);
    // PanelDone: the server's text in a box, then the panel closes.
    void PanelDone(const QString &text);

    QListWidget *ListOf(List list) const;
    // The actions the list offers now, in order.
    QStringList Actions() const;
    void SelectAction(const QString &action);

    void AddClick();
    void RemoveClick();
    void RefreshClick();
    void SaveChangesClick();

    QTabWidget *Pages;
    QListWidget *listAdmin;
    QListWidget *listSuper;
    QListWidget *lstRedDot;
    QListWidget *listBounce;
    QListWidget *lstBan;
    QComboBox *cbAction;
    QLineEdit *edNickName;
    QLineEdit *edBanReason;
    QCheckBox *chkNoText;
    QCheckBox *chkNoVideo;
    QCheckBox *chkNoVoice;
    QCheckBox *chkAll;
    QPushButton *btnAdd;
    QPushButton *btnRemove;
    QPushButton *btnRefresh;
    QPushButton *btnClose;
    QLineEdit *edWelcome;
    QLineEdit *edStaticText;
    QPushButton *btnSave;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildListsPage();
    QWidget *BuildSettingsPage();
    // The lists emptied and asked for, the actions the role allows.
    void Fill();
    void ApplyRole();
    void SendListRequests(bool refresh);
    void SendSuperAdminRequest(const QString &role);
    void AddRedDot();
    void MakeAdmin(const QString &role);

    TDM &m_dm;
    Dialogs &m_dialogs;
    QString m_room;
    QString m_category;
    QString m_roleText;
    bool m_owner = false;
    RoomAdminInfo m_info;
};
