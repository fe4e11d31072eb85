#pragma once

#include "ContactActions.h"
#include "Dispatcher.h"

#include <QObject>
#include <QPointer>

class Dialogs;
class Shell;
class TAddForm;
class TConfigForm;
class TDM;
class TInfoForm;
class TMainForm;
class TResForm;
class TfrmCustomMessage;
class TfrmManageCustom;

// The windows that manage contacts, privacy and saved status messages: the find/add
// window, the profile window, the settings window and the two custom-message windows.
// Each is created when first needed and forgotten when closed. This object carries out
// the main window's and the contact tree's requests for them, and registers the server
// commands that fill them; a command for a window that is not open does nothing.
class ContactWindows : public QObject
{
    Q_OBJECT

public:
    ContactWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &window);
    ~ContactWindows() override;

    // True when the settings window is open and its block list holds the name.
    bool BlockedListHolds(const QString &name) const;

    // Each opens its window (created when missing) and brings it to the front.
    TAddForm *ShowAddForm();
    TConfigForm *ShowConfigForm();
    TfrmCustomMessage *ShowCustomMessage();
    TfrmManageCustom *ShowManageCustom();

    // The open windows, or null.
    TAddForm *AddForm() const;
    TInfoForm *InfoForm() const;
    TConfigForm *ConfigForm() const;
    TfrmCustomMessage *CustomMessageForm() const;
    TfrmManageCustom *ManageCustomForm() const;

    ContactActions &Actions() { return m_actions; }

    using Flow = Dispatcher::Flow;
    Flow RFind(const WireMessage &m);
    Flow addBuddyBanner(const WireMessage &m);
    Flow RGetBlockUserList(const WireMessage &m);
    Flow showprivarcyOption(const WireMessage &m);
    Flow RGetInfo(const WireMessage &m);
    Flow RMakeCustomMessage(const WireMessage &m);
    Flow RGetCustomMessage(const WireMessage &m);

private:
    void Register(Dispatcher &dispatcher);
    void ConnectMainWindow(TMainForm &window);

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    ContactActions m_actions;
    QPointer<TAddForm> m_addForm;
    QPointer<TInfoForm> m_infoForm;
    QPointer<TConfigForm> m_configForm;
    QPointer<TfrmCustomMessage> m_customMessage;
    QPointer<TfrmManageCustom> m_manageCustom;
};
