/*
 * Runs one invitation window with two faces that share the category and room fields. For the
 * outgoing face, the caller sets the contact with ShowOutgoing and then shows the window.
 * showEvent then captures the room the user is in, and OkClick sends Invite. For the incoming
 * face, ShowIncoming stores the server's category and room and shows the window itself, and
 * JoinClick sends JoinRoom. After Ok or Join, CloseTimer closes the window a second later, and
 * WA_DeleteOnClose frees it.
 */
#include "TInviteForm.h"

#include "CurrentRoomWindow.h"
#include "Dialogs.h"
#include "TDM.h"
#include "TResForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Every name label of both faces is made here, so all of them share the plain-text setting.
QLabel *PlainLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // names from the network, never markup
    return label;
}

} // namespace

TInviteForm::TInviteForm(TDM &dm, TResForm &res, Dialogs &dialogs, OpenRoomQuery openRoom, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm), m_res(res),
      m_dialogs(dialogs), m_openRoom(std::move(openRoom))
{
    setObjectName(QStringLiteral("InviteForm"));
    // Closing frees the window, so each invitation needs a new TInviteForm. The close timer and
    // the Ignore and Close buttons all end its life.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Room Invitation"));

    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    // Only OkClick and JoinClick start this timer, which gives one second between the click and
    // the automatic close.
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, &TInviteForm::CloseTimerTimer);

    OutgoingPanel = new QWidget(this);
    OutgoingPanel->setObjectName(QStringLiteral("OutgoingPanel"));
    UserLabel = PlainLabel(QStringLiteral("UserLabel"), OutgoingPanel);
    GLabel = PlainLabel(QStringLiteral("GLabel"), OutgoingPanel);
    RLabel = PlainLabel(QStringLiteral("RLabel"), OutgoingPanel);
    OkBut = new QPushButton(QStringLiteral("Ok"), OutgoingPanel);
    OkBut->setObjectName(QStringLiteral("OkBut"));
    CloseBut = new QPushButton(QStringLiteral("Close"), OutgoingPanel);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    connect(OkBut, &QPushButton::clicked, this, &TInviteForm::OkClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);
    auto *outForm = new QFormLayout;
    outForm->addRow(QStringLiteral("Invite:"), UserLabel);
    outForm->addRow(QStringLiteral("Group:"), GLabel);
    outForm->addRow(QStringLiteral("Room name:"), RLabel);
    auto *outButtons = new QHBoxLayout;
    outButtons->addStretch();
    outButtons->addWidget(OkBut);
    outButtons->addWidget(CloseBut);
    auto *outLayout = new QVBoxLayout(OutgoingPanel);
    outLayout->addLayout(outForm);
    outLayout->addLayout(outButtons);

    IncomingPanel = new QWidget(this);
    IncomingPanel->setObjectName(QStringLiteral("IncomingPanel"));
    FromUserLabel = PlainLabel(QStringLiteral("FromUserLabel"), IncomingPanel);
    ToGroupLabel = PlainLabel(QStringLiteral("ToGroupLabel"), IncomingPanel);
    ToRoomLabel = PlainLabel(QStringLiteral("ToRoomLabel"), IncomingPanel);
    PassLabel = new QLabel(QStringLiteral("Lockword:"), IncomingPanel);
    PassEdit = new QLineEdit(IncomingPanel);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    JoinBut = new QPushButton(QStringLiteral("Join"), IncomingPanel);
    JoinBut->setObjectName(QStringLiteral("JoinBut"));
    IgnoreBut = new QPushButton(QStringLiteral("Ignore"), IncomingPanel);
    IgnoreBut->setObjectName(QStringLiteral("IgnoreBut"));
    connect(JoinBut, &QPushButton::clicked, this, &TInviteForm::JoinClick);
    connect(IgnoreBut, &QPushButton::clicked, this, &TInviteForm::IgnoreClick);
    auto *heading = new QLabel(QStringLiteral("Join Room Invitation"), IncomingPanel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *inForm = new QFormLayout;
    inForm->addRow(QStringLiteral("User :"), FromUserLabel);
    inForm->addRow(QStringLiteral("Invites you to join Group called"), ToGroupLabel);
    inForm->addRow(QStringLiteral("In"), ToRoomLabel);
    inForm->addRow(PassLabel, PassEdit);
    auto *inButtons = new QHBoxLayout;
    inButtons->addStretch();
    inButtons->addWidget(JoinBut);
    inButtons->addWidget(IgnoreBut);
    auto *inLayout = new QVBoxLayout(IncomingPanel);
    inLayout->addWidget(heading);
    inLayout->addLayout(inForm);
    inLayout->addLayout(inButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(OutgoingPanel);
    layout->addWidget(IncomingPanel);
    IncomingPanel->hide();
    setMinimumWidth(340);
}

void TInviteForm::ShowOutgoing(const QString &contact)
{
    m_incoming = false;
    m_contact = contact;
    UserLabel->setText(contact);
    IncomingPanel->hide();
    OutgoingPanel->show();
}

void TInviteForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // so only a show by the program captures the room. The incoming face keeps the server's room
    // instead. Without a query function, the fields stay empty and OkClick refuses to send.
    if (event->spontaneous() || m_incoming)
        return;
    // The room is the one the user is in when the window comes up.
    const OpenRoom room = m_openRoom ? m_openRoom() : OpenRoom{};
    m_category = room.category;
    m_room = room.room;
    GLabel->setText(m_category);
    RLabel->setText(m_room);
}

