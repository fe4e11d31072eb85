#pragma once

#include <QWidget>

class Dialogs;
class QListWidget;
class QRadioButton;
class TDM;

// The settings window's "Privacy" page: the own block list, kept by the server, and who
// may contact the user (privacy level 0, 1 or 2).
class PrivacyPage : public QWidget
{
    Q_OBJECT

public:
    PrivacyPage(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Asks the server for the block list and the privacy level.
    void RequestState();
    // Server answers: one blocked name (RGetBlockUserList), the level (showprivarcyOption).
    void AddBlockedName(const QString &name);
    void ShowPrivacyOption(const QString &level);
    // "0", "1" or "2", as the buttons stand.
    QString ChosenLevel() const;
    // The settings window's "Apply".
    void Apply();

    void RemoveClick();
    void RefreshClick();

    QListWidget *BlockedList;
    QRadioButton *rdoContactAll;
    QRadioButton *RadioButton20;
    QRadioButton *rdoContactOnly;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
};
