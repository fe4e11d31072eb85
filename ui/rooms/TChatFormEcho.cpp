// The room window's echo switch.
#include "TChatForm.h"

#include "ReverbSwitch.h"
#include "TDM.h"

#include <QBoxLayout>
#include <QPushButton>

void TChatForm::BuildEchoSwitch(QBoxLayout *row)
{
    RoomReverb = new ReverbSwitch(this);
    buEcho = new QPushButton(RoomReverb->Caption(), pnlAudio);
    buEcho->setObjectName(QStringLiteral("buEcho"));
    buEcho->setToolTip(QStringLiteral("Echo effect on the own voice"));
    connect(buEcho, &QPushButton::clicked, this, &TChatForm::buEchoClick);
    // The settings window's echo button works the same switch: both show its state.
    connect(RoomReverb, &ReverbSwitch::CaptionChanged, buEcho, &QPushButton::setText);
    row->addWidget(buEcho);
}

void TChatForm::buEchoClick()
{
    RoomReverb->Toggle(m_dm.ProgramFolder(), m_dm.EchoPresetName);
}

void TChatForm::ApplyEchoRights()
{
    buEcho->setEnabled(MayUseEcho(m_dm.UserRights));
}
