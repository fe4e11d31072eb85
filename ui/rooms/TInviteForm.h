#pragma once

#include <QWidget>

#include <functional>

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TDM;
class TResForm;

// "Room Invitation", in two faces. Outgoing: the user invites a contact into the room
// window he is in ("Ok" sends the invitation). Incoming: a member invites the user
// into a room ("Join" goes there, "Ignore" does not). Freed when closed.
class TInviteForm : public QWidget
{
    Q_OBJECT

public:
    // Category and room of the room window the user is in (empty when none is open).
    struct OpenRoom
    {
        QString category;
        QString room;
    };
    using OpenRoomQuery = std::function<OpenRoom()>;

    TInviteForm(TDM &dm, TResForm &res, Dialogs &dialogs, OpenRoomQuery openRoom, QWidget *parent = nullptr);

    // The outgoing face for a contact of the list.
    void ShowOutgoing(const QString &contact);
    // The incoming face (the server's Invite): lockFlag "0" means the room has no lock
    // word, and the lock word field is hidden.
    void ShowIncoming(const QString &inviter, const QString &category, const QString &room,
                      const QString &lockFlag);
    bool IncomingFace() const { return m_incoming; }

    void OkClick();
    void JoinClick();
    void IgnoreClick();
    void CloseTimerTimer();

    // Outgoing face.
    QWidget *OutgoingPanel;
    QLabel *UserLabel;
    QLabel *GLabel; // "Group:" and the category
    QLabel *RLabel; // "Room name:" and the room
    QPushButton *OkBut;
    QPushButton *CloseBut;
    // Incoming face.
    QWidget *IncomingPanel;
    QLabel *FromUserLabel;
    QLabel *ToGroupLabel;
    QLabel *ToRoomLabel;
    QLabel *PassLabel; // "Lockword:"
    QLineEdit *PassEdit;
    QPushButton *JoinBut;
    QPushButton *IgnoreBut;
    QTimer *CloseTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    OpenRoomQuery m_openRoom;
    bool m_incoming = false;
    QString m_contact;
    QString m_category;
    QString m_room;
};
