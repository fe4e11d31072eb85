/*
 * Two buttons for the settings window. "Echo" toggles the ReverbSwitch of the current room window
 * and shows that switch's caption; the setup button opens an echo window that is created once.
 * Refresh binds the first button to whichever room is current and breaks its tie to the previous
 * switch.
 */
#include "EchoButtons.h"

#include "CurrentRoomWindow.h"
#include "ReverbSwitch.h"
#include "TDM.h"
#include "TEchoForm.h"

#include <QHBoxLayout>
#include <QPushButton>

EchoButtons::EchoButtons(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("EchoButtons"));
    SKButton2 = new QPushButton(QStringLiteral("Echo"), this);
    SKButton2->setObjectName(QStringLiteral("SKButton2"));
    SKButton2->setToolTip(QStringLiteral("Echo effect on the own voice in the open room"));
    connect(SKButton2, &QPushButton::clicked, this, &EchoButtons::SKButton2Click);
    SKButton3 = new QPushButton(QStringLiteral("Echo Setup..."), this);
    SKButton3->setObjectName(QStringLiteral("SKButton3"));
    connect(SKButton3, &QPushButton::clicked, this, &EchoButtons::SKButton3Click);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(SKButton2);
    row->addWidget(SKButton3);
    row->addStretch();
    Refresh();
}

ReverbSwitch *EchoButtons::RoomSwitch() const
{
    QWidget *room = CurrentRoomWindow(m_dm);
    return room ? room->findChild<ReverbSwitch *>(ReverbSwitch::ObjectName) : nullptr;
}

void EchoButtons::Refresh()
{
    // Without this disconnect, a room that is no longer current would still overwrite the button's
    // caption.
    if (m_switch)
        disconnect(m_switch, nullptr, SKButton2, nullptr);
    m_switch = RoomSwitch();
    // Only a room window has a voice to give an echo to.
    SKButton2->setEnabled(m_switch && MayUseEcho(m_dm.UserRights));
    if (m_switch) {
        SKButton2->setText(m_switch->Caption());
        // From here on, the switch's caption changes are copied to the button.
        connect(m_switch, &ReverbSwitch::CaptionChanged, SKButton2, &QPushButton::setText);
    } else {
        SKButton2->setText(QStringLiteral("Echo"));
    }
}

void EchoButtons::SKButton2Click()
{
    // The room may have closed, or another become current, since the window showed.
    Refresh();
    // Refresh may have disabled the button or dropped the switch, so both are checked again before
    // toggling.
    if (m_switch && SKButton2->isEnabled())
        m_switch->Toggle(m_dm.ProgramFolder(), m_dm.EchoPresetName);
}

void EchoButtons::SKButton3Click()
{
    // Created once and reused; a destroyed window nulls the QPointer, and the next click makes a
    // new one.
    if (!m_echoForm)
        m_echoForm = new TEchoForm(m_dm, m_dialogs);
    m_echoForm->show();
    m_echoForm->raise();
    m_echoForm->activateWindow();
}
