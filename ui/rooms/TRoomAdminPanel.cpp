/*
 * Builds the room owner's panel as a window with two tabs, fills it from the server and turns its
 * buttons into server requests through TDM. Open, or a show started by the program, leads to Fill:
 * the five lists are emptied, the action list is rebuilt for the role, and the list requests go
 * out. The answers come back through AddListEntry and ShowRoomAdminInfo. m_info keeps the room
 * values the server gave, and SaveChangesClick sends them back together with the two edited texts.
 * The current text of cbAction decides what Add and Remove do.
 */
#include "TRoomAdminPanel.h"

#include "Dialogs.h"
#include "TDM.h"
#include "TextHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// These texts are both what cbAction shows and what AddClick and RemoveClick compare currentText
// against, so changing one changes the display and the dispatch together.
const QString RemoveBounce = QStringLiteral("Remove Bounce");
const QString RemoveRedDot = QStringLiteral("Remove Red Dot");
const QString RedDot = QStringLiteral("Red Dot");
const QString RemoveBan = QStringLiteral("Remove Ban");
const QString SuperAdmin = QStringLiteral("Super Admin");
const QString Admin = QStringLiteral("Admin");
// The order here is the order the combo offers, both at first and after each ApplyRole.
const QStringList AllActions = {RemoveBounce, RemoveRedDot, RedDot, RemoveBan, SuperAdmin, Admin};

// Role strings sent to the server in getSuperAdminInfo, makeSuperAdmin and remroomSuperAdmin. They
// are separate from the role texts that ApplyRole compares.
const QString SuperRole = QStringLiteral("Super Room Admin");
const QString AdminRole = QStringLiteral("Room Admin");

QListWidget *MakeList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    // ExtendedSelection lets several rows be selected, but each Remove click takes out only one of
    // them (see TakeLastSelected).
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QLineEdit *MakeEdit(const QString &name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The limit applies to typing and, in QLineEdit, also cuts text set by code.
    edit->setMaxLength(maxLength);
    return edit;
}

// The selected entry nearest the end of the list, taken out of it; empty when none is
// selected.
QString TakeLastSelected(QListWidget *list)
{
    // The scan runs from the last row, so with rows 1 and 3 selected, row 3 is taken and row 1
    // stays selected for the next click. The unique_ptr frees the taken item after its text is
    // read.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->isSelected()) {
            std::unique_ptr<QListWidgetItem> item(list->takeItem(row));
            return item->text();
        }
    }
    return {};
}

} // namespace

// Qt::Window makes the panel a top-level window even when it has a parent. WA_DeleteOnClose frees
// it on every close, including the close in PanelDone.
TRoomAdminPanel::TRoomAdminPanel(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("RoomAdminPanel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Room Owner's Panel"));

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Both pages must be built before any show, because Fill and ApplyRole use cbAction, the lists
    // and btnSave.
    Pages->addTab(BuildListsPage(), QStringLiteral("Room Lists"));
    Pages->addTab(BuildSettingsPage(), QStringLiteral("Room Settings"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);
    resize(640, 440);
}

