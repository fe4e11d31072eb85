/*
 * Routes moderation server messages and room-window requests to three shared windows: the bounce
 * window, the owner's admin panel and the complaint window. Attach connects each room window's
 * requests to the Open and Prepare methods; Register maps command words to handlers that act on
 * room windows found through RoomWindows, send a follow-up request through TDM, or fill the panel.
 * The constructor does not call Register, so the dispatcher must be passed to it for the handlers
 * to run. The windows are held by QPointers and read as null once destroyed.
 */
#include "ModerationWindows.h"

#include "Dialogs.h"
#include "ModerationRules.h"
#include "RestrictionSwitches.h"
#include "RoomWindows.h"
#include "TChatForm.h"
#include "TDM.h"
#include "TRoomAdminPanel.h"
#include "TfrmBounce.h"
#include "TfrmComplain.h"
#include "WindowPlacement.h"

ModerationWindows::ModerationWindows(TDM &dm, Dialogs &dialogs, RoomWindows &rooms, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_dialogs(dialogs)
    , m_rooms(rooms)
{
    connect(&rooms, &RoomWindows::WindowCreated, this, &ModerationWindows::Attach);
    // Made hidden at once, so that the server's list answers have a panel to fill
    // whenever they come.
    MakeOwnerPanel();
}

ModerationWindows::~ModerationWindows()
{
    // data() on a pointer whose window is gone is null, and deleting null does nothing.
    delete m_bounce.data();
    delete m_panel.data();
    delete m_complaint.data();
}

TfrmBounce *ModerationWindows::BounceWindow() const
{
    return m_bounce;
}

TRoomAdminPanel *ModerationWindows::OwnerPanel() const
{
    return m_panel;
}

TfrmComplain *ModerationWindows::ComplaintWindow() const
{
    return m_complaint;
}

void ModerationWindows::Register(Dispatcher &dispatcher)
{
    // Each member-function pointer is wrapped in a lambda bound to this, one per command word.
    const auto row = [&](const char16_t *command, Flow (ModerationWindows::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"RSetAllRedDots", &ModerationWindows::RSetAllRedDots);
    row(u"RSetRoomRDot", &ModerationWindows::RSetRoomRDot);
    row(u"SetRDot", &ModerationWindows::SetRDot);
    row(u"CloseChat", &ModerationWindows::CloseChat);
    row(u"CloseRoom", &ModerationWindows::CloseRoom);
    row(u"ClearChat", &ModerationWindows::ClearChat);
    row(u"RComplainsResult", &ModerationWindows::RComplainsResult);
    row(u"SimpleUserCanKick", &ModerationWindows::SimpleUserCanKick);
    row(u"closeBounceWindow", &ModerationWindows::closeBounceWindow);
    row(u"RGetRoomAdminInfo", &ModerationWindows::RGetRoomAdminInfo);
    row(u"RcheckRoomAdmin", &ModerationWindows::RcheckRoomAdmin);
    // Both confirmations end up in PanelDone, on the panel or in a message box.
    row(u"RAddBanList", &ModerationWindows::PanelDone);
    row(u"RBannerAdminUpdate", &ModerationWindows::PanelDone);
    row(u"RremoveBanList", &ModerationWindows::RremoveBanList);
    row(u"RGetWholeIds", &ModerationWindows::RGetWholeIds);
    // These five commands all append field 1 to one list of the panel; the table picks the list.
    const std::pair<const char16_t *, TRoomAdminPanel::List> lists[] = {
        {u"RGetBlackList", TRoomAdminPanel::List::Ban},
        {u"RGetRoomBounceList", TRoomAdminPanel::List::Bounce},
        {u"getSuperAdminInfo", TRoomAdminPanel::List::Super},
        {u"getAdminsInfo", TRoomAdminPanel::List::Admin},
        {u"RredDotList", TRoomAdminPanel::List::RedDot}};
    for (const auto &[command, list] : lists) {
        // list = list copies the structured binding, which the lambda cannot capture by name
        // before C++20.
        dispatcher.Register(QString::fromUtf16(command), [this, list = list](const WireMessage &m) {
            // The panel is made at construction but may have been destroyed since, so it is
            // checked before use.
            if (m_panel)
                m_panel->AddListEntry(list, m.Field(1));
            return Flow::Next;
        });
    }
}

// ---------------------------------------------------------------------------------
// The windows

void ModerationWindows::Attach(TChatForm *window)
{
    connect(window, &TChatForm::BounceRequested, this, &ModerationWindows::OpenBounce);
    connect(window, &TChatForm::OwnerPanelRequested, this, &ModerationWindows::PrepareOwnerPanel);
    connect(window, &TChatForm::ComplaintRequested, this, &ModerationWindows::OpenComplaint);
    // Leaving a room, by the user or by the server, takes its owner's panel along.
    connect(window, &TChatForm::Closed, this, [this](TChatForm *closed) { CloseOwnerPanel(closed->Room()); });
}

void ModerationWindows::OpenBounce(TChatForm *window, const QString &target, const QString &targetLevel)
{
    // Centred only when first made; later bounces reuse the window where it was left.
    if (!m_bounce) {
        m_bounce = new TfrmBounce(m_dm, m_dialogs);
        CentreOver(*m_bounce, *window);
    }
    // Prepared on every request, so the one window retargets to the latest user, level, room and
    // category.
    m_bounce->Prepare(target, targetLevel, window->Room(), window->State().Category);
    m_bounce->show();
    m_bounce->raise();
    m_bounce->activateWindow();
}

TRoomAdminPanel *ModerationWindows::MakeOwnerPanel()
{
    if (!m_panel)
        m_panel = new TRoomAdminPanel(m_dm, m_dialogs);
    return m_panel;
}

void ModerationWindows::PrepareOwnerPanel(TChatForm *window)
{
    // This only names the room; the panel is shown later by RcheckRoomAdmin, which calls Open.
    MakeOwnerPanel()->SetRoomName(window->Room());
}

void ModerationWindows::CloseOwnerPanel(const QString &room)
{
    // An empty room closes the panel for whatever room it shows; a hidden panel is left alone.
    if (m_panel && m_panel->isVisible() && (room.isEmpty() || m_panel->Room() == room))
        m_panel->close();
}

void ModerationWindows::OpenComplaint(TChatForm *window, const QString &target)
{
    if (!m_complaint)
        m_complaint = new TfrmComplain(m_dm, m_dialogs);
    // A complaint in the making is replaced by the new one.
    m_complaint->hide();
    // Unlike the bounce window, the complaint window is centred over the requesting room every
    // time.
    CentreOver(*m_complaint, *window);
    m_complaint->Prepare(target, window->Room(), window->State().Category);
    m_complaint->show();
    m_complaint->raise();
    m_complaint->activateWindow();
}

// ---------------------------------------------------------------------------------
// Red dots and restrictions

ModerationWindows::Flow ModerationWindows::RSetAllRedDots(const WireMessage &m)
{
    // Example: fields ("bob", "Remove") send SetRDot with bob and "0000"; any other second field,
    // empty included, sends "1111".
    const QString text = m.Field(2) == u"Remove" ? QStringLiteral("0000") : QStringLiteral("1111");
    m_dm.SendRequest(u"SetRDot", {m.Field(1), text});
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::RSetRoomRDot(const WireMessage &m)
{
    // Field 3 picks the window and fields 1 and 2 go to it; with no matching window the message is
    // ignored.
    if (TChatForm *window = m_rooms.WindowNamedFor(m.Field(3)))
        window->ApplyRoomRestrictions(m.Field(1), m.Field(2));
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::SetRDot(const WireMessage &m)
{
    // The own flags are updated first, then every room window in table order gets the same name
    // and flags.
    if (m.Field(1) == m_dm.OwnName)
        ApplyServerFlags(m.Field(2), m_dm.Restrictions);
    for (TChatForm *window : m_rooms.WindowsInTableOrder())
        window->ApplySiteRestrictions(m.Field(1), m.Field(2));
    return Flow::Next;
}

// ---------------------------------------------------------------------------------
// Bounces, closed and cleared rooms

ModerationWindows::Flow ModerationWindows::CloseChat(const WireMessage &m)
{
    // Levels "2", "3" and "4" return at once; "1", an empty level or any other text goes on.
    const QString &level = m_dm.AccountLevel;
    // Staff are never bounced.
    if (level == u"2" || level == u"3" || level == u"4")
        return Flow::Next;
    const QString room = m.Field(1);
    if (room.isEmpty())
        return Flow::Next;
    // For one room only that room's window closes, with its panel, and no notice is shown; an
    // unknown room does nothing.
    if (room != u"ALL") {
        if (TChatForm *window = m_rooms.WindowOfRoom(room)) {
            window->CloseByServer();
            CloseOwnerPanel(room);
        }
        return Flow::Next;
    }
    // "ALL" with no open windows shows no notice at all.
    const QList<TChatForm *> windows = m_rooms.WindowsInTableOrder();
    if (windows.isEmpty())
        return Flow::Next;
    // An empty room closes the panel whatever room it belongs to.
    CloseOwnerPanel(QString());
    for (TChatForm *window : windows) {
        // Field 3, when present, replaces each window's own room in the notice, so every notice
        // names the same room; one notice is shown per closed window.
        const QString named = m.Field(3).isEmpty() ? window->Room() : m.Field(3);
        window->CloseByServer();
        m_dialogs.ShowTitled(Dialogs::Kind::Information, QStringLiteral("Parlomex Attention!"),
                             ModerationRules::BouncedNotice(named));
    }
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::CloseRoom(const WireMessage &m)
{
    // A room with no open window is ignored and shows no message.
    TChatForm *window = m_rooms.WindowOfRoom(m.Field(1));
    if (!window)
        return Flow::Next;
    window->CloseByServer();
    CloseOwnerPanel(m.Field(1));
    // Field 2 is appended directly after "closed", with no separator added.
    m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("The room has been closed") + m.Field(2));
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::ClearChat(const WireMessage &m)
{
    if (TChatForm *window = m_rooms.WindowOfRoom(m.Field(1)))
        window->ClearRoomText();
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::RComplainsResult(const WireMessage &m)
{
    // The result goes to the current window rather than to one named in the message.
    if (TChatForm *window = m_rooms.CurrentWindow())
        window->ShowComplaintResult(m.Field(1));
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::SimpleUserCanKick(const WireMessage &m)
{
    // Fields 1 and 2 are sent back unchanged as a KikUser request.
    m_dm.SendRequest(u"KikUser", {m.Field(1), m.Field(2)});
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::closeBounceWindow(const WireMessage &)
{
    if (!m_bounce)
        return Flow::Next;
    m_bounce->close();
    // EndBody is returned only when a bounce window existed and was closed.
    return Flow::EndBody;
}

// ---------------------------------------------------------------------------------
// The owner's panel

ModerationWindows::Flow ModerationWindows::RGetRoomAdminInfo(const WireMessage &m)
{
    // Fields 1 to 10 fill the info in order; without a panel the answer is dropped.
    if (!m_panel)
        return Flow::Next;
    RoomAdminInfo info;
    info.Name = m.Field(1);
    info.LockWord = m.Field(2);
    info.Codec = m.Field(3);
    info.HostName = m.Field(4);
    info.MinUsers = m.Field(5);
    info.MaxUsers = m.Field(6);
    info.RoomUrl = m.Field(7);
    info.Welcome = m.Field(8);
    info.AdminCode = m.Field(9);
    info.StaticText = m.Field(10);
    m_panel->ShowRoomAdminInfo(info);
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::RcheckRoomAdmin(const WireMessage &m)
{
    // [own, room, role in that room, category]. The role the answer names is the
    // room's own; without one, the last voice-mode message's role text stands in.
    const QString room = m.Field(2);
    // Example: field 3 empty and the floor's text "Room Admin" give the role "Room Admin".
    const QString role = m.Field(3).isEmpty() ? m_rooms.Floor().RoomRoleText : m.Field(3);
    // The room's owner keeps every action, whatever role text it was given.
    const TChatForm *window = m_rooms.WindowOfRoom(room);
    // Ownership holds either by the role text or by the room window's owner name equalling the own
    // name; without an open window only the text can grant it.
    const bool owner = role == u"Room Owner" ||
                       (window && !window->State().Owner.isEmpty() && window->State().Owner == m_dm.OwnName);
    TRoomAdminPanel *panel = MakeOwnerPanel();
    // Centred only when not already shown, so a panel on screen stays where it is; with no window
    // for the room it is not centred.
    if (window && !panel->isVisible())
        CentreOver(*panel, *window);
    panel->Open(room, m.Field(4), role, owner);
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::PanelDone(const WireMessage &m)
{
    // A visible panel takes the result; otherwise it appears as a message box, so the answer is
    // still shown.
    if (m_panel && m_panel->isVisible())
        m_panel->PanelDone(m.Field(1));
    else
        m_dialogs.Show(Dialogs::Kind::Message, m.Field(1));
    return Flow::Next;
}

ModerationWindows::Flow ModerationWindows::RremoveBanList(const WireMessage &m)
{
    m_dialogs.Show(Dialogs::Kind::Information, m.Field(1));
    // The notice is always shown and the message body ends here.
    return Flow::EndBody;
}

ModerationWindows::Flow ModerationWindows::RGetWholeIds(const WireMessage &m)
{
    // The ids are dropped unless the complaint window exists and is shown.
    if (m_complaint && m_complaint->isVisible())
        m_complaint->SetIds(m.Field(1), m.Field(2), m.Field(3), m.Field(4));
    return Flow::Next;
}
