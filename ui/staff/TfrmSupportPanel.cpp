/*
 * Builds and runs the staff support window: two level panels of tool buttons on the left, a member
 * search line on top and a stack of three pages (member details, room details, ban). The level
 * buttons, the search line and the Enter key send lookups through TDM, and the server's answers
 * come back through ShowUserInfo, ShowGroupInfo and the two Add…Owner calls. An answer is written
 * only while its page is the current one and the window is visible; a "NO" answer always raises a
 * message instead. showEvent decides which level panel and buttons appear, from the account level
 * held in TDM.
 */
#include "TfrmSupportPanel.h"

#include "Dialogs.h"
#include "TDM.h"
#include "TextHelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The three captions that have a working tool; BuildLevelPanels compares each caption against them
// to pick the slot to connect.
const QString GetUserInfo = QStringLiteral("Get User Info");
const QString GroupInfo = QStringLiteral("Group Info");
const QString BanAUser = QStringLiteral("Ban A User");
// The level panels' buttons, in order; the staff panel has all eight, the co-admins'
// all but "Detailed User".
const QStringList AdminButtons = {GetUserInfo, GroupInfo, QStringLiteral("Pay For Service"), BanAUser,
                                  QStringLiteral("Remove Ban"), QStringLiteral("Send Message"),
                                  QStringLiteral("Detailed User"), QStringLiteral("Staff Checks")};

// A read-only value label for the info pages; the pointer is kept by the caller, and the object
// name lets the label be found by name.
QLabel *MakeLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Everything shown here is the server's (and in the end the members') text.
    label->setTextFormat(Qt::PlainText);
    // Lets staff select and copy a value, such as an IP or email, without making it editable.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLineEdit *MakeEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton *MakeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Turns a caption into a button object name by dropping spaces and prefixing "btn": "Get User
// Info" gives "btnGetUserInfo". Both panels use the same captions, so matching buttons in the two
// panels share a name.
QString ObjectNameOf(const QString &caption)
{
    return QStringLiteral("btn") + QString(caption).remove(u' ');
}

} // namespace

// Takes references to TDM and Dialogs, so both must outlive the panel.
TfrmSupportPanel::TfrmSupportPanel(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmSupportPanel"));
    // OK on every page is wired to close(), so pressing it destroys the panel; a new one has to be
    // created to show it again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Support Admin Panel"));

    auto *group = new QGroupBox(QStringLiteral("Parlomex Support Staff Tools to Help Users. "), this);
    auto *inside = new QHBoxLayout(group);
    inside->addWidget(BuildLevelPanels());
    auto *right = new QVBoxLayout;
    right->addWidget(BuildSearchLine());
    // The pages are added in the order user, group, ban, so the stack starts on the user page
    // until a level button switches it.
    Pages = new QStackedWidget(group);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->addWidget(BuildUserPage());
    Pages->addWidget(BuildGroupPage());
    Pages->addWidget(BuildBanPage());
    right->addWidget(Pages, 1);
    inside->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    resize(720, 520);
}

// Fills both level panels from the AdminButtons list: the admin panel gets all eight captions and
// the co-admin panel seven. Each button is also stored in the list for its panel, in caption
// order, which showEvent relies on when it shows the first two admin buttons.
QWidget *TfrmSupportPanel::BuildLevelPanels()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlAdmin = new QGroupBox(QStringLiteral("For Parlomex Admin"), column);
    pnlAdmin->setObjectName(QStringLiteral("pnlAdmin"));
    pnlCoAdmin = new QGroupBox(QStringLiteral("For Co-Admin/(Parlomex)"), column);
    pnlCoAdmin->setObjectName(QStringLiteral("pnlCoAdmin"));
    const std::pair<QGroupBox *, QList<QPushButton *> *> panels[] = {{pnlAdmin, &m_adminButtons},
                                                                      {pnlCoAdmin, &m_coAdminButtons}};
    for (const auto &[panel, buttons] : panels) {
        auto *box = new QVBoxLayout(panel);
        for (const QString &caption : AdminButtons) {
            // This is the one caption the co-admin panel leaves out, so m_coAdminButtons holds
            // seven buttons against m_adminButtons' eight.
            if (panel == pnlCoAdmin && caption == u"Detailed User")
                continue;
            QPushButton *button = MakeButton(ObjectNameOf(caption), caption, panel);
            box->addWidget(button);
            *buttons << button;
            // Only three captions get a slot; every other button is created disabled, so a level
            // that shows it sees it greyed out.
            if (caption == GetUserInfo)
                connect(button, &QPushButton::clicked, this, &TfrmSupportPanel::GetUserInfoClick);
            else if (caption == GroupInfo)
                connect(button, &QPushButton::clicked, this, &TfrmSupportPanel::GroupInfoClick);
            else if (caption == BanAUser)
                connect(button, &QPushButton::clicked, this, &TfrmSupportPanel::BanAUserClick);
            else
                button->setEnabled(false); // a tool the service does not have
        }
        box->addStretch(1);
        layout->addWidget(panel);
    }
    layout->addStretch(1);
    return column;
}

