/*
 * Sends a whisper to one member. SendClick refuses blank text and otherwise sends the text as
 * typed. The window then waits for the server's success, passed in through WhisperSent, before it
 * closes. The recipient lives only in the label text, which Recipient reads back, and the room is
 * only stored for Room().
 */
#include "TfrmWhisper.h"

#include "Dialogs.h"
#include "TDM.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWhisper::TfrmWhisper(TDM &dm, Dialogs &dialogs, const QString &recipient, const QString &room,
                         QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm),
      m_dialogs(dialogs), m_room(room)
{
    setObjectName(QStringLiteral("frmWhisper"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Whisper From:") + dm.OwnName);

    lblto = new QLabel(recipient, this);
    lblto->setObjectName(QStringLiteral("lblto"));
    // Plain text, so a name with markup characters is shown literally and comes back unchanged
    // from Recipient().
    lblto->setTextFormat(Qt::PlainText);
    whText = new QPlainTextEdit(this);
    whText->setObjectName(QStringLiteral("whText"));
    SendBut = new QPushButton(QStringLiteral("Send"), this);
    SendBut->setObjectName(QStringLiteral("SendBut"));
    SendBut->setDefault(true);
    CloseBut = new QPushButton(QStringLiteral("Close"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    chkKeepOpen = new QCheckBox(QStringLiteral("Keep Whisper Window Open"), this);
    chkKeepOpen->setObjectName(QStringLiteral("chkKeepOpen"));
    chkWhisperAdmins = new QCheckBox(QStringLiteral("Whisper Admins"), this);
    chkWhisperAdmins->setObjectName(QStringLiteral("chkWhisperAdmins"));
    chkWhisperAdmins->setEnabled(false);
    connect(SendBut, &QPushButton::clicked, this, &TfrmWhisper::SendClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Whisper To :"), this), 0, 0);
    grid->addWidget(lblto, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Type Message:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(whText, 1, 1);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkKeepOpen);
    checks->addWidget(chkWhisperAdmins);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SendBut);
    buttons->addWidget(CloseBut);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    resize(360, 220);
}

QString TfrmWhisper::Recipient() const
{
    return lblto->text();
}

void TfrmWhisper::SendClick()
{
    const QString text = whText->toPlainText();
    // Only text that is empty or all whitespace is refused. The message goes out untrimmed,
    // keeping its spaces and line breaks.
    if (text.trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter Whisper Message"), this);
        whText->setFocus();
        return;
    }
    // The text stays in the box and the window stays open here. Whether the window closes is
    // decided in WhisperSent.
    m_dm.SendRequest(u"WhisperUser", {m_dm.OwnName, Recipient(), text});
}

void TfrmWhisper::WhisperSent()
{
    // With Keep Open ticked, both the window and the sent text stay, so the same text can be sent
    // again unchanged.
    if (!chkKeepOpen->isChecked())
        close();
}
