#pragma once

#include "Dispatcher.h"

#include <QObject>
#include <QPointer>

class Dialogs;
class TDM;
class TMainForm;
class TfrmCommandWind;
class TfrmSupportPanel;

// The staff's tools: the support panel and the command window, opened from the main
// window's menu (which shows their entries to staff levels only), and the server's
// answers to their look-ups.
class StaffWindows : public QObject
{
    Q_OBJECT

public:
    StaffWindows(TDM &dm, Dialogs &dialogs, TMainForm &mainWindow, QObject *parent = nullptr);
    ~StaffWindows() override;

    // Made on first use; the support panel is forgotten when closed, the command window
    // kept.
    TfrmSupportPanel *OpenSupportPanel();
    TfrmCommandWind *OpenCommandWindow();
    TfrmSupportPanel *SupportPanel() const;
    TfrmCommandWind *CommandWindow() const;

    using Flow = Dispatcher::Flow;
    Flow RGetSInfo(const WireMessage &m);
    Flow RGetSGInfo(const WireMessage &m);
    Flow RViewSGInfo(const WireMessage &m);
    Flow RViewSGadminInfo(const WireMessage &m);

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
    TMainForm &m_main;
    QPointer<TfrmSupportPanel> m_support;
    QPointer<TfrmCommandWind> m_command;
};
