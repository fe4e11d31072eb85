#pragma once

#include <QWidget>

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

// The bounce note: the reason a moderator gives for removing a member from a room. The
// reason goes to the service's records, never to the member bounced. The dialog stays
// open after "Bounce" until the server closes it (closeBounceWindow) or the user
// cancels; it frees itself when closed.
class TfrmBounce : public QWidget
{
    Q_OBJECT

public:
    TfrmBounce(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Who is to be bounced from which room; the caption names the member.
    void Prepare(const QString &target, const QString &targetLevel, const QString &room, const QString &category);

    QString Target() const { return m_target; }
    QString TargetLevel() const { return m_targetLevel; }
    QString Room() const { return m_room; }
    QString Category() const { return m_category; }

    void BounceClick();

    QLabel *lblNote;
    QLineEdit *edReason; // "Complain :"
    QPushButton *btnBounce;
    QPushButton *btnCancel;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
    QString m_target;
    QString m_targetLevel;
    QString m_room;
    QString m_category;
};
