/*
 * Lists the saved status messages, which the server sends one at a time through AddMessage after
 * each program-requested show. The user can then set the selected message as the current status or
 * remove it, in both cases through StatusRequests. Nothing is sent when no row is selected.
 */
#include "TfrmManageCustom.h"

#include "Dialogs.h"
#include "StatusRequests.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmManageCustom::TfrmManageCustom(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmManageCustom"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Manange Custom Message"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    btnSet = new QPushButton(QStringLiteral("Set Custom Message"), this);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    connect(btnSet, &QPushButton::clicked, this, &TfrmManageCustom::SetMessageClick);
    btnRemove = new QPushButton(QStringLiteral("Remove Message"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    connect(btnRemove, &QPushButton::clicked, this, &TfrmManageCustom::RemoveMessageClick);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSet);
    buttons->addWidget(btnRemove);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(400, 300);
}

void TfrmManageCustom::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring from minimised is spontaneous and does not fetch the list again.
    if (event->spontaneous())
        return;
    // The list is cleared before the request, so answers to an earlier request are not mixed with
    // the new ones.
    ListBox1->clear();
    m_dm.SendRequest(u"GetCustomMessage", {m_dm.OwnName});
}

void TfrmManageCustom::AddMessage(const QString &text)
{
    ListBox1->addItem(text);
}

QString TfrmManageCustom::Selected() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // A list can have a current item that is not selected, for example after focus has moved. Such
    // an item counts as no selection.
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmManageCustom::SetMessageClick()
{
    const QString message = Selected();
    // An empty result means nothing is selected. A message whose text is empty is treated the same
    // way.
    if (message.isEmpty()) {
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral("Please Select Your Custom Message"), this);
        return;
    }
    // The same requests as a message typed into the main window's status box.
    StatusRequests::SetMessage(m_dm, message);
}

void TfrmManageCustom::RemoveMessageClick()
{
    QListWidgetItem *item = ListBox1->currentItem();
    // With no selection this returns silently, unlike Set, which shows a dialog.
    if (!item || !item->isSelected())
        return;
    const QString message = item->text();
    // The row is deleted before the request is sent, so the list does not wait for the server's
    // answer.
    delete item;
    StatusRequests::RemoveMessage(m_dm, message);
}