QWidget *TRoomAdminPanel::BuildListsPage()
{
    auto *page = new QWidget(this);
    listAdmin = MakeList(QStringLiteral("listAdmin"), page);
    listSuper = MakeList(QStringLiteral("listSuper"), page);
    lstRedDot = MakeList(QStringLiteral("lstRedDot"), page);
    listBounce = MakeList(QStringLiteral("listBounce"), page);
    lstBan = MakeList(QStringLiteral("lstBan"), page);
    // The grid has labels in row 0 and lists in row 1, one column for each entry of captions, in
    // that order.
    auto *lists = new QGridLayout;
    const std::pair<QString, QListWidget *> captions[] = {{QStringLiteral("Room Admin"), listAdmin},
                                                          {QStringLiteral("Super Admin"), listSuper},
                                                          {QStringLiteral("RedDot List"), lstRedDot},
                                                          {QStringLiteral("Bounce List"), listBounce},
                                                          {QStringLiteral("Ban List"), lstBan}};
    int column = 0;
    for (const auto &[caption, list] : captions) {
        lists->addWidget(new QLabel(caption, page), 0, column);
        lists->addWidget(list, 1, column);
        ++column;
    }

    cbAction = new QComboBox(page);
    cbAction->setObjectName(QStringLiteral("cbAction"));
    // This is the full action set at construction. ApplyRole clears it and fills it again on every
    // Fill.
    cbAction->addItems(AllActions);
    edNickName = MakeEdit(QStringLiteral("edNickName"), 32, page);
    edBanReason = MakeEdit(QStringLiteral("edBanReason"), 100, page);
    chkNoText = new QCheckBox(QStringLiteral("No text"), page);
    chkNoText->setObjectName(QStringLiteral("chkNoText"));
    chkNoVideo = new QCheckBox(QStringLiteral("No Video"), page);
    chkNoVideo->setObjectName(QStringLiteral("chkNoVideo"));
    chkNoVoice = new QCheckBox(QStringLiteral("No Voice"), page);
    chkNoVoice->setObjectName(QStringLiteral("chkNoVoice"));
    chkAll = new QCheckBox(QStringLiteral("All"), page);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    btnAdd = new QPushButton(QStringLiteral("Add"), page);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("Remove"), page);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRefresh = new QPushButton(QStringLiteral("&Refresh Lists"), page);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(btnAdd, &QPushButton::clicked, this, &TRoomAdminPanel::AddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TRoomAdminPanel::RemoveClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TRoomAdminPanel::RefreshClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Action"), cbAction);
    form->addRow(QStringLiteral("NickName"), edNickName);
    form->addRow(QStringLiteral("Ban Reason"), edBanReason);
    auto *boxes = new QHBoxLayout;
    for (QCheckBox *box : {chkNoText, chkNoVideo, chkNoVoice, chkAll})
        boxes->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnRefresh);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    layout->addLayout(form);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    return page;
}

QWidget *TRoomAdminPanel::BuildSettingsPage()
{
    auto *page = new QWidget(this);
    // These limits match the Welcome and StaticText sizes in RoomAdminInfo. Longer server text is
    // cut when ShowRoomAdminInfo sets it.
    edWelcome = MakeEdit(QStringLiteral("edWelcome"), 400, page);
    edStaticText = MakeEdit(QStringLiteral("edStaticText"), 500, page);
    btnSave = new QPushButton(QStringLiteral("Save Changes"), page);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    connect(btnSave, &QPushButton::clicked, this, &TRoomAdminPanel::SaveChangesClick);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Welcome Message :"), edWelcome);
    form->addRow(QStringLiteral("Static Text Banner :"), edStaticText);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(btnSave, 0, Qt::AlignRight);
    return page;
}

// ---------------------------------------------------------------------------------
// Opening

void TRoomAdminPanel::SetRoomName(const QString &room)
{
    // Only the name kept for RoomUpdate is set here; m_room is left alone. A later
    // ShowRoomAdminInfo overwrites the name.
    m_info.Name = CutToCharacters(room, 40);
}

void TRoomAdminPanel::Open(const QString &room, const QString &category, const QString &roleText, bool owner)
{
    // The comparison has to happen before m_room is overwritten.
    const bool sameRoom = room == m_room;
    m_room = room;
    m_category = category;
    m_roleText = roleText;
    m_owner = owner;
    // When hidden, show() leads to showEvent and so to Fill. Calling Fill here as well would send
    // every request twice.
    if (!isVisible()) {
        show();
        return;
    }
    // Open already: for another room it starts over with that room's lists.
    if (!sameRoom)
        Fill();
    raise();
    activateWindow();
}

void TRoomAdminPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as the window system restoring the window, keeps the current lists.
    // Only a show started by the program refills them.
    if (event->spontaneous())
        return;
    Fill();
}

void TRoomAdminPanel::Fill()
{
    for (QListWidget *list : {listAdmin, listSuper, lstRedDot, listBounce, lstBan})
        list->clear();
    ApplyRole();
    // Remove Red Dot is selected because ApplyRole never removes it, so it exists for every role.
    SelectAction(RemoveRedDot);
    SendListRequests(false);
}

void TRoomAdminPanel::ApplyRole()
{
    // Rebuilding from the full set keeps a removal made for an earlier role from carrying over.
    // For an owner, or for any role text other than the two below, all six actions stay and Save
    // stays enabled.
    cbAction->clear();
    cbAction->addItems(AllActions);
    btnSave->setEnabled(true);
    if (m_owner)
        return;
    const bool superAdmin = m_roleText == u"Room Super Admin";
    const bool admin = m_roleText == u"Room Admin";
    if (!superAdmin && !admin)
        return;
    // Both limited roles keep Remove Bounce, Remove Red Dot and Admin. Room Admin also loses Save
    // Changes.
    for (const QString &action : {RedDot, RemoveBan, SuperAdmin})
        cbAction->removeItem(cbAction->findText(action));
    if (admin)
        btnSave->setEnabled(false);
}

