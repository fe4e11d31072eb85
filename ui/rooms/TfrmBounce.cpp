/*
 * Builds the bounce reason dialog and sends the bounce to the server once a reason is given.
 * Prepare stores the member, that member's level, the room and the category; BounceClick uses
 * them. Without Prepare, the requests go out with empty values. Depending on the own account
 * level, BounceClick either asks the server to check the bounce or sends the bounce and the
 * bounce-list entry at once.
 */
#include "TfrmBounce.h"

#include "Dialogs.h"
#include "TDM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The embedded line breaks set the note's layout, because the label shows it as plain text.
const QString Note = QStringLiteral(
    "Please Specify a reason why you ae bouncing this person. This msg is \n"
    "seen only by us internally at Murmelon, Not by the person being bounced.\n"
    "\n"
    "We use this msg to help identify repeat offenders to see if furthure \n"
    "restrictive action against them is called for . Please be short but \n"
    "specific as to why this person had to be bounced.");

} // namespace

// The dialog's title bar offers only a close button. WA_DeleteOnClose, set below, frees the dialog
// on Cancel or on any other close.
TfrmBounce::TfrmBounce(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmBounce"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ready to bounce:"));

    lblNote = new QLabel(Note, this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setTextFormat(Qt::PlainText);
    edReason = new QLineEdit(this);
    edReason->setObjectName(QStringLiteral("edReason"));
    // The reason is limited to 180 characters.
    edReason->setMaxLength(180);
    btnBounce = new QPushButton(QStringLiteral("Bounce"), this);
    btnBounce->setObjectName(QStringLiteral("btnBounce"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnBounce, &QPushButton::clicked, this, &TfrmBounce::BounceClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Complain :"), edReason);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBounce);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TfrmBounce::Prepare(const QString &target, const QString &targetLevel, const QString &room,
                         const QString &category)
{
    m_target = target;
    m_targetLevel = targetLevel;
    m_room = room;
    m_category = category;
    // The member's name is appended directly, with no space after the colon.
    setWindowTitle(QStringLiteral("Ready to bounce:") + target);
}

void TfrmBounce::BounceClick()
{
    const QString reason = edReason->text();
    // A reason made only of spaces is refused, but the reason that is sent is the untrimmed text.
    if (reason.trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please specify Bounce Reason"), this);
        return;
    }
    // A full-power admin bounces at once; anyone else asks the server first, which
    // answers SimpleUserCanKick when the bounce is allowed.
    if (m_dm.AccountLevel != u"4") {
        m_dm.SendRequest(u"checkKikUserStatus", {m_target, m_category, m_room, reason, m_targetLevel});
        return;
    }
    // The bounce goes first and the bounce-list entry second, with an empty third field. The
    // dialog stays open afterwards.
    m_dm.SendRequest(u"KikUser", {m_target});
    m_dm.SendRequest(u"AddRoomBounceList", {m_dm.OwnName, m_target, QString(), reason, m_room});
}