void TInviteForm::ShowIncoming(const QString &inviter, const QString &category, const QString &room,
                               const QString &lockFlag)
{
    m_res.PlayEventSound(QStringLiteral("send an invitation.wav"));
    m_incoming = true;
    m_category = category;
    m_room = room;
    FromUserLabel->setText(inviter);
    ToGroupLabel->setText(category);
    ToRoomLabel->setText(room);
    // Any value other than "0" counts as locked. In that case the lock word field is shown, and it
    // is cleared below for a fresh entry.
    const bool locked = lockFlag != u"0";
    PassLabel->setVisible(locked);
    PassEdit->setVisible(locked);
    PassEdit->clear();
    OutgoingPanel->hide();
    IncomingPanel->show();
    // Cancels a close that an earlier Ok or Join scheduled, so the newly shown invitation is not
    // closed a second later.
    CloseTimer->stop();
    show();
    raise();
    activateWindow();
}

void TInviteForm::OkClick()
{
    // The category is checked before the room, so when both are empty only the first message
    // appears.
    if (m_category.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, m_dm.Text(36), this);
        return;
    }
    if (m_room.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, m_dm.Text(34), this);
        return;
    }
    // The fields go in this order: contact, own name, category, room.
    m_dm.SendRequest(u"Invite", {m_contact, m_dm.OwnName, m_category, m_room});
    OkBut->setEnabled(false); // one invitation per window
    CloseTimer->start();
}

void TInviteForm::JoinClick()
{
    // The room window open now decides the case. If none is open, JoinRoom is sent at once. If
    // another room is open, it is sent only when LeaveCurrentRoomForAnother agrees. If the invited
    // room is already open, nothing is sent. The lock word goes last even when its field is
    // hidden.
    const OpenRoom open = m_openRoom ? m_openRoom() : OpenRoom{};
    const QStringList join{m_dm.OwnName, m_category, m_room, PassEdit->text()};
    if (open.room.isEmpty()) {
        m_dm.SendRequest(u"JoinRoom", join);
    } else if (open.room != m_room) {
        if (LeaveCurrentRoomForAnother(m_dm, m_dialogs, this))
            m_dm.SendRequest(u"JoinRoom", join);
    }
    // Already in the invited room: nothing to send.
    JoinBut->setEnabled(false);
    // This runs in every case, including when leaving the current room was declined.
    CloseTimer->start();
}

void TInviteForm::IgnoreClick()
{
    close();
}

void TInviteForm::CloseTimerTimer()
{
    // Stopping first makes the timer fire only once.
    CloseTimer->stop();
    close();
}

void TInviteForm::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter run the shown face's action only while its button is still enabled, so a
    // second press after sending does nothing. The key never reaches QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_incoming && JoinBut->isEnabled())
            JoinClick();
        else if (!m_incoming && OkBut->isEnabled())
            OkClick();
        return;
    }
    QWidget::keyPressEvent(event);
}
