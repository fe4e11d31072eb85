#pragma once

#include "WireMessage.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM;

// A staff command line: "GET UID name" asks the server for a member's details and
// writes the main ones into the output; anything else is an unknown command.
namespace StaffCommand {
// The member a "GET UID name" command names (the words GET and UID in any letter
// case), or nothing for any other command.
std::optional<QString> MemberOfGetUid(const QString &command);
// The lines the output shows for a member's details (RGetSInfo).
QStringList DetailLines(const WireMessage &m);
} // namespace StaffCommand

// "Admin's Commands For Users": the command line, the Send button and the output.
// Made on first use and kept.
class TfrmCommandWind : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCommandWind(TDM &dm, QWidget *parent = nullptr);

    // Takes the command line, empties it and carries the command out.
    void SendClick();
    // RGetSInfo: written into the output when a command asked for it.
    void ShowUserInfo(const WireMessage &m);
    bool AwaitsAnswer() const { return !m_asked.isEmpty(); }

    QPlainTextEdit *memOutput; // in the group "Command's Output Window"
    QLineEdit *txtCommands;
    QPushButton *btnSend;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDM &m_dm;
    QString m_asked; // the member of the last GET UID still unanswered
};
