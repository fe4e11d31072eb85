#pragma once

#include <QWidget>

class Dialogs;
class QLabel;
class QPushButton;
class Shell;
class TDM;

// "My Room information": the room the user owns, as the server describes it, with a
// button that joins it as its admin and one that opens the site's page to edit it.
// Freed when closed; the next "My Room" asks the server again.
class TfrmOpenMyRoom : public QWidget
{
    Q_OBJECT

public:
    TfrmOpenMyRoom(TDM &dm, Dialogs &dialogs, Shell &shell, QWidget *parent = nullptr);

    // Server answers (RGetRoomOwnerDetail, RNotGetRoomOwnerDetail).
    void ShowMyRoom(const QString &room, const QString &adminCode, const QString &lockWord,
                    const QString &category, const QString &intro);
    void NoRoomOwned();

    void JoinMyRoomClick();
    void EditMyRoomClick();

    QLabel *lblRoom;
    QLabel *lblCategory;
    QLabel *lblIntro;
    QPushButton *btnJoin; // enabled once the server has described the room
    QPushButton *btnEdit;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OpenCreateRoomPage();

    TDM &m_dm;
    Dialogs &m_dialogs;
    Shell &m_shell;
    // The room as last described; the join needs the parts the labels do not show.
    QString m_room;
    QString m_category;
    QString m_adminCode;
    QString m_lockWord;
};