// Pressing Enter in either search field runs the same search as the Get Info button.
QWidget *TfrmSupportPanel::BuildSearchLine()
{
    auto *line = new QWidget(this);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    edNickName = MakeEdit(QStringLiteral("edNickName"), line);
    edUid = MakeEdit(QStringLiteral("edUid"), line);
    btnGetInfo = MakeButton(QStringLiteral("btnGetInfo"), QStringLiteral("Get Info"), line);
    btnResetSearch = MakeButton(QStringLiteral("btnResetSearch"), QStringLiteral("Reset Search"), line);
    connect(btnGetInfo, &QPushButton::clicked, this, &TfrmSupportPanel::UserSearchClick);
    connect(edNickName, &QLineEdit::returnPressed, this, &TfrmSupportPanel::UserSearchClick);
    connect(edUid, &QLineEdit::returnPressed, this, &TfrmSupportPanel::UserSearchClick);
    connect(btnResetSearch, &QPushButton::clicked, this, &TfrmSupportPanel::ResetSearchClick);
    layout->addWidget(new QLabel(QStringLiteral("NickName"), line));
    layout->addWidget(edNickName, 1);
    layout->addWidget(new QLabel(QStringLiteral("UID"), line));
    layout->addWidget(edUid);
    layout->addWidget(btnGetInfo);
    layout->addWidget(btnResetSearch);
    return line;
}

// Every row points at the QLabel* member it fills, so one loop both creates the labels and stores
// them in the fields that ShowUserInfo writes later.
QWidget *TfrmSupportPanel::BuildUserPage()
{
    pnlUserInfo = new QWidget(this);
    pnlUserInfo->setObjectName(QStringLiteral("pnlUserInfo"));
    auto *form = new QFormLayout;
    struct Row
    {
        QLabel **label;
        const char *name;
        const char *caption;
    };
    const Row rows[] = {
        {&LABELN, "LABELN", "NickName:"},
        {&LABELUID, "LABELUID", "UID:"},
        {&LABELCCODE, "LABELCCODE", "Confirmation Code:"},
        {&LABELREGDATE, "LABELREGDATE", "Member Since:"},
        {&ColorPanel, "ColorPanel", "Color:"},
        {&LABELSTATUS, "LABELSTATUS", "Status:"},
        {&LABELTOTAL, "LABELTOTAL", "Total Login:"},
        {&LABELLASTLOGIN, "LABELLASTLOGIN", "Last Login:"},
        {&LABELEMAIL, "LABELEMAIL", "Email Address:"},
        {&LABELAWAY, "LABELAWAY", "Away Status:"},
        {&LABELIP, "LABELIP", "IP:"},
        {&LABELMAC, "LABELMAC", "MAC:"},
        {&LABELOWNG, "LABELOWNG", "Owned Group:"},
        {&LABELLASTOP, "LABELLASTOP", "Last Opened:"},
        {&LABELEXPIRE, "LABELEXPIRE", "Expire On:"},
        {&LABELINROOM, "LABELINROOM", "In Room:"},
        {&lblBuild, "lblBuild", "Build No:"},
        {&lblConfirmedBy, "lblConfirmedBy", "Confirmed By:"},
    };
    for (const Row &row : rows) {
        *row.label = MakeLabel(QString::fromLatin1(row.name), pnlUserInfo);
        form->addRow(QString::fromLatin1(row.caption), *row.label);
    }
    // ColorPanel shows no text; it is a small swatch whose Window palette colour ShowUserInfo
    // sets, and autoFillBackground is what makes that colour paint.
    ColorPanel->setAutoFillBackground(true);
    ColorPanel->setFixedSize(40, 14);
    // Lines the service keeps nothing for.
    for (const char *caption : {"Paid On:", "Using Service:", "In PM with:"})
        form->addRow(QString::fromLatin1(caption), new QLabel(pnlUserInfo));

    // chkConfirm must be ticked before UpdateConfirmationClick will send anything.
    chkConfirm = new QCheckBox(QStringLiteral("Click For:"), pnlUserInfo);
    chkConfirm->setObjectName(QStringLiteral("chkConfirm"));
    btnUpdateConfirmation =
        MakeButton(QStringLiteral("btnUpdateConfirmation"), QStringLiteral("Update Confirmation"), pnlUserInfo);
    connect(btnUpdateConfirmation, &QPushButton::clicked, this, &TfrmSupportPanel::UpdateConfirmationClick);
    QPushButton *ok = MakeButton(QStringLiteral("btnUserOk"), QStringLiteral("OK"), pnlUserInfo);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkConfirm);
    buttons->addWidget(btnUpdateConfirmation);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(pnlUserInfo);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return pnlUserInfo;
}

