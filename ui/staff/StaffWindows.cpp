/*
 * Opens the staff windows (the support panel and the command window) when the main window signals
 * for them. Each window is made once and held in a QPointer, which becomes null when the window is
 * deleted. Four server answers are registered with the dispatcher, and each is handed to whichever
 * window exists; an answer that no open window takes is dropped.
 */
#include "StaffWindows.h"

#include "TDM.h"
#include "TMainForm.h"
#include "TfrmCommandWind.h"
#include "TfrmSupportPanel.h"
#include "WindowPlacement.h"

StaffWindows::StaffWindows(TDM &dm, Dialogs &dialogs, TMainForm &mainWindow, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_dialogs(dialogs)
    , m_main(mainWindow)
{
    connect(&mainWindow, &TMainForm::SupportPanelRequested, this, &StaffWindows::OpenSupportPanel);
    connect(&mainWindow, &TMainForm::CommandWindowRequested, this, &StaffWindows::OpenCommandWindow);
    mainWindow.SetFeatureAvailable(FeatureSwitches::Feature::SupportPanel, true);
    mainWindow.SetFeatureAvailable(FeatureSwitches::Feature::CommandWindow, true);

    Dispatcher &dispatcher = dm.Commands();
    // Each row binds one command name to a member handler. The lambda captures this, so the
    // registrations must not outlive this object.
    const auto row = [&](const char16_t *command, Flow (StaffWindows::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"RGetSInfo", &StaffWindows::RGetSInfo);
    row(u"RGetSGInfo", &StaffWindows::RGetSGInfo);
    row(u"RViewSGInfo", &StaffWindows::RViewSGInfo);
    row(u"RViewSGadminInfo", &StaffWindows::RViewSGadminInfo);
}

StaffWindows::~StaffWindows()
{
    // The windows are made without a parent, so they are freed here. data() is null for a window
    // already gone, and deleting null does nothing.
    delete m_support.data();
    delete m_command.data();
}

TfrmSupportPanel *StaffWindows::SupportPanel() const
{
    return m_support;
}

TfrmCommandWind *StaffWindows::CommandWindow() const
{
    return m_command;
}

// Returns null without opening anything when the account level, compared as text, is below "2";
// for example, "1" gets null and "3" opens the panel.
TfrmSupportPanel *StaffWindows::OpenSupportPanel()
{
    // Only staff are offered the panel; a level that reached it anyway gets nothing.
    if (m_dm.AccountLevel < u"2")
        return nullptr;
    if (!m_support) {
        m_support = new TfrmSupportPanel(m_dm, m_dialogs);
        // The window is centred only when it is made; later opens keep it where it was left.
        CentreOver(*m_support, m_main);
    }
    m_support->show();
    // Placement is adjusted after the show. The window is then raised and activated, so one
    // already open behind others comes forward.
    KeepOnScreenAfterShow(*m_support);
    m_support->raise();
    m_support->activateWindow();
    return m_support;
}

TfrmCommandWind *StaffWindows::OpenCommandWindow()
{
    // The same text comparison as for the panel, with "4" as the lowest level that opens the
    // window.
    if (m_dm.AccountLevel < u"4")
        return nullptr;
    if (!m_command) {
        m_command = new TfrmCommandWind(m_dm);
        CentreOver(*m_command, m_main);
    }
    m_command->show();
    KeepOnScreenAfterShow(*m_command);
    m_command->raise();
    m_command->activateWindow();
    return m_command;
}

// When both windows are open, the command window takes the answer only while it awaits one. With
// neither open, the answer is dropped.
StaffWindows::Flow StaffWindows::RGetSInfo(const WireMessage &m)
{
    // The command window takes the answer it asked for; the panel shows any other.
    if (m_command && m_command->AwaitsAnswer()) {
        m_command->ShowUserInfo(m);
        return Flow::Next;
    }
    if (m_support)
        m_support->ShowUserInfo(m);
    return Flow::Next;
}

StaffWindows::Flow StaffWindows::RGetSGInfo(const WireMessage &m)
{
    if (m_support)
        m_support->ShowGroupInfo(m);
    return Flow::Next;
}

StaffWindows::Flow StaffWindows::RViewSGInfo(const WireMessage &m)
{
    // Field 1 of the message is the name added to the panel.
    if (m_support)
        m_support->AddGroupOwner(m.Field(1));
    return Flow::Next;
}

StaffWindows::Flow StaffWindows::RViewSGadminInfo(const WireMessage &m)
{
    if (m_support)
        m_support->AddJoinOwner(m.Field(1));
    return Flow::Next;
}
