#pragma once

#include <QWidget>

class Dialogs;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM;

// The whisper window: one line of plain text to one member of the room, which only that
// member sees. Freed when closed; the next whisper opens a fresh one.
class TfrmWhisper : public QWidget
{
    Q_OBJECT

public:
    TfrmWhisper(TDM &dm, Dialogs &dialogs, const QString &recipient, const QString &room,
                QWidget *parent = nullptr);

    QString Recipient() const;
    // The room whose window opened it (that window closes it when it goes).
    QString Room() const { return m_room; }

    void SendClick();
    // RWhisperSuccess: the whisper went out; closes unless it should stay open.
    void WhisperSent();

    QLabel *lblto;
    QPlainTextEdit *whText;
    QPushButton *SendBut;
    QPushButton *CloseBut;
    QCheckBox *chkKeepOpen;      // "Keep Whisper Window Open"
    QCheckBox *chkWhisperAdmins; // "Whisper Admins": no whisper to admins exists, so it stays disabled

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
    QString m_room;
};
