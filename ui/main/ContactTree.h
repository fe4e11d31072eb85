#pragma once

#include "ContactRowPainter.h"
#include "ContactTreeOps.h"

#include <QWidget>

#include <functional>

class ContactDelegate;
class ContactModel;
class ContactTreeView;
class QAction;
class QMenu;
class TDM;
class TResForm;

// The main window's contact tree: the rows of the online and offline contacts, drawn
// from the local user tables, with the mouse rules and the two pop-up menus. The menus'
// actions leave as signals carrying the selected contact; the windows that carry them out
// connect to them.
class ContactTree : public QWidget, public ContactTreeOps
{
    Q_OBJECT

public:
    // Answers whether a room window is open; "Invite Buddy" is offered only then.
    using RoomWindowOpen = std::function<bool()>;

    ContactTree(TDM &dm, const TResForm &res, RoomWindowOpen roomWindowOpen = {}, QWidget *parent = nullptr);
    ~ContactTree() override;

    // Replaces the tree with its two empty groups, captioned with interface texts 74
    // (online) and 99 (offline), each with a blank before and after.
    void BuildContactGroups();

    void SetRoomWindowOpen(RoomWindowOpen roomWindowOpen) { m_roomWindowOpen = std::move(roomWindowOpen); }

    // ContactTreeOps
    void AddContactNode(const QString &group, const QString &name, int id, const QString &flagText,
                        const QString &colourText) override;
    void RemoveContactNode(const QString &group, const QString &name) override;
    void RenameContactNode(const QString &name, const QString &newText) override;
    void SetContactColor(const QString &name, int colour) override;
    void Repaint() override;

    // The name part of the online contact last clicked, or empty.
    QString SelectedOnlineContact() const { return m_selectedOnline; }
    // The name of the offline contact last clicked, or empty.
    QString SelectedOfflineContact() const { return m_selectedOffline; }
    // True while the pointer rests on an online contact that shows a room.
    bool RoomLink() const { return m_roomLink; }

    ContactTreeView *VTS() const { return m_view; }
    ContactModel *Model() const { return m_model; }
    QMenu *OnPopup() const { return m_onPopup; }
    QMenu *OffPopup() const { return m_offPopup; }
    // "Send a file" of the online menu, which file transfer switches on.
    QAction *SendFileAction() const { return m_sendFile; }
    bool AutoExpandPending() const { return m_painter.AutoExpandPending(); }

Q_SIGNALS:
    // The menus' entries; `online` tells which menu the contact was chosen from.
    void ViewProfileRequested(const QString &name, bool online);
    void DeleteBuddyRequested(const QString &name, bool online);
    void SendFileRequested(const QString &name);
    void BlockBuddyRequested(const QString &name, bool online);
    void UnblockBuddyRequested(const QString &name, bool online);
    void InviteBuddyRequested(const QString &name);
    // A double click on the tree with a contact selected, or "Open Private Pager": open a
    // conversation with it.
    void OpenConversationRequested(const QString &name, bool online);

private:
    void VTSMouseUp(const QModelIndex &index, Qt::MouseButton button, const QPoint &globalPos);
    void VTSMouseMove(const QModelIndex &index);
    void VTSDblClick();
    void BuildMenus();
    // The first contact row of a kind for which the test holds; invalid when none.
    QModelIndex FindRow(const std::function<bool(const TIMData &)> &test) const;

    TDM &m_dm;
    ContactRowPainter m_painter;
    RoomWindowOpen m_roomWindowOpen;
    ContactModel *m_model;
    ContactTreeView *m_view;
    ContactDelegate *m_delegate;
    QMenu *m_onPopup;
    QMenu *m_offPopup;
    QAction *m_inviteSeparator = nullptr;
    QAction *m_inviteBuddy = nullptr;
    QAction *m_sendFile = nullptr;

    QString m_selectedOnline;
    QString m_selectedOffline;
    bool m_roomLink = false;
};
