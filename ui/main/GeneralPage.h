#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class Shell;
class TDM;

// The settings window's "General" page: automatic login (line 1 of Data/favorite.dat)
// and the site's page that changes the password.
class GeneralPage : public QWidget
{
    Q_OBJECT

public:
    // Without a shell the password link is shown disabled.
    GeneralPage(TDM &dm, Shell *shell, QWidget *parent = nullptr);

    // Ticks the box as the switch read at start stands.
    void Load();
    // Writes the box into the file's first line; the switch in memory stays as read at
    // start (it is read again at the next start).
    void Apply();
    void ChangePasswordClick();

    QCheckBox *CheckBox1; // "Automatically Start Parlomex"
    QLabel *MLabel1;      // "Change Your Password"

private:
    TDM &m_dm;
    Shell *m_shell;
};
