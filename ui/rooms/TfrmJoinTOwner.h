#pragma once

#include <QWidget>

class Dialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

// "Join A Chat Room As A Room Admin/User": the user picks the room's owner from the
// contact list and gives the owner's admin code; the server checks the code and, when it
// fits, the room is joined as its admin. Freed when closed.
class TfrmJoinTOwner : public QWidget
{
    Q_OBJECT

public:
    TfrmJoinTOwner(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Server answers (RViewCList, RVerifyAdminCode).
    void AddOwnerName(const QString &name);
    void AdminCodeAccepted(const QString &category, const QString &room, const QString &code,
                           const QString &lockWord);

    // "Ok" (also Enter anywhere in the window).
    void OkClick();

    QLabel *lblNick;
    QComboBox *cbOwner;
    QLineEdit *edCode; // shows "#", at most 40 characters
    QPushButton *btnOk;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
};