// Same row-table approach as the user page, plus the room search fields and two lists that the
// Add…Owner calls fill one name at a time.
QWidget *TfrmSupportPanel::BuildGroupPage()
{
    pnlGroupInfo = new QWidget(this);
    pnlGroupInfo->setObjectName(QStringLiteral("pnlGroupInfo"));
    edGroupName = MakeEdit(QStringLiteral("edGroupName"), pnlGroupInfo);
    edGroupId = MakeEdit(QStringLiteral("edGroupId"), pnlGroupInfo);
    btnGroupGetInfo = MakeButton(QStringLiteral("btnGroupGetInfo"), QStringLiteral("Get Info"), pnlGroupInfo);
    connect(btnGroupGetInfo, &QPushButton::clicked, this, &TfrmSupportPanel::GroupSearchClick);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Group Name"), pnlGroupInfo));
    search->addWidget(edGroupName, 1);
    search->addWidget(new QLabel(QStringLiteral("Group id"), pnlGroupInfo));
    search->addWidget(edGroupId);
    search->addWidget(btnGroupGetInfo);

    auto *form = new QFormLayout;
    struct Row
    {
        QLabel **label;
        const char *name;
        const char *caption;
    };
    const Row rows[] = {
        {&LabelGCatgory, "LabelGCatgory", "Category:"},  {&LabelGCreate, "LabelGCreate", "Created On:"},
        {&LabelGLast, "LabelGLast", "Last Opened:"},     {&LabelGOwner, "LabelGOwner", "Owner:"},
        {&LABELGOWNERID, "LABELGOWNERID", "Owner id:"},  {&LabelGStatus, "LabelGStatus", "Status:"},
        {&LabelGOpen, "LabelGOpen", "Room Open By:"},    {&LabelGWelcome, "LabelGWelcome", "Welcome Message:"},
    };
    for (const Row &row : rows) {
        *row.label = MakeLabel(QString::fromLatin1(row.name), pnlGroupInfo);
        form->addRow(QString::fromLatin1(row.caption), *row.label);
    }
    LabelGWelcome->setWordWrap(true);
    LabelGOwnerList = new QListWidget(pnlGroupInfo);
    LabelGOwnerList->setObjectName(QStringLiteral("LabelGOwnerList"));
    lstjoinonwer = new QListWidget(pnlGroupInfo);
    lstjoinonwer->setObjectName(QStringLiteral("lstjoinonwer"));
    auto *lists = new QHBoxLayout;
    for (const auto &[caption, list] : {std::pair{QStringLiteral("Supper Room Admins:"), LabelGOwnerList},
                                        std::pair{QStringLiteral("Room Join Owners:"), lstjoinonwer}}) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, pnlGroupInfo));
        column->addWidget(list);
        lists->addLayout(column);
    }
    // Joining the room from here is not offered: the directory joins rooms.
    QPushButton *join = MakeButton(QStringLiteral("btnJoinRoom"), QStringLiteral("Join Room"), pnlGroupInfo);
    join->setEnabled(false);
    QPushButton *ok = MakeButton(QStringLiteral("btnGroupOk"), QStringLiteral("OK"), pnlGroupInfo);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(join);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(pnlGroupInfo);
    layout->addLayout(search);
    layout->addLayout(form);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    return pnlGroupInfo;
}

