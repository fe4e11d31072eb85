/*
 * Creates the contact-related windows when they are first needed and keeps them in QPointers,
 * which turn null once a window is destroyed. The constructor registers the server command
 * handlers with the dispatcher and connects the main window's and the tree's request signals,
 * either to the Show methods or to ContactActions. Each command handler acts only on a window that
 * is already open, except RGetInfo, which creates its window. Each handler returns a Flow value to
 * the dispatcher.
 */
#include "ContactWindows.h"

#include "ContactModel.h"
#include "ContactTree.h"
#include "PrivacyPage.h"
#include "TAddForm.h"
#include "TConfigForm.h"
#include "TDM.h"
#include "TInfoForm.h"
#include "TMainForm.h"
#include "TextHelpers.h"
#include "TfrmCustomMessage.h"
#include "TfrmManageCustom.h"
#include "WindowPlacement.h"

#include <QListWidget>

namespace {

// Shows a window and brings it to the front.
template <typename Window> Window *Present(Window *window)
{
    const bool shown = window->isVisible();
    // Widening and the on-screen correction happen only when the window was hidden, so a window
    // already up keeps the size and place the user gave it.
    if (!shown)
        WidenForTitle(*window);
    window->show();
    if (!shown)
        KeepOnScreenAfterShow(*window);
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

ContactWindows::ContactWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, TMainForm &window)
    : m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell), m_actions(dm, dialogs, *window.VTS->Model())
{
    Register(dm.Commands());
    ConnectMainWindow(window);
}

// A window already destroyed leaves its QPointer null, and deleting null does nothing.
ContactWindows::~ContactWindows()
{
    // The windows have no parent (each has its own task-bar button); they go with us.
    delete m_addForm.data();
    delete m_infoForm.data();
    delete m_configForm.data();
    delete m_customMessage.data();
    delete m_manageCustom.data();
}

void ContactWindows::ConnectMainWindow(TMainForm &window)
{
    connect(&window, &TMainForm::AddBuddyRequested, this, &ContactWindows::ShowAddForm);
    connect(&window, &TMainForm::PreferencesRequested, this, &ContactWindows::ShowConfigForm);
    connect(&window, &TMainForm::CreateCustomMessageRequested, this, &ContactWindows::ShowCustomMessage);
    connect(&window, &TMainForm::ManageCustomMessagesRequested, this, &ContactWindows::ShowManageCustom);
    // Deleting and blocking drop the tree's online flag, while viewing a profile and unblocking
    // pass it on to ContactActions.
    ContactTree *tree = window.VTS;
    connect(tree, &ContactTree::ViewProfileRequested, this,
            [this](const QString &name, bool online) { m_actions.ViewProfile(name, online); });
    connect(tree, &ContactTree::DeleteBuddyRequested, this,
            [this](const QString &name, bool) { m_actions.DeleteBuddy(name); });
    connect(tree, &ContactTree::BlockBuddyRequested, this,
            [this](const QString &name, bool) { m_actions.BlockBuddy(name); });
    connect(tree, &ContactTree::UnblockBuddyRequested, this,
            [this](const QString &name, bool online) { m_actions.UnblockBuddy(name, online); });
}