QStringList TRoomAdminPanel::Actions() const
{
    QStringList actions;
    for (int i = 0; i < cbAction->count(); ++i)
        actions << cbAction->itemText(i);
    return actions;
}

void TRoomAdminPanel::SelectAction(const QString &action)
{
    // findText gives -1 for an action not in the list, which leaves the combo with no selection.
    // AddClick and RemoveClick then do nothing.
    cbAction->setCurrentIndex(cbAction->findText(action));
}

void TRoomAdminPanel::SendListRequests(bool refresh)
{
    // The two modes differ in two ways. A refresh asks GetRoomAdminInfo by own name and skips
    // GetGroups. The first fill asks GetRoomAdminInfo by category and room, and also asks
    // GetGroups.
    m_dm.SendRequest(u"banList", {m_room});
    m_dm.SendRequest(u"redDotList", {m_room});
    if (refresh)
        m_dm.SendRequest(u"GetRoomAdminInfo", {m_dm.OwnName});
    else
        m_dm.SendRequest(u"GetRoomAdminInfo", {m_category, m_room});
    m_dm.SendRequest(u"GetRoomBounceList", {m_room});
    if (!refresh)
        m_dm.SendRequest(u"GetGroups", {m_dm.OwnName});
    // Each role is asked for separately; the answers land in listSuper and listAdmin.
    SendSuperAdminRequest(SuperRole);
    SendSuperAdminRequest(AdminRole);
}

void TRoomAdminPanel::SendSuperAdminRequest(const QString &role)
{
    m_dm.SendRequest(u"getSuperAdminInfo", {m_category, m_room, role});
}

// ---------------------------------------------------------------------------------
// The server's answers

QListWidget *TRoomAdminPanel::ListOf(List list) const
{
    // Every enum value has a case. nullptr comes back only for a value outside the enum, and
    // AddListEntry and MakeAdmin dereference the result without a check.
    switch (list) {
    case List::Ban:
        return lstBan;
    case List::Bounce:
        return listBounce;
    case List::Super:
        return listSuper;
    case List::Admin:
        return listAdmin;
    case List::RedDot:
        return lstRedDot;
    }
    return nullptr;
}

void TRoomAdminPanel::AddListEntry(List list, const QString &name)
{
    // Entries are appended in the order they arrive, and duplicates are not filtered.
    ListOf(list)->addItem(name);
}

void TRoomAdminPanel::ShowRoomAdminInfo(const RoomAdminInfo &info)
{
    // Each value is cut to the size noted in RoomAdminInfo; Codec is kept whole. Welcome and
    // StaticText go into the edits rather than m_info, so SaveChangesClick reads them from there.
    m_info.Name = CutToCharacters(info.Name, 40);
    m_info.LockWord = CutToCharacters(info.LockWord, 20);
    m_info.Codec = info.Codec;
    m_info.HostName = CutToCharacters(info.HostName, 30);
    m_info.MinUsers = CutToCharacters(info.MinUsers, 3);
    m_info.MaxUsers = CutToCharacters(info.MaxUsers, 3);
    m_info.RoomUrl = CutToCharacters(info.RoomUrl, 150);
    m_info.AdminCode = CutToCharacters(info.AdminCode, 20);
    edWelcome->setText(info.Welcome);
    edStaticText->setText(info.StaticText);
}

void TRoomAdminPanel::PanelDone(const QString &text)
{
    // The panel then closes, and WA_DeleteOnClose frees it.
    m_dialogs.Show(Dialogs::Kind::Message, text, this);
    close();
}

// ---------------------------------------------------------------------------------
// Actions

void TRoomAdminPanel::AddClick()
{
    // Only the three adding actions have a meaning here. With a Remove action selected, the click
    // does nothing.
    const QString action = cbAction->currentText();
    if (action == RedDot)
        AddRedDot();
    else if (action == SuperAdmin)
        MakeAdmin(SuperRole);
    else if (action == Admin)
        MakeAdmin(AdminRole);
}