// The ban page only gathers the nickname, UID and reason; BanClick reads them when the button is
// pressed.
QWidget *TfrmSupportPanel::BuildBanPage()
{
    pnlBan = new QWidget(this);
    pnlBan->setObjectName(QStringLiteral("pnlBan"));
    edBanNickName = MakeEdit(QStringLiteral("edBanNickName"), pnlBan);
    edBanUid = MakeEdit(QStringLiteral("edBanUid"), pnlBan);
    edBanReason = MakeEdit(QStringLiteral("edBanReason"), pnlBan);
    btnBan = MakeButton(QStringLiteral("btnBan"), QStringLiteral("Ban this user for 24 hours"), pnlBan);
    connect(btnBan, &QPushButton::clicked, this, &TfrmSupportPanel::BanClick);
    QPushButton *ok = MakeButton(QStringLiteral("btnBanOk"), QStringLiteral("OK"), pnlBan);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("NickName:"), edBanNickName);
    form->addRow(QStringLiteral("UID:"), edBanUid);
    form->addRow(QStringLiteral("Reason:"), edBanReason);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnBan);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(pnlBan);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return pnlBan;
}

// Admin buttons first, then co-admin: fifteen buttons in total.
QList<QPushButton *> TfrmSupportPanel::LevelButtons() const
{
    return m_adminButtons + m_coAdminButtons;
}

// ---------------------------------------------------------------------------------
// Showing

void TfrmSupportPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show asked for by the program resets the panels; a show the window system sends
    // itself (such as restoring from minimised) keeps whatever is currently visible.
    if (event->spontaneous())
        return;
    // Starts from everything hidden, so an account level that matches no branch gets no level
    // panel at all.
    for (QPushButton *button : LevelButtons())
        button->hide();
    pnlAdmin->hide();
    pnlCoAdmin->hide();
    const QString &level = m_dm.AccountLevel;
    // Level "2" shows only the admin panel's first two buttons, Get User Info and Group Info,
    // following the AdminButtons order.
    if (level == u"2") {
        pnlAdmin->show();
        m_adminButtons.at(0)->show();
        m_adminButtons.at(1)->show();
    } else if (level == u"3") {
        pnlCoAdmin->show();
        // Level "3" shows the co-admin panel with all seven of its buttons; the four without a
        // tool appear disabled.
        for (QPushButton *button : std::as_const(m_coAdminButtons))
            button->show();
    } else if (level >= u"4" && level.size() == 1) {
        // The top level sees what the full-power staff see.
        pnlAdmin->show();
        // This is a string comparison on a single character: "4" to "9" pass, while "10" fails the
        // size test even though it sorts after "4".
        for (QPushButton *button : std::as_const(m_adminButtons))
            button->show();
    }
    edNickName->setFocus();
}

void TfrmSupportPanel::ShowPage(QWidget *page)
{
    Pages->setCurrentWidget(page);
}

// The panel counts as showing a page only when the window is visible and that page is the stack's
// current one.
bool TfrmSupportPanel::PageShown(QWidget *page) const
{
    return isVisible() && Pages->currentWidget() == page;
}

void TfrmSupportPanel::GetUserInfoClick()
{
    ShowPage(pnlUserInfo);
}

void TfrmSupportPanel::GroupInfoClick()
{
    ShowPage(pnlGroupInfo);
}

void TfrmSupportPanel::BanAUserClick()
{
    ShowPage(pnlBan);
}

// ---------------------------------------------------------------------------------
// Searches, ban, confirmation

void TfrmSupportPanel::UserSearchClick()
{
    // The nickname wins when both fields are filled; the second request field tells the server
    // which kind of key was sent, 1 for a nickname and 2 for a UID.
    const QString nick = edNickName->text().trimmed();
    const QString uid = edUid->text().trimmed();
    // With both fields empty no request goes out; the user gets a message instead.
    if (nick.isEmpty() && uid.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please Enter NickName or User id to Search his Information"), this);
        return;
    }
    if (!nick.isEmpty())
        m_dm.SendRequest(u"GetSInfo", {nick, QStringLiteral("1")});
    else
        m_dm.SendRequest(u"GetSInfo", {uid, QStringLiteral("2")});
}

void TfrmSupportPanel::ResetSearchClick()
{
    edNickName->clear();
    edUid->clear();
}

// Same rule as the member search: the group name wins over the id, flag 1 for a name and 2 for an
// id, and with both empty only a message appears.
void TfrmSupportPanel::GroupSearchClick()
{
    const QString name = edGroupName->text().trimmed();
    const QString id = edGroupId->text().trimmed();
    if (name.isEmpty() && id.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Enter Group Name or id to Search his Information"),
                       this);
        return;
    }
    if (!name.isEmpty())
        m_dm.SendRequest(u"GetSGInfo", {name, QStringLiteral("1")});
    else
        m_dm.SendRequest(u"GetSGInfo", {id, QStringLiteral("2")});
}

