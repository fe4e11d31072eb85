/*
 * Lets the user join a room as its admin. A non-spontaneous show asks the server for the contact
 * list, whose names arrive one by one through AddOwnerName. OkClick checks the owner and the code,
 * goes on only when LeaveCurrentRoomForAnother returns true, and asks the server to verify the
 * code. The verified room comes back through AdminCodeAccepted, which closes the window and sends
 * the join. Enter in any child control also runs OkClick.
 */
#include "TfrmJoinTOwner.h"

#include "CurrentRoomWindow.h"
#include "Dialogs.h"
#include "TComClient.h"
#include "TDM.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TfrmJoinTOwner::TfrmJoinTOwner(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmJoinTOwner"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Join A Chat Room As A Room Admin/User"));

    lblNick = new QLabel(QStringLiteral("Join as a Room  Admin NickName:"), this);
    lblNick->setObjectName(QStringLiteral("lblNick"));
    auto *ownerLabel = new QLabel(QStringLiteral("Select Owner Name From Buddy List :"), this);
    cbOwner = new QComboBox(this);
    cbOwner->setObjectName(QStringLiteral("cbOwner"));
    ownerLabel->setBuddy(cbOwner);
    auto *codeLabel = new QLabel(QStringLiteral("Enter Room Owner Admin Code :"), this);
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setMaxLength(40);
    edCode->setEchoMode(QLineEdit::Password);
    edCode->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    codeLabel->setBuddy(edCode);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmJoinTOwner::OkClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblNick, 0, 0, 1, 2);
    grid->addWidget(ownerLabel, 1, 0);
    grid->addWidget(cbOwner, 1, 1);
    grid->addWidget(codeLabel, 2, 0);
    grid->addWidget(edCode, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(460);

    // The window previews every key of its controls: Enter anywhere is "Ok".
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void TfrmJoinTOwner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, or one while the main client is inactive, leaves the nickname label and
    // the owner box as they were.
    if (event->spontaneous() || !m_dm.MainClient->Active())
        return;
    lblNick->setText(QStringLiteral("Join As A Room Admin NickName:  ") + m_dm.OwnName);
    cbOwner->clear();
    m_dm.SendRequest(u"ViewCList", {m_dm.OwnName});
}

bool TfrmJoinTOwner::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter are consumed here, so they never reach the child, and they run OkClick even
    // while Close has the focus. Every other event goes on as usual.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmJoinTOwner::AddOwnerName(const QString &name)
{
    cbOwner->addItem(name);
}

void TfrmJoinTOwner::OkClick()
{
    const QString owner = cbOwner->currentText().trimmed();
    const QString code = edCode->text().trimmed();
    // The owner is checked before the code. With both empty, only the owner message shows and the
    // focus goes to the owner box.
    if (owner.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Select Your Buddy List Name!"), this);
        cbOwner->setFocus();
        return;
    }
    if (code.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please Enter Admin Code ! Remember When You Create Room"), this);
        edCode->setFocus();
        return;
    }
    // When this returns false, nothing is sent and the window stays open with its entries.
    if (!LeaveCurrentRoomForAnother(m_dm, m_dialogs, this))
        return;
    // The own name, the chosen owner and the code go to the server. The answer is handled in
    // AdminCodeAccepted.
    m_dm.SendRequest(u"VerifyAdminCode", {m_dm.OwnName, owner, code});
}

void TfrmJoinTOwner::AdminCodeAccepted(const QString &category, const QString &room, const QString &code,
                                       const QString &lockWord)
{
    // With WA_DeleteOnClose the window is deleted later through Qt's deferred delete, so m_dm can
    // still be used for the two requests below.
    close();
    m_dm.SendRequest(u"UpdateopenRoomStatus", {m_dm.OwnName, category, room});
    // The open-room status is updated before the join. The join carries the lock word, "0" and the
    // admin code, in the same shape as the join from the own-room window.
    m_dm.SendRequest(u"JoinRoom", {m_dm.OwnName, category, room, lockWord, QStringLiteral("0"), code});
}
