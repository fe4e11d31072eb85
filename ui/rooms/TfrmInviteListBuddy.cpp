/*
 * Lists the own contacts that the server reports as online, lets the user tick some, and sends
 * each ticked one an invitation into the room given by SetRoom. Each non-spontaneous show clears
 * the list and asks the server again. The answers come back one name at a time through
 * AddOnlineContact, and InviteClick reads the ticks through TickedNames. Closing only hides the
 * window, so the stored room stays until the next SetRoom.
 */
#include "TfrmInviteListBuddy.h"

#include "TComClient.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmInviteListBuddy::TfrmInviteListBuddy(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("frmInviteListBuddy"));
    setWindowTitle(QStringLiteral("Invite to Room"));

    cmbBuddyList = new QListWidget(this);
    cmbBuddyList->setObjectName(QStringLiteral("cmbBuddyList"));
    InviteBut = new QPushButton(QStringLiteral("Invite"), this);
    InviteBut->setObjectName(QStringLiteral("InviteBut"));
    CloseBut = new QPushButton(QStringLiteral("Close"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    connect(InviteBut, &QPushButton::clicked, this, &TfrmInviteListBuddy::InviteClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(InviteBut);
    buttons->addWidget(CloseBut);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cmbBuddyList, 1);
    layout->addLayout(buttons);
    resize(320, 340);
}

void TfrmInviteListBuddy::SetRoom(const QString &category, const QString &room)
{
    m_category = category;
    m_room = room;
    setWindowTitle(QStringLiteral("Invite your friends to the ") + room);
}

void TfrmInviteListBuddy::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as a restore from the window system, keeps the list and its ticks.
    // Only a show() call refills the list, and only while the main client is active.
    if (event->spontaneous() || !m_dm.MainClient->Active())
        return;
    cmbBuddyList->clear();
    m_dm.SendRequest(u"ViewCOnlineList", {m_dm.OwnName});
}

void TfrmInviteListBuddy::AddOnlineContact(const QString &name)
{
    auto *item = new QListWidgetItem(name, cmbBuddyList);
    // Without ItemIsSelectable a row can be ticked but never selected, so only the tick state
    // counts.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

QStringList TfrmInviteListBuddy::TickedNames() const
{
    QStringList names;
    for (int i = 0; i < cmbBuddyList->count(); ++i)
        if (cmbBuddyList->item(i)->checkState() == Qt::Checked)
            names << cmbBuddyList->item(i)->text();
    return names;
}

void TfrmInviteListBuddy::InviteClick()
{
    // One Invite request goes out per ticked name, carrying the own name and the stored category
    // and room. With nothing ticked no request is sent, but the window still closes.
    for (const QString &name : TickedNames())
        m_dm.SendRequest(u"Invite", {name, m_dm.OwnName, m_category, m_room});
    close();
}
