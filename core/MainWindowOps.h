#pragma once

#include <QString>

class ContactTreeOps;
class QColor;
class QPixmap;
class QUrl;

// The main window as the data module sees it: the operations that the link events, the
// server messages and the tray menu ask of it. The main window implements them; each
// entry says what the user must see.
class MainWindowOps
{
public:
    virtual ~MainWindowOps() = default;

    // The name box, the password box and the login button become usable (the link is
    // up) or greyed (the link is down).
    virtual void SetLoginControlsEnabled(bool enabled) = 0;

    // The line on the main window that tells what the link is doing (the server cannot
    // be reached, the client is reconnecting); empty hides it. Never a box: nothing
    // waits for the user.
    virtual void SetConnectionLine(const QString &text) = 0;
    // The server timer tries to open the link every 500 ms until it is up (again).
    virtual void StartServerTimer() = 0;
    // The server has answered the login: the wait window closes.
    virtual void EndLoginWait() = 0;

    // After an accepted login: the login panel gives way to the contact panel, the
    // items of the main menu that appear at login are shown (some only from account
    // level "2" or "4", compared as text), the own name becomes the caption, the main
    // menu is attached and the window is 550 pixels high. With `supportPanel` the
    // "Admin Control Panel" item stays hidden and the support-panel item is shown.
    virtual void ShowContactPanel(const QString &ownName, const QString &accountLevel, bool supportPanel) = 0;

    // Sends again the presence chosen on the login panel (its caption "Online",
    // "Invisible", "DND" or "Away" runs that presence item's click handling).
    virtual void ResendPresence() = 0;

    // The contact tree of the contact panel.
    virtual ContactTreeOps &ContactTree() = 0;

    // The own name label: its caption, its hint and its colour (the rank colour).
    virtual void SetOwnNameLabel(const QString &caption, const QString &hint, const QColor &colour) = 0;
    // The rank badge beside the own name.
    virtual void SetRankPicture(const QPixmap &picture) = 0;
    // The profile photo from a local picture file.
    virtual void ShowProfilePhoto(const QString &path) = 0;
    // The message pane (htmlSMS) opens a page of the web site.
    virtual void NavigateMessagePane(const QUrl &url) = 0;

    // The information ticker: whether it is running; starting it with a text (its
    // lines); stopping it.
    virtual bool TickerRunning() const = 0;
    virtual void StartTicker(const QString &text) = 0;
    virtual void StopTicker() = 0;

    // The line under the contact tree (lblOnlineUsers).
    virtual void SetOnlineCountText(const QString &text) = 0;
    // The own status box (edStatusMsg).
    virtual void SetStatusBoxText(const QString &text) = 0;

    // Shows the window, restores it from the minimised state and brings it to the
    // foreground.
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // Closes the main window, which ends the program (asking first unless
    // ExitWithoutAsking is set).
    virtual void CloseWindow() = 0;
    // Closes the main window for good, without a question: the program has decided to
    // end (QuitProgram's close timer).
    virtual void CloseWithoutAsking() = 0;
    virtual void SetExitWithoutAsking(bool withoutAsking) = 0;
    // "Logout && Exit": asks "Are you sure you want to exit?" unless ExitWithoutAsking
    // is set, and on agreement runs the data module's QuitProgram.
    virtual void RequestExit() = 0;

    // Starts the OthersOnline timer, whose one tick (at the next turn of the event loop)
    // asks for the online contacts, the contact list and the ticker texts.
    virtual void StartOthersOnline() = 0;
};
