/*
 * Shows the room the user owns and joins it as its admin. Each non-spontaneous show asks the
 * server for the owner's room while the socket is connected. ShowMyRoom fills the labels, keeps
 * the admin code and lock word for the join, and enables Join. NoRoomOwned closes the window and
 * offers the site's create page, which Edit also opens while leaving the window open.
 */
#include "TfrmOpenMyRoom.h"

#include "CurrentRoomWindow.h"
#include "Dialogs.h"
#include "Shell.h"
#include "TComClient.h"
#include "TDM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTcpSocket>
#include <QVBoxLayout>

TfrmOpenMyRoom::TfrmOpenMyRoom(TDM &dm, Dialogs &dialogs, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm), m_dialogs(dialogs),
      m_shell(shell)
{
    setObjectName(QStringLiteral("frmOpenMyRoom"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("My Room information"));

    lblRoom = new QLabel(this);
    lblRoom->setObjectName(QStringLiteral("lblRoom"));
    lblCategory = new QLabel(this);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    lblIntro = new QLabel(this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setWordWrap(true);
    for (QLabel *label : {lblRoom, lblCategory, lblIntro})
        label->setTextFormat(Qt::PlainText); // the server's texts, never markup

    btnJoin = new QPushButton(QStringLiteral("Join My Room"), this);
    btnJoin->setObjectName(QStringLiteral("btnJoin"));
    // Join stays disabled until ShowMyRoom has supplied the room, category, lock word and admin
    // code that the join sends.
    btnJoin->setEnabled(false);
    btnEdit = new QPushButton(QStringLiteral("Edit My Room"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnJoin, &QPushButton::clicked, this, &TfrmOpenMyRoom::JoinMyRoomClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOpenMyRoom::EditMyRoomClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Room Name:"), lblRoom);
    form->addRow(QStringLiteral("Category:"), lblCategory);
    form->addRow(QStringLiteral("Intro Message:"), lblIntro);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnJoin);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(400);
}

void TfrmOpenMyRoom::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // With no connection no request goes out, so the labels stay empty and Join stays disabled.
    if (m_dm.MainClient->Socket->state() == QAbstractSocket::ConnectedState)
        m_dm.SendRequest(u"GetRoomOwnerDetail", {m_dm.OwnName});
}

void TfrmOpenMyRoom::ShowMyRoom(const QString &room, const QString &adminCode, const QString &lockWord,
                                const QString &category, const QString &intro)
{
    // These are kept apart from the labels because the labels never show the admin code or the
    // lock word.
    m_room = room;
    m_adminCode = adminCode;
    m_lockWord = lockWord;
    m_category = category;
    lblRoom->setText(room);
    lblCategory->setText(category);
    lblIntro->setText(intro);
    btnJoin->setEnabled(true);
}

void TfrmOpenMyRoom::NoRoomOwned()
{
    // The window closes before the question. A Yes opens the create page; a No leaves nothing
    // open.
    close();
    if (m_dialogs.AskYesNo(Dialogs::Kind::Message,
                           QStringLiteral("You are not owner of any Parlomex Room....\n"
                                          "Create A New Room Press Yes otherwise No")))
        OpenCreateRoomPage();
}

void TfrmOpenMyRoom::JoinMyRoomClick()
{
    // If this returns false, no request is sent and the window stays open.
    if (!LeaveCurrentRoomForAnother(m_dm, m_dialogs, this))
        return;
    m_dm.SendRequest(u"UpdateopenRoomStatus", {m_dm.OwnName, m_category, m_room});
    // The stored admin code goes last. The window closes only after both requests are sent.
    m_dm.SendRequest(u"JoinRoom", {m_dm.OwnName, m_category, m_room, m_lockWord, QStringLiteral("0"), m_adminCode});
    close();
}

void TfrmOpenMyRoom::EditMyRoomClick()
{
    OpenCreateRoomPage();
}

void TfrmOpenMyRoom::OpenCreateRoomPage()
{
    m_shell.OpenUrl(m_dm.SitePage(QStringLiteral("/CreateRoom.pmx")));
}
