/*
 * Owns the directory window and the two join dialogs, and routes the server's directory and join
 * commands to whichever of them is open. The constructor registers every handler with the data
 * module's dispatcher, connects the main window's three requests and then switches its two
 * features on. Each window is held by a QPointer, so a destroyed window reads as null: every
 * handler then skips it, and the matching Show method creates a fresh one. Server answers that are
 * only text go to message boxes owned by the active window.
 */
#include "RoomDirectoryWindows.h"

#include "Dialogs.h"
#include "FeatureSwitches.h"
#include "TDM.h"
#include "TListForm.h"
#include "TMainForm.h"
#include "TextHelpers.h"
#include "TfrmJoinTOwner.h"
#include "TfrmOpenMyRoom.h"
#include "WindowPlacement.h"

#include <QApplication>

namespace {

// Shows a window and brings it to the front.
template <typename Window> Window *Present(Window *window)
{
    // This is checked before show(), so the title widening and the screen placement run only for a
    // hidden window; an already open window is only raised and activated.
    const bool shown = window->isVisible();
    if (!shown)
        WidenForTitle(*window);
    window->show();
    if (!shown)
        KeepOnScreenAfterShow(*window);
    window->raise();
    window->activateWindow();
    return window;
}

// The server's answers have no window of their own; their boxes sit over the window
// the user is working in (the directory or dialog the join came from), or over the
// main window when the program is not active.
QWidget *BoxOwner()
{
    return QApplication::activeWindow();
}

} // namespace

RoomDirectoryWindows::RoomDirectoryWindows(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell,
                                           TMainForm &window)
    : m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell)
{
    // The handlers are in place before the two features are switched on below.
    Register(dm.Commands());
    connect(&window, &TMainForm::ViewCategoryRequested, this, &RoomDirectoryWindows::ShowListForm);
    connect(&window, &TMainForm::JoinRoomByAdminCodeRequested, this, &RoomDirectoryWindows::ShowJoinTOwner);
    connect(&window, &TMainForm::MyRoomRequested, this, &RoomDirectoryWindows::ShowOpenMyRoom);
    window.SetFeatureAvailable(FeatureSwitches::Feature::RoomDirectory, true);
    window.SetFeatureAvailable(FeatureSwitches::Feature::RoomAdminCode, true);
}

// Each QPointer's data() is null once its window has been destroyed, and deleting null does
// nothing, so only windows that still exist are deleted here.
RoomDirectoryWindows::~RoomDirectoryWindows()
{
    // The windows have no parent (each has its own task-bar button); they go with us.
    delete m_listForm.data();
    delete m_joinTOwner.data();
    delete m_openMyRoom.data();
}

void RoomDirectoryWindows::Register(Dispatcher &dispatcher)
{
    // Binds a command name to a member handler. The lambda keeps this and the member pointer, so
    // the dispatcher calls that handler on this object for each message with the name.
    const auto row = [&](const char16_t *command, Flow (RoomDirectoryWindows::*handler)(const WireMessage &)) {
        dispatcher.Register(QString::fromUtf16(command),
                            [this, handler](const WireMessage &m) { return (this->*handler)(m); });
    };
    row(u"RGetCategories", &RoomDirectoryWindows::RGetCategories);
    row(u"RGetSubCategories", &RoomDirectoryWindows::RGetSubCategories);
    row(u"RGetSubCategoriesRooms", &RoomDirectoryWindows::RGetSubCategoriesRooms);
    row(u"RGetRoomUsersOnlineCount", &RoomDirectoryWindows::RGetRoomUsersOnlineCount);
    row(u"ListCategoryBanner", &RoomDirectoryWindows::ListCategoryBanner);
    row(u"RGetRoomOwnerDetail", &RoomDirectoryWindows::RGetRoomOwnerDetail);
    row(u"RNotGetRoomOwnerDetail", &RoomDirectoryWindows::RNotGetRoomOwnerDetail);
    row(u"RViewCList", &RoomDirectoryWindows::RViewCList);
    row(u"RVerifyAdminCode", &RoomDirectoryWindows::RVerifyAdminCode);
    // These six commands only carry a text in field 1, which ShowServerText puts in a box.
    for (const char16_t *refusal :
         {u"RNotVerifyAdminCode", u"REditRoom", u"RNewCategory", u"RNewCategoryNo", u"RopenStatusChange",
          u"RNotaddRoomFavorites"})
        row(refusal, &RoomDirectoryWindows::ShowServerText);
    row(u"RjoinRoomLink", &RoomDirectoryWindows::RjoinRoomLink);
    row(u"MoveRoom", &RoomDirectoryWindows::MoveRoom);
    row(u"RJoinRNO", &RoomDirectoryWindows::RJoinRNO);
    row(u"RRoomUpdate", &RoomDirectoryWindows::RRoomUpdate);
    row(u"SetRoomInfo", &RoomDirectoryWindows::SetRoomInfo);
    // These would fill a join dialog that the main window never offers.
    for (const char16_t *unused : {u"RGetGroups", u"RGetRooms", u"RcheckLockStatus"})
        dispatcher.Register(QString::fromUtf16(unused), [](const WireMessage &) { return Flow::Next; });
}

