#pragma once

#include "ReverbSwitch.h"
#include "TEchoForm.h"

#include <QPointer>
#include <QWidget>

class Dialogs;
class QPushButton;
class TDM;

// The settings window's echo controls: "Echo" switches the echo of the open room's
// voice (the room window's own switch, so both show the same caption) and the setup
// button opens the echo setup window.
class EchoButtons : public QWidget
{
    Q_OBJECT

public:
    EchoButtons(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Follows the room window that is current now (each time the settings window shows).
    void Refresh();
    void SKButton2Click();
    void SKButton3Click();
    TEchoForm *EchoForm() const { return m_echoForm; }

    QPushButton *SKButton2; // "Echo"
    QPushButton *SKButton3; // the echo setup window

private:
    ReverbSwitch *RoomSwitch() const;

    TDM &m_dm;
    Dialogs &m_dialogs;
    QPointer<ReverbSwitch> m_switch;
    QPointer<TEchoForm> m_echoForm;
};
