/*
 * Keeps the server's block list and privacy level on screen and sends the user's changes back.
 * RequestState asks for both, and the answers arrive one at a time through AddBlockedName and
 * ShowPrivacyOption. Remove and Apply send their requests at once, without waiting for an answer.
 */
#include "PrivacyPage.h"

#include "Dialogs.h"
#include "TDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PrivacyPage::PrivacyPage(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("PrivacyPage"));
    auto *blocked = new QGroupBox(QStringLiteral("Black List Management"), this);
    BlockedList = new QListWidget(blocked);
    BlockedList->setObjectName(QStringLiteral("BlockedList"));
    // Single selection, so RemoveClick works on one name at a time.
    BlockedList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *remove = new QPushButton(QStringLiteral("Remove"), blocked);
    remove->setObjectName(QStringLiteral("btnRemove"));
    connect(remove, &QPushButton::clicked, this, &PrivacyPage::RemoveClick);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), blocked);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(refresh, &QPushButton::clicked, this, &PrivacyPage::RefreshClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addWidget(refresh);
    buttons->addStretch();
    auto *blockedLayout = new QVBoxLayout(blocked);
    blockedLayout->addWidget(BlockedList);
    blockedLayout->addLayout(buttons);

    auto *who = new QGroupBox(QStringLiteral("Who can Contact Me ?"), this);
    rdoContactAll = new QRadioButton(QStringLiteral("Allow All users to contact with Me ?"), who);
    rdoContactAll->setObjectName(QStringLiteral("rdoContactAll"));
    RadioButton20 =
        new QRadioButton(QStringLiteral("Invites and file transfers from Parlomex Contact List Only?"), who);
    RadioButton20->setObjectName(QStringLiteral("RadioButton20"));
    rdoContactOnly = new QRadioButton(QStringLiteral("All Contact from Parlomex Contact list only"), who);
    rdoContactOnly->setObjectName(QStringLiteral("rdoContactOnly"));
    // The first choice stands until the server's level arrives.
    rdoContactAll->setChecked(true);
    auto *whoLayout = new QVBoxLayout(who);
    whoLayout->addWidget(rdoContactAll);
    whoLayout->addWidget(RadioButton20);
    whoLayout->addWidget(rdoContactOnly);

    auto *layout = new QVBoxLayout(this);
    // The list takes the spare height, and the radio group keeps its own.
    layout->addWidget(blocked, 1);
    layout->addWidget(who);
}

void PrivacyPage::RequestState()
{
    m_dm.SendRequest(u"GetBlockUserList", {m_dm.OwnName});
    m_dm.SendRequest(u"getprivarcyOption", {m_dm.OwnName});
}

void PrivacyPage::AddBlockedName(const QString &name)
{
    // Every refresh (and every private message) asks for the whole list again; a name
    // already shown is not shown twice.
    if (BlockedList->findItems(name, Qt::MatchExactly).isEmpty())
        BlockedList->addItem(name);
}

void PrivacyPage::ShowPrivacyOption(const QString &level)
{
    // A level other than "0", "1" or "2" leaves the buttons as they are.
    if (level == u"0")
        rdoContactAll->setChecked(true);
    else if (level == u"1")
        RadioButton20->setChecked(true);
    else if (level == u"2")
        rdoContactOnly->setChecked(true);
}

QString PrivacyPage::ChosenLevel() const
{
    // Checked from the strictest down; with no button checked the answer falls back to "0".
    if (rdoContactOnly->isChecked())
        return QStringLiteral("2");
    if (RadioButton20->isChecked())
        return QStringLiteral("1");
    return QStringLiteral("0");
}

void PrivacyPage::Apply()
{
    // Sends the level as the buttons stand; the middle button, for example, gives {own name, "1"}.
    m_dm.SendRequest(u"privarcyOption", {m_dm.OwnName, ChosenLevel()});
}

void PrivacyPage::RemoveClick()
{
    QListWidgetItem *selected = BlockedList->currentItem();
    // The current item can be set while nothing is selected, so both conditions are checked before
    // anything is removed.
    if (!selected || !selected->isSelected()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please select a user to remove From Black List"), this);
        return;
    }
    // The name is copied before the item is deleted, because deleting the item also takes it out
    // of the list.
    const QString name = selected->text();
    delete selected;
    // The row is removed on screen at once, and the server request follows.
    m_dm.SendRequest(u"RDelBLists", {m_dm.OwnName, name});
}

void PrivacyPage::RefreshClick()
{
    // The list is not emptied: the answers add to it.
    m_dm.SendRequest(u"GetBlockUserList", {m_dm.OwnName});
}
