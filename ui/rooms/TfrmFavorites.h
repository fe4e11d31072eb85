#pragma once

#include <QWidget>

class Dialogs;
class QListWidget;
class QPushButton;
class TDM;

// "My Favorite Rooms": the own account's favourite rooms of Data/favorite.dat, joined
// or removed from here. Each show reads the file again. Freed when closed.
class TfrmFavorites : public QWidget
{
    Q_OBJECT

public:
    TfrmFavorites(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Refills the list from the file: the room texts of the own lines, in file order.
    void Reload();
    // RgetRoomFavorites: one more line in the list.
    void AddRoomLine(const QString &line);

    void JoinClick();
    void RemoveClick();

    QListWidget *ListBox1;
    QPushButton *JoinBut;   // "Join Selected Room"
    QPushButton *RemoveBut; // "Remove Selected Room"
    QPushButton *CloseBut;  // "&Close"

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
};

// "General(Lobby)": category General, room Lobby (each trimmed); the text before the
// first "(" and the text between it and the first ")" after it.
struct FavoriteRoomText
{
    QString category;
    QString room;
};
FavoriteRoomText SplitFavoriteRoomText(const QString &text);

// Removes the last line of `lines` that belongs to `owner` and names `room`; false
// when none does.
bool RemoveLastFavoriteLine(QStringList &lines, const QString &owner, const QString &room);