void TRoomAdminPanel::AddRedDot()
{
    const QString name = edNickName->text();
    // A name made only of spaces counts as empty, but the name that is sent is the untrimmed text.
    if (name.trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter Nick to set Red Dots"), this);
        edNickName->setFocus();
        return;
    }
    if (!chkNoText->isChecked() && !chkNoVideo->isChecked() && !chkNoVoice->isChecked() && !chkAll->isChecked()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Select on of the Red Dot Option"), this);
        // All is ticked for the user and nothing is sent, so the next click sends 1111 unless the
        // boxes are changed.
        chkAll->setChecked(true);
        return;
    }
    // The flags are one character per box: text, video, voice, then all. With No text and No Voice
    // ticked and All not ticked, this gives 1, 0, 1 and then 0, which is 1010. All gives 1111
    // whatever the other boxes show.
    QString flags;
    if (chkAll->isChecked()) {
        flags = QStringLiteral("1111");
    } else {
        for (const QCheckBox *box : {chkNoText, chkNoVideo, chkNoVoice})
            flags += box->isChecked() ? u'1' : u'0';
        flags += u'0';
    }
    // The ban reason field goes along as the last argument.
    m_dm.SendRequest(u"SetRoomAdminDot", {name, flags, m_dm.OwnName, m_room, edBanReason->text()});
}

void TRoomAdminPanel::MakeAdmin(const QString &role)
{
    const QString name = edNickName->text();
    if (name.trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       role == SuperRole ? QStringLiteral("Please Enter to Make him as a Super Admin")
                                         : QStringLiteral("Please Enter to Make him as a Room Admin"),
                       this);
        edBanReason->setFocus();
        return;
    }
    // The role's list is emptied and asked for again, so it shows the server's list, including the
    // new name once it has been added.
    m_dm.SendRequest(u"makeSuperAdmin", {name, m_category, m_room, role});
    ListOf(role == SuperRole ? List::Super : List::Admin)->clear();
    SendSuperAdminRequest(role);
}

void TRoomAdminPanel::RemoveClick()
{
    const QString action = cbAction->currentText();
    const QString &own = m_dm.OwnName;
    if (action == RemoveBan) {
        // In each branch the entry leaves the local list before the server answers. When no row is
        // selected, or the taken row's text is empty, nothing is sent.
        if (const QString name = TakeLastSelected(lstBan); !name.isEmpty())
            m_dm.SendRequest(u"removeBlankList", {own, name, m_room});
    } else if (action == RemoveRedDot) {
        if (const QString name = TakeLastSelected(lstRedDot); !name.isEmpty())
            m_dm.SendRequest(u"removeredDotList", {own, name, m_room});
    } else if (action == RemoveBounce) {
        if (const QString name = TakeLastSelected(listBounce); !name.isEmpty())
            m_dm.SendRequest(u"removedBounceList", {own, name, m_room});
    } else if (action == SuperAdmin || action == Admin) {
        // Super Admin and Admin double as remove actions for listSuper and listAdmin, and they
        // send the matching role string.
        const bool super = action == SuperAdmin;
        if (const QString name = TakeLastSelected(super ? listSuper : listAdmin); !name.isEmpty())
            m_dm.SendRequest(u"remroomSuperAdmin", {name, m_category, m_room, super ? SuperRole : AdminRole});
    }
}

void TRoomAdminPanel::RefreshClick()
{
    for (QListWidget *list : {listAdmin, listSuper, lstRedDot, listBounce, lstBan})
        list->clear();
    // A refresh keeps the current action list and role, and only asks again for the lists and the
    // room info.
    SendListRequests(true);
}

void TRoomAdminPanel::SaveChangesClick()
{
    // No edit exists for the name: it comes only from SetRoomName or ShowRoomAdminInfo.
    if (m_info.Name.trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter  New Room Name"), this);
        return;
    }
    if (edWelcome->text().trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter Room Welcome Message"), this);
        // Index 1 is the Room Settings tab, where edWelcome is.
        Pages->setCurrentIndex(1);
        edWelcome->setFocus();
        return;
    }
    if (edStaticText->text().trimmed().isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please Enter At least one character for Room Static Text Banner"), this);
        return;
    }
    const RoomAdminInfo &v = m_info;
    // Twelve values in fixed order: the room values from m_info, the welcome text inside the list
    // after RoomUrl, then admin code, category, room and static text. Every value is trimmed
    // except Codec.
    m_dm.SendRequest(u"RoomUpdate", {v.Name.trimmed(), v.LockWord.trimmed(), v.Codec, v.HostName.trimmed(),
                                     v.MinUsers.trimmed(), v.MaxUsers.trimmed(), v.RoomUrl.trimmed(),
                                     edWelcome->text().trimmed(), v.AdminCode.trimmed(), m_category.trimmed(),
                                     m_room.trimmed(), edStaticText->text().trimmed()});
}