void TfrmSupportPanel::BanClick()
{
    // Sends the staff member's own name, the ban nickname, an empty field, the reason and the room
    // page's group name; the edBanUid field is not read.
    m_dm.SendRequest(u"AddBanList",
                     {m_dm.OwnName, edBanNickName->text(), QString(), edBanReason->text(), edGroupName->text()});
}

void TfrmSupportPanel::UpdateConfirmationClick()
{
    // The nickname comes from the search line, not from the displayed LABELN, so clearing the
    // search or typing a different name changes who is confirmed.
    const QString nick = edNickName->text().trimmed();
    if (!chkConfirm->isChecked() || nick.isEmpty())
        return;
    m_dm.SendRequest(u"UpdateconfirmationStatus", {nick, m_dm.OwnName});
}

// ---------------------------------------------------------------------------------
// The server's answers

void TfrmSupportPanel::ShowUserInfo(const WireMessage &m)
{
    // The not-found check comes before the page check, so the message appears even when another
    // page is current or the panel is hidden.
    if (m.Field(1) == u"NO") {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("User does not Exist........... Try Again"), this);
        return;
    }
    // An answer that arrives while another page is current is dropped entirely, including the
    // group fields further down.
    if (!PageShown(pnlUserInfo))
        return;
    // Each entry pairs a label with the answer field it shows; the colour, room, build and
    // confirmer fields are handled separately below.
    const std::pair<QLabel *, int> fields[] = {
        {LABELN, 1},       {LABELUID, 32},    {LABELCCODE, 18}, {LABELREGDATE, 29}, {LABELSTATUS, 8},
        {LABELTOTAL, 31},  {LABELLASTLOGIN, 30}, {LABELEMAIL, 15}, {LABELAWAY, 33}, {LABELIP, 9},
        {LABELMAC, 14},    {LABELOWNG, 34},   {LABELLASTOP, 35}, {LABELEXPIRE, 6},
    };
    for (const auto &[label, field] : fields)
        label->setText(m.Field(field));
    QPalette palette = ColorPanel->palette();
    // The colour as the service keeps it: 0x00BBGGRR.
    const int value = DigitsToInt(m.Field(10));
    // Red comes from the low byte: 255 (0x0000FF) gives pure red and 16711680 (0xFF0000) gives
    // pure blue.
    palette.setColor(QPalette::Window, QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
    ColorPanel->setPalette(palette);
    // A member in no room has no room line.
    LABELINROOM->setText(m.Field(13).isEmpty() ? QString() : m.Field(13) + u'(' + m.Field(12) + u')');
    lblBuild->setText(m.Field(38).trimmed());
    lblConfirmedBy->setText(m.Field(39).trimmed());
    // Fields 36 and 37 go into the room page's search fields, so a room lookup right afterwards
    // can use the member's group.
    edGroupName->setText(m.Field(36));
    edGroupId->setText(m.Field(37));
}

void TfrmSupportPanel::ShowGroupInfo(const WireMessage &m)
{
    // The room fields come in a different order from the user answer: field 1 is the category, 2
    // the id and 3 the name.
    if (m.Field(1) == u"NO") {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Group does not Exist........... Try Again"), this);
        return;
    }
    if (!PageShown(pnlGroupInfo))
        return;
    edGroupName->setText(m.Field(3));
    edGroupId->setText(m.Field(2));
    LabelGCatgory->setText(m.Field(1));
    LabelGCreate->setText(m.Field(4));
    LabelGLast->setText(m.Field(5));
    LabelGOwner->setText(m.Field(6));
    LABELGOWNERID->setText(m.Field(7));
    // Only "1" means an open room; any other value, including an empty field, reads as closed.
    LabelGStatus->setText(m.Field(8) == u"1" ? QStringLiteral("Open Room") : QStringLiteral("Closed Room"));
    LabelGOpen->setText(m.Field(9));
    LabelGWelcome->setText(m.Field(10));
    // Both owner lists are emptied here, so names added before this answer are lost; they need to
    // arrive after it to stay.
    LabelGOwnerList->clear();
    lstjoinonwer->clear();
}

// Adds the name without checking which page is current or whether the name is already in the list.
void TfrmSupportPanel::AddGroupOwner(const QString &name)
{
    LabelGOwnerList->addItem(name);
}

void TfrmSupportPanel::AddJoinOwner(const QString &name)
{
    lstjoinonwer->addItem(name);
}
