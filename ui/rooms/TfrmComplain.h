#pragma once

#include <QWidget>

class Dialogs;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM;

// What a complaint is about: the room, its category and the member, by name from the
// room window and by id from the server (RGetWholeIds).
struct ComplaintSubject
{
    QString RoomId;
    QString Room;
    QString CategoryId;
    QString Category;
    QString OwnUserId;
    QString UserId; // the member complained about
    QString User;
};

// The text sent to the staff (RComplainsForward). Names and the reason are the
// members' own words: they are escaped, so that a complaint reads as text wherever the
// staff read it as HTML.
QString ComplaintText(const ComplaintSubject &subject, const QString &ownName, const QString &reason);

// The complaint window: a member describes what another member of the room did and
// sends it to the staff. Reused: closing hides it and empties the text.
class TfrmComplain : public QWidget
{
    Q_OBJECT

public:
    TfrmComplain(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // The room window's part: who, where. Sets the caption.
    void Prepare(const QString &user, const QString &room, const QString &category);
    // RGetWholeIds: category id, room id, own user id, the other member's id.
    void SetIds(const QString &categoryId, const QString &roomId, const QString &ownUserId, const QString &userId);
    const ComplaintSubject &Subject() const { return m_subject; }

    void SendClick();

    QLabel *lblPrompt;
    QPlainTextEdit *Body;
    QPushButton *btnSend;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
    ComplaintSubject m_subject;
};
