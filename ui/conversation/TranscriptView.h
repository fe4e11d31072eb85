#pragma once

#include "LocalTable.h"

#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TDM;
class TResForm;

// The transcript pane `ChMemo` of a conversation: an HTML view of at most 1000 lines,
// oldest first. A new line is added to the end of the document in place and the oldest
// one cut off its start, so that a line costs the same however long the transcript is;
// the result is the same document a whole reload of the lines gives.
//
// Links are never opened here: every clicked link is reported by LinkClicked. Pictures
// come through loadResource: local copies under WebPages/Images at once, the others
// through a queue worked off one picture at a time (ChMemoSrcTable, ChMemoGetTimer,
// WaitChTimer) by an HTTP getter.
class TranscriptView : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr int MaxLines = 1000;

    TranscriptView(TDM &dm, TResForm &res, QWidget *parent = nullptr);
    ~TranscriptView() override;

    // Appends `name: html` with the name in navy for the own name, maroon for any other,
    // smiley codes turned into pictures; drops the oldest line beyond MaxLines; shows it
    // and scrolls to the end. Makes the view visible.
    void AddConversationLine(const QString &name, const QString &html);
    // Appends one finished line (it carries its own "<br> "); the same rules of length
    // and display.
    void AddLine(const QString &lineHtml);

    // Deletes every line whose upper-case form contains `text`; shows what remains, or
    // clears the view when nothing does.
    void RemoveLinesContaining(const QString &text);
    // Loads the whole transcript into the view (lines joined by CR LF, the program
    // folder as the base for relative references) and scrolls to the end.
    void ShowTranscript();
    // Empties the view; the lines stay.
    void ClearView();
    // "&Clear My Text Chat": no lines, white background, one empty line shown.
    void ClearTranscript();

    const QStringList &Lines() const { return m_lines; }

    // The character-set number of the Encoding menus; kept and reported, while Qt
    // renders Unicode whatever it says.
    void SetCharset(int charset);
    int Charset() const { return m_charset; }

    // The selection as plain text for "C&opy": a final line break is not counted;
    // empty when nothing remains.
    QString SelectedTextForCopy() const;
    // "C&opy": copies the selection to the clipboard when SelectedTextForCopy is not
    // empty, then shows the transcript again (the selection goes). True when copied.
    bool CopySelection();

    // The picture queue: pictures still to be fetched, first row first.
    LocalTable ChMemoSrcTable;
    // Works off the queue's first row (50 ms, one shot, re-armed by the queue).
    QTimer *ChMemoGetTimer = nullptr;
    // Gives up on the current fetch (every 10 s while a fetch runs).
    QTimer *WaitChTimer = nullptr;

public Q_SLOTS:
    void ChMemoGetTimerTimer();
    void WaitChTimerTimer();

Q_SIGNALS:
    void LinkClicked(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void ShowLines();
    void Append(const QString &line);
    void ScrollToEnd();

    TDM &m_dm;
    TResForm &m_res;
    QStringList m_lines;
    int m_charset = 1;
    QNetworkAccessManager *m_getter = nullptr;
};
