/*
 * Collects one status message from the user, rejects an empty or reserved one with a dialog, and
 * sends a request to the server through TDM to save it. The window is not closed here. It stays
 * open after sending.
 */
#include "TfrmCustomMessage.h"

#include "CustomMessageRules.h"
#include "Dialogs.h"
#include "TDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustomMessage::TfrmCustomMessage(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmCustomMessage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Create Custom Message For Buddy List"));
    auto *group = new QGroupBox(QStringLiteral("Your Custom Message:"), this);
    txtMessage = new QLineEdit(group);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    // The field accepts at most 100 characters, so longer typed or pasted text is cut off.
    txtMessage->setMaxLength(100);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Enter Custom Message:"), group));
    groupLayout->addWidget(txtMessage);

    btnMake = new QPushButton(QStringLiteral("&Make Message"), this);
    btnMake->setObjectName(QStringLiteral("btnMake"));
    connect(btnMake, &QPushButton::clicked, this, &TfrmCustomMessage::MakeMessageClick);
    // Pressing Enter in the field runs the same checks as the button.
    connect(txtMessage, &QLineEdit::returnPressed, this, &TfrmCustomMessage::MakeMessageClick);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMake);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(380, 150);
}

void TfrmCustomMessage::MakeMessageClick()
{
    const QString typed = txtMessage->text();
    const QString message = typed.trimmed();
    // Trimming means text made only of spaces counts as empty.
    if (message.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter Custom Message For Buddy List"), this);
        txtMessage->setFocus();
        return;
    }
    // The reserved-word check receives the untrimmed text, while the request below sends the
    // trimmed one.
    if (CustomMessageRules::IsReserved(typed)) {
        m_dialogs.Show(Dialogs::Kind::Warning,
                       QStringLiteral("Error: This Custom Message is reserved, or disallowed words.\n"
                                      "Please try again!"), this);
        txtMessage->setFocus();
        return;
    }
    // The request carries the user's own name first, then the message.
    m_dm.SendRequest(u"MakeCustomMessage", {m_dm.OwnName, message});
}
