#pragma once

#include "Dispatcher.h"

#include <QObject>
#include <QPointer>

class Dialogs;
class RoomWindows;
class TChatForm;
class TDM;
class TRoomAdminPanel;
class TfrmBounce;
class TfrmComplain;

// Moderation's windows and the server's moderation messages: the bounce note, the
// owner's panel and the complaint window, opened from the room windows; red dots,
// restrictions, bounces, closed and cleared rooms, and the owner's panel's answers,
// handed to the windows they concern.
class ModerationWindows : public QObject
{
    Q_OBJECT

public:
    ModerationWindows(TDM &dm, Dialogs &dialogs, RoomWindows &rooms, QObject *parent = nullptr);
    ~ModerationWindows() override;

    void Register(Dispatcher &dispatcher);

    // The windows while they exist (null otherwise).
    TfrmBounce *BounceWindow() const;
    TRoomAdminPanel *OwnerPanel() const;
    TfrmComplain *ComplaintWindow() const;

    using Flow = Dispatcher::Flow;
    Flow RSetAllRedDots(const WireMessage &m);
    Flow RSetRoomRDot(const WireMessage &m);
    Flow SetRDot(const WireMessage &m);
    Flow CloseChat(const WireMessage &m);
    Flow CloseRoom(const WireMessage &m);
    Flow ClearChat(const WireMessage &m);
    Flow RComplainsResult(const WireMessage &m);
    Flow SimpleUserCanKick(const WireMessage &m);
    Flow closeBounceWindow(const WireMessage &m);
    Flow RGetRoomAdminInfo(const WireMessage &m);
    Flow RcheckRoomAdmin(const WireMessage &m);
    Flow PanelDone(const WireMessage &m);
    Flow RremoveBanList(const WireMessage &m);
    Flow RGetWholeIds(const WireMessage &m);

private:
    void Attach(TChatForm *window);
    void OpenBounce(TChatForm *window, const QString &target, const QString &targetLevel);
    void PrepareOwnerPanel(TChatForm *window);
    void OpenComplaint(TChatForm *window, const QString &target);
    TRoomAdminPanel *MakeOwnerPanel();
    // The owner's panel closes with its room (or whatever its room when `room` is empty).
    void CloseOwnerPanel(const QString &room);

    TDM &m_dm;
    Dialogs &m_dialogs;
    RoomWindows &m_rooms;
    QPointer<TfrmBounce> m_bounce;
    QPointer<TRoomAdminPanel> m_panel;
    QPointer<TfrmComplain> m_complaint;
};