TListForm *RoomDirectoryWindows::ListForm() const
{
    return m_listForm;
}

TfrmJoinTOwner *RoomDirectoryWindows::JoinTOwner() const
{
    return m_joinTOwner;
}

TfrmOpenMyRoom *RoomDirectoryWindows::OpenMyRoom() const
{
    return m_openMyRoom;
}

bool RoomDirectoryWindows::ListsAsFavourite(const QString &room) const
{
    // Returns false while the directory window is not open, whatever the room.
    return m_listForm && m_listForm->ListsAsFavourite(room);
}

TListForm *RoomDirectoryWindows::ShowListForm()
{
    // A window that was never created or has been destroyed is created anew; an open one is reused
    // rather than duplicated.
    if (!m_listForm)
        m_listForm = new TListForm(m_dm, m_res, m_dialogs, m_shell);
    return Present(m_listForm.data());
}

TfrmJoinTOwner *RoomDirectoryWindows::ShowJoinTOwner()
{
    if (!m_joinTOwner)
        m_joinTOwner = new TfrmJoinTOwner(m_dm, m_dialogs);
    return Present(m_joinTOwner.data());
}

TfrmOpenMyRoom *RoomDirectoryWindows::ShowOpenMyRoom()
{
    if (!m_openMyRoom)
        m_openMyRoom = new TfrmOpenMyRoom(m_dm, m_dialogs, m_shell);
    return Present(m_openMyRoom.data());
}

bool RoomDirectoryWindows::JoinByLink(const QString &category, const QString &room, const QString &lockWord)
{
    // The trimmed word decides whether a password is asked and what the answer must equal, but the
    // request below still carries lockWord as it was received.
    const QString word = lockWord.trimmed();
    if (!word.isEmpty()) {
        const std::optional<QString> answer = m_dialogs.AskText(
            QStringLiteral("Room Password confirmation !"),
            QStringLiteral("In Order to Join Room,Please Enter Room Password which is Supplied By Room Admin"),
            QStringLiteral("0"), BoxOwner());
        // An empty optional never equals the word, so getting no answer is refused in the same way
        // as a wrong one.
        if (answer != word) {
            m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Room Password is wrong,Please try Later !"),
                           BoxOwner());
            return false;
        }
    }
    // The request has six fields: the own name, the category, the room, the untrimmed lock word,
    // "0" and an empty last field.
    m_dm.SendRequest(u"JoinRoom", {m_dm.OwnName, category, room, lockWord, QStringLiteral("0"), QString()});
    // Returns true only for a room without a lock word. After a correct password the join is sent
    // but the result is still false, so RjoinRoomLink returns EndBody whenever a password was
    // asked.
    return word.isEmpty();
}

