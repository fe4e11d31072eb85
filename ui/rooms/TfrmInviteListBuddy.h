#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;
class TDM;

// "Invite to Room": the own contacts who are online, as the server lists them, to tick
// and invite into the room of the window that opened it. Made once and only hidden
// when closed.
class TfrmInviteListBuddy : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmInviteListBuddy(TDM &dm, QWidget *parent = nullptr);

    // The room window's "Invite Friend....": the room to invite into and the caption.
    void SetRoom(const QString &category, const QString &room);
    QString Room() const { return m_room; }

    // RViewCOnlineList: one more contact to tick.
    void AddOnlineContact(const QString &name);
    // The ticked names, in list order.
    QStringList TickedNames() const;

    void InviteClick();

    QListWidget *cmbBuddyList;
    QPushButton *InviteBut;
    QPushButton *CloseBut;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    QString m_category;
    QString m_room;
};
