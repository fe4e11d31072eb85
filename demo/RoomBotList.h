#pragma once

#include <QList>
#include <QString>

// One demo member of the room bots: the account it logs in with and the room it sits in
// (the room's top-level category, as the server names it, and the room's name).
struct RoomBotAccount
{
    QString Name;
    QString Password;
    QString Category;
    QString Room;
    bool Webcam = false; // publishes a test-pattern webcam in its room
};

// The bots' list, one member a line: name, password, category and room separated by
// tabs, and a fifth field "webcam" for a member that publishes its test-pattern webcam;
// blank lines and lines starting with "#" are skipped. A line that lacks a field
// is an error (the line's number in `error`), so a typo does not start a bot that can
// never log in.
struct RoomBotList
{
    QList<RoomBotAccount> Accounts;
    QString Error;

    static RoomBotList Parse(const QString &text);
    static RoomBotList Read(const QString &path);
};
