/*
 * Builds the complaint window and the HTML text it sends to the staff. Prepare sets who and where.
 * Each show started by the program then asks the server for the matching ids, which arrive through
 * SetIds. SendClick puts the subject, the own name and the typed reason into one text with
 * ComplaintText and sends it. The window is kept between uses: closing resets the text, and the
 * next Prepare resets the subject.
 */
#include "TfrmComplain.h"

#include "Dialogs.h"
#include "TDM.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Every inserted value is HTML-escaped, and only the reason is trimmed. For example, a nick of a<b
// appears as a&lt;b, while the literal br and b tags stay as markup.
QString ComplaintText(const ComplaintSubject &s, const QString &ownName, const QString &reason)
{
    const auto text = [](const QString &value) { return value.toHtmlEscaped(); };
    return QStringLiteral("911: Room No: ") + text(s.RoomId) + QStringLiteral(" Room Name: ") + text(s.Room) +
           QStringLiteral(" , Category: ") + text(s.CategoryId) + u' ' + text(s.Category) +
           QStringLiteral("<br>From UID: ") + text(s.OwnUserId) + QStringLiteral(" , Nick: ") + text(ownName) +
           QStringLiteral("<br><b>Complaind About: ") + QStringLiteral("UID: ") + text(s.UserId) +
           QStringLiteral(", Nick: ") + text(s.User) + QStringLiteral("</b><br><b>Reason: </b>") +
           text(reason.trimmed());
}

// No WA_DeleteOnClose is set, so close() only hides the window, and the same object serves the
// next complaint.
TfrmComplain::TfrmComplain(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmComplain"));
    setWindowTitle(QStringLiteral("Complain About "));
    lblPrompt = new QLabel(QStringLiteral("Please describe your Complains:"), this);
    Body = new QPlainTextEdit(this);
    Body->setObjectName(QStringLiteral("Body"));
    btnSend = new QPushButton(QStringLiteral("Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnSend, &QPushButton::clicked, this, &TfrmComplain::SendClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(Body, 1);
    layout->addLayout(buttons);
    resize(380, 260);
}

void TfrmComplain::Prepare(const QString &user, const QString &room, const QString &category)
{
    // A new subject: the ids of the last one no longer apply.
    m_subject = {};
    m_subject.User = user;
    m_subject.Room = room;
    m_subject.Category = category;
    setWindowTitle(QStringLiteral("Complain About ") + user);
}

void TfrmComplain::SetIds(const QString &categoryId, const QString &roomId, const QString &ownUserId,
                          const QString &userId)
{
    m_subject.CategoryId = categoryId;
    m_subject.RoomId = roomId;
    m_subject.OwnUserId = ownUserId;
    m_subject.UserId = userId;
}

void TfrmComplain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The ids are asked for on each show started by the program. If Send is clicked before
    // RGetWholeIds is answered, the id fields are still the empty ones that Prepare left.
    m_dm.SendRequest(u"GetWholeIds", {m_subject.Category, m_subject.Room, m_dm.OwnName, m_subject.User});
}

void TfrmComplain::SendClick()
{
    const QString reason = Body->toPlainText();
    // Text made only of spaces is refused. Only the trimmed reason goes into the message.
    if (reason.trimmed().isEmpty()) {
        m_dialogs.ShowTitled(Dialogs::Kind::Warning, QStringLiteral("Reason?"),
                             QStringLiteral("Please give a short reason,why you are sending this complaint\r"
                                            "Thank You"),
                             this);
        return;
    }
    // The own name goes both as the sender and inside the text.
    m_dm.SendRequest(u"RComplainsForward", {m_dm.OwnName, ComplaintText(m_subject, m_dm.OwnName, reason)});
    m_dialogs.ShowTitled(Dialogs::Kind::Error, QStringLiteral("Parlomex Message!"),
                         QStringLiteral("Your Complain has been sent Successfully to Parlomex Staff for Processing\r"
                                        "Thank You"),
                         this);
    // After the confirmation box, the window closes, which runs closeEvent.
    close();
}

void TfrmComplain::closeEvent(QCloseEvent *event)
{
    // The send button is enabled again and the body emptied, so the next opening starts blank.
    // m_subject is kept until the next Prepare.
    btnSend->setEnabled(true);
    Body->clear();
    QWidget::closeEvent(event);
}