void ContactWindows::Register(Dispatcher &dispatcher)
{
    // Adapts a member handler into the dispatcher's callback; the handler pointer is captured by
    // value, and the command text is converted from UTF-16.
    const auto row = [&](const char16_t *command, Flow (ContactWindows::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"RFind", &ContactWindows::RFind);
    row(u"addBuddyBanner", &ContactWindows::addBuddyBanner);
    row(u"RGetBlockUserList", &ContactWindows::RGetBlockUserList);
    row(u"showprivarcyOption", &ContactWindows::showprivarcyOption);
    row(u"RGetInfo", &ContactWindows::RGetInfo);
    row(u"RMakeCustomMessage", &ContactWindows::RMakeCustomMessage);
    row(u"RGetCustomMessage", &ContactWindows::RGetCustomMessage);
}

TAddForm *ContactWindows::AddForm() const
{
    return m_addForm;
}

TInfoForm *ContactWindows::InfoForm() const
{
    return m_infoForm;
}

TConfigForm *ContactWindows::ConfigForm() const
{
    return m_configForm;
}

TfrmCustomMessage *ContactWindows::CustomMessageForm() const
{
    return m_customMessage;
}

TfrmManageCustom *ContactWindows::ManageCustomForm() const
{
    return m_manageCustom;
}

bool ContactWindows::BlockedListHolds(const QString &name) const
{
    // Answers false whenever the settings window is not open, whatever the list would hold.
    return m_configForm && !m_configForm->Privacy()->BlockedList->findItems(name, Qt::MatchExactly).isEmpty();
}

TAddForm *ContactWindows::ShowAddForm()
{
    // The window is made once and reused while it lives; after it is destroyed the QPointer is
    // null and a new one is made.
    if (!m_addForm)
        m_addForm = new TAddForm(m_dm, m_res, m_dialogs, m_shell);
    return Present(m_addForm.data());
}

TConfigForm *ContactWindows::ShowConfigForm()
{
    if (!m_configForm)
        m_configForm = new TConfigForm(m_dm, m_dialogs, &m_res, &m_shell);
    return Present(m_configForm.data());
}

TfrmCustomMessage *ContactWindows::ShowCustomMessage()
{
    if (!m_customMessage)
        m_customMessage = new TfrmCustomMessage(m_dm, m_dialogs);
    return Present(m_customMessage.data());
}

TfrmManageCustom *ContactWindows::ShowManageCustom()
{
    if (!m_manageCustom)
        m_manageCustom = new TfrmManageCustom(m_dm, m_dialogs);
    return Present(m_manageCustom.data());
}

ContactWindows::Flow ContactWindows::RFind(const WireMessage &m)
{
    if (!m_addForm)
        return Flow::Next;
    // Field 1 selects the reply: "OK" adds one result row from fields 2 to 7, "NO" shows the empty
    // result, and any other value changes nothing.
    if (m.Field(1) == u"OK")
        m_addForm->AddResultRow(m.Field(2), m.Field(3), m.Field(4), m.Field(5), m.Field(6), m.Field(7));
    else if (m.Field(1) == u"NO")
        m_addForm->ShowNoResult();
    return Flow::Next;
}

ContactWindows::Flow ContactWindows::addBuddyBanner(const WireMessage &m)
{
    // Unlike the other handlers, this one returns Flow::EndBody, and it does so even when the add
    // window is closed.
    if (m_addForm)
        m_addForm->StartBannerTimer(m.Field(2), DigitsToInt(m.Field(4)));
    return Flow::EndBody;
}

ContactWindows::Flow ContactWindows::RGetBlockUserList(const WireMessage &m)
{
    if (m_configForm)
        m_configForm->Privacy()->AddBlockedName(m.Field(1));
    return Flow::Next;
}

ContactWindows::Flow ContactWindows::showprivarcyOption(const WireMessage &m)
{
    if (m_configForm)
        m_configForm->Privacy()->ShowPrivacyOption(m.Field(1));
    return Flow::Next;
}

ContactWindows::Flow ContactWindows::RGetInfo(const WireMessage &)
{
    // The only handler here that creates its window. It ignores the message's fields and builds
    // the page from the stored ProfileId.
    if (!m_infoForm)
        m_infoForm = new TInfoForm(m_dm, m_shell);
    m_infoForm->ShowProfile(m_dm.SitePage(QStringLiteral("/Profile-User-") + m_dm.ProfileId));
    Present(m_infoForm.data());
    return Flow::Next;
}

ContactWindows::Flow ContactWindows::RMakeCustomMessage(const WireMessage &)
{
    // The reply to a saved custom message closes the window that sent it.
    if (m_customMessage)
        m_customMessage->close();
    return Flow::Next;
}

ContactWindows::Flow ContactWindows::RGetCustomMessage(const WireMessage &m)
{
    if (m_manageCustom)
        m_manageCustom->AddMessage(m.Field(1));
    return Flow::Next;
}