void RoomDirectoryWindows::MoveToRoom(const QString &first, const QString &second)
{
    // The request has five fields: the own name, the two given names, an empty lock word and "0".
    m_dm.SendRequest(u"JoinRoom", {m_dm.OwnName, first, second, QString(), QStringLiteral("0")});
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RGetCategories(const WireMessage &m)
{
    // Field 1 is converted by DigitsToInt and field 2 is the name; while the directory is closed
    // the row is dropped.
    if (m_listForm)
        m_listForm->AddCategory(DigitsToInt(m.Field(1)), m.Field(2));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RGetSubCategories(const WireMessage &m)
{
    if (!m_listForm)
        return Flow::Next;
    const bool known =
        m_listForm->AddSubCategory(DigitsToInt(m.Field(1)), DigitsToInt(m.Field(2)), m.Field(3), DigitsToInt(m.Field(4)));
    // Returns EndBody when AddSubCategory returns false, and Next otherwise.
    return known ? Flow::Next : Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RGetSubCategoriesRooms(const WireMessage &m)
{
    if (!m_listForm)
        return Flow::Next;
    // Fields 4, 12 and 14 are not read. Every other field from 1 to 16 fills one member, and all
    // of them are kept as text.
    DirectoryRoom room;
    room.id = m.Field(1);
    room.number = m.Field(2);
    room.name = m.Field(3);
    room.min = m.Field(5);
    room.max = m.Field(6);
    room.status = m.Field(7);
    room.lock = m.Field(8);
    room.url = m.Field(9);
    room.banned = m.Field(10);
    room.comment = m.Field(11);
    room.colour = m.Field(13);
    room.users = m.Field(15);
    room.rating = m.Field(16);
    // Returns EndBody when AddRoomRow refuses the row.
    return m_listForm->AddRoomRow(room) ? Flow::Next : Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RGetRoomUsersOnlineCount(const WireMessage &m)
{
    // Unlike the other list handlers, this one returns EndBody when the directory is closed.
    if (!m_listForm)
        return Flow::EndBody;
    m_listForm->UpdateRoomCount(m.Field(1), m.Field(2));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::ListCategoryBanner(const WireMessage &m)
{
    // Field 4 goes through DigitsToInt to the banner timer. The result is EndBody whether or not
    // the directory is open.
    if (m_listForm)
        m_listForm->StartBannerTimer(DigitsToInt(m.Field(4)));
    return Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RGetRoomOwnerDetail(const WireMessage &m)
{
    // Fields 1 and 3 to 6 go to the dialog; field 2 is not read.
    if (m_openMyRoom)
        m_openMyRoom->ShowMyRoom(m.Field(1), m.Field(3), m.Field(4), m.Field(5), m.Field(6));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RNotGetRoomOwnerDetail(const WireMessage &)
{
    if (m_openMyRoom)
        m_openMyRoom->NoRoomOwned();
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RViewCList(const WireMessage &m)
{
    if (m_joinTOwner)
        m_joinTOwner->AddOwnerName(m.Field(1));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RVerifyAdminCode(const WireMessage &m)
{
    // Fields 2, 3, 5 and 6 go to the dialog.
    if (m_joinTOwner)
        m_joinTOwner->AdminCodeAccepted(m.Field(2), m.Field(3), m.Field(5), m.Field(6));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::ShowServerText(const WireMessage &m)
{
    m_dialogs.Show(Dialogs::Kind::Message, m.Field(1), BoxOwner());
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RjoinRoomLink(const WireMessage &m)
{
    return JoinByLink(m.Field(1), m.Field(2), m.Field(3)) ? Flow::Next : Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::MoveRoom(const WireMessage &m)
{
    MoveToRoom(m.Field(1), m.Field(2));
    return Flow::Next;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RJoinRNO(const WireMessage &)
{
    // Both this answer and RRoomUpdate end with EndBody after their box.
    m_dialogs.Show(Dialogs::Kind::Information, QStringLiteral("Can't join room! Wrong password!"), BoxOwner());
    return Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::RRoomUpdate(const WireMessage &)
{
    m_dialogs.Show(Dialogs::Kind::Information, QStringLiteral("Room has been Updated Successfully!"), BoxOwner());
    return Flow::EndBody;
}

RoomDirectoryWindows::Flow RoomDirectoryWindows::SetRoomInfo(const WireMessage &m)
{
    // The row is found by the own name, and a new row is appended when none matches. All ten
    // columns are then written in order from fields 1 to 10: field 1 goes into Name and field 10
    // into Banned. So Name takes field 1 even when that differs from the own name used to find the
    // row.
    LocalTable &rooms = m_dm.RoomTable;
    if (!rooms.Locate(u"Name", m_dm.OwnName))
        rooms.Append();
    const char16_t *fields[] = {u"Name",      u"Comment", u"RoomURL", u"Codec", u"Owner",
                                u"AdminCode", u"Pass",    u"Icons",   u"TechIcons", u"Banned"};
    for (int n = 0; n < 10; ++n)
        rooms.SetText(QStringView(fields[n]), m.Field(n + 1));
    m_dialogs.Show(Dialogs::Kind::Information, QStringLiteral("Your room information has been updated successfuly."),
                   BoxOwner());
    return Flow::Next;
}
