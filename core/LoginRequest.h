#pragma once

#include "SystemFacts.h"

#include <QByteArray>
#include <QString>

class Dialogs;
class MainWindowOps;
class TDM;

// The fresh Login request of the login panel, 13 fields.
QByteArray FreshLoginRequest(const QString &name, const QString &password, const QString &machineId,
                             const SystemFacts &facts, const QString &version);

// What became of a login the user asked for.
enum class LoginSubmission
{
    Sent,
    EmptyName,     // "Please enter your member name"
    ShortPassword, // "Password entered is to short!" or "Please enter your password"; the
                   // password box should get the focus
    LinkDown,      // nothing could be sent: the link is not up
};

// Checks the login panel's input and sends the fresh login on the data module's link.
// The main window is shown and raised whenever nothing was sent, the refusals are shown
// as error messages, the name-box one only while that box is enabled. The caller stops
// its automatic-login timers unless the input was refused, and waits for the answer
// only when the login was sent.
LoginSubmission SubmitFreshLogin(TDM &dm, MainWindowOps &window, Dialogs &dialogs, const QString &name,
                                 const QString &password, bool nameBoxEnabled, const SystemFacts &facts);
