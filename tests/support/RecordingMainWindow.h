/*
 * Test doubles for the main window and its contact tree that keep what the data module asked for
 * instead of drawing anything. ContactTree hands out the owned RecordingContactTree, so tree edits
 * made through the window land in its group lists. Other calls set a field to the last value
 * passed or add one to a counter, and tests assert on these afterwards.
 */
#pragma once

#include "ContactTreeOps.h"
#include "MainWindowOps.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>
#include <QUrl>

// The contact tree as rows of display texts per group, changed the way the main
// window's tree changes them.
class RecordingContactTree : public ContactTreeOps
{
public:
    QStringList online;  // group "AIM"
    QStringList offline; // group "PIM"
    int repaints = 0;
    // Every colour call is kept in call order, repeats included, as (name, colour) pairs.
    QList<QPair<QString, int>> colours;

    // Only the group and the name are kept. A group other than the two known ones is ignored.
    void AddContactNode(const QString &group, const QString &name, int, const QString &,
                        const QString &) override
    {
        if (QStringList *rows = Group(group))
            rows->append(name);
    }
    // Only the first matching row of the group is removed, so a name added twice leaves one copy
    // behind.
    void RemoveContactNode(const QString &group, const QString &name) override
    {
        if (QStringList *rows = Group(group))
            rows->removeOne(name);
    }
    // Matches by substring and only in the online group: the first row containing name is replaced
    // whole, and nothing changes if no row matches.
    void RenameContactNode(const QString &name, const QString &newText) override
    {
        for (QString &row : online) {
            if (row.contains(name)) {
                row = newText;
                return;
            }
        }
    }
    void SetContactColor(const QString &name, int colour) override { colours.append({name, colour}); }
    void Repaint() override { ++repaints; }

private:
    // Maps the tree's group key to its row list. Null for any other key, which the callers treat
    // as a no-op.
    QStringList *Group(const QString &group)
    {
        if (group == QLatin1String("AIM"))
            return &online;
        if (group == QLatin1String("PIM"))
            return &offline;
        return nullptr;
    }
};

// The main window for tests: what the data module asked of it.
class RecordingMainWindow : public MainWindowOps
{
public:
    RecordingContactTree tree;
    // Flags and texts hold the last value set; the int fields count calls and never reset.
    bool loginControlsEnabled = false;
    bool contactPanel = false;
    QString panelName;
    QString panelLevel;
    bool supportPanel = false;
    int presenceResent = 0;
    QString nameCaption;
    QString nameHint;
    QColor nameColour;
    bool rankPictureSet = false;
    QString photoPath;
    QUrl messagePage;
    bool tickerRunning = false;
    QString tickerText;
    int tickerStops = 0;
    QString onlineCountText;
    QString statusBoxText;
    bool visible = false;
    int shows = 0;
    int closes = 0;
    int closesWithoutAsking = 0;
    QString connectionLine;
    int serverTimerStarts = 0;
    int loginWaitsEnded = 0;
    bool exitWithoutAsking = false;
    int exitRequests = 0;
    int othersOnlineStarts = 0;

    void SetLoginControlsEnabled(bool enabled) override { loginControlsEnabled = enabled; }
    void SetConnectionLine(const QString &text) override { connectionLine = text; }
    void StartServerTimer() override { ++serverTimerStarts; }
    void EndLoginWait() override { ++loginWaitsEnded; }
    void ShowContactPanel(const QString &ownName, const QString &accountLevel, bool support) override
    {
        contactPanel = true;
        panelName = ownName;
        panelLevel = accountLevel;
        supportPanel = support;
    }
    void ResendPresence() override { ++presenceResent; }
    // A reference to the member tree, so the tree outlives every use by the data module as long as
    // this window does.
    ContactTreeOps &ContactTree() override { return tree; }
    void SetOwnNameLabel(const QString &caption, const QString &hint, const QColor &colour) override
    {
        nameCaption = caption;
        nameHint = hint;
        nameColour = colour;
    }
    // Keeps only whether the picture was non-null, not the pixels.
    void SetRankPicture(const QPixmap &picture) override { rankPictureSet = !picture.isNull(); }
    void ShowProfilePhoto(const QString &path) override { photoPath = path; }
    void NavigateMessagePane(const QUrl &url) override { messagePage = url; }
    // Follows the state set by StartTicker and StopTicker, so code that checks before starting
    // sees its own earlier calls.
    bool TickerRunning() const override { return tickerRunning; }
    void StartTicker(const QString &text) override
    {
        tickerRunning = true;
        tickerText = text;
    }
    void StopTicker() override
    {
        tickerRunning = false;
        ++tickerStops;
    }
    void SetOnlineCountText(const QString &text) override { onlineCountText = text; }
    void SetStatusBoxText(const QString &text) override { statusBoxText = text; }
    void ShowWindow() override
    {
        visible = true;
        ++shows;
    }
    // Clears visibility without counting, unlike the two close variants.
    void HideWindow() override { visible = false; }
    void CloseWindow() override
    {
        visible = false;
        ++closes;
    }
    // Counted apart from CloseWindow, so a test can tell an asked close from an unasked one.
    void CloseWithoutAsking() override
    {
        visible = false;
        ++closesWithoutAsking;
    }
    void SetExitWithoutAsking(bool withoutAsking) override { exitWithoutAsking = withoutAsking; }
    void RequestExit() override { ++exitRequests; }
    void StartOthersOnline() override { ++othersOnlineStarts; }
};
