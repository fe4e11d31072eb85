#pragma once

#include "LocalTable.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

class QMimeData;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TDM;
class TResForm;

// The transcript pane `ChMemo` of a conversation: an HTML view of at most 1000 lines,
// oldest first.
//
// A new line goes into the end of the document in place and the oldest one is cut off
// its start, so a line costs about the same however long the transcript is, while the
// view shows exactly what a reload of all lines (joined by CR LF) shows. A reload puts
// every line's "<br>" into one paragraph, and Qt lays out a paragraph whole: a long
// paragraph makes every change slow. So the document is cut into paragraphs of a few
// lines each: where a paragraph ends, the line's final line break becomes a zero-width
// space in the break's format, which gives that visual line the same height the break
// gave it, followed by a paragraph break. A paragraph ends only where the layout shows
// that the next line starts exactly where it would inside the paragraph (Qt rounds
// paragraph heights), and the document is built anew after a change of width or font.
// PlainText() and copying leave those spaces out.
//
// Links are never opened here: every clicked link is reported by LinkClicked. Pictures
// come through loadResource: copies under WebPages/Images at once, the others through a
// queue worked off one picture at a time (ChMemoSrcTable, ChMemoGetTimer, WaitChTimer)
// by an HTTP getter; until a picture arrives the view shows a placeholder.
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
    // Appends one finished line (it carries its own "<br> ") under the same rules of
    // length and display.
    void AddLine(const QString &lineHtml);

    // Deletes every line whose upper-case form contains `text`; shows what remains, or
    // clears the view when nothing does.
    void RemoveLinesContaining(const QString &text);
    // Loads the whole transcript into the view again and scrolls to the end.
    void ShowTranscript();
    // Empties the view; the lines stay.
    void ClearView();
    // "&Clear My Text Chat": no lines, white background, one empty line shown.
    void ClearTranscript();
    // No lines at all and an empty view on a white background.
    void RemoveAllLines();

    const QStringList &Lines() const { return m_lines; }

    // The text the view shows, without markup (for saving the transcript).
    QString PlainText() const;

    // The character-set number of the Encoding menus; kept and reported, while Qt
    // renders Unicode whatever it says.

    // The selection as plain text for "C&opy", without a final line break; empty when
    // nothing remains.
    QString SelectedTextForCopy() const;
    // "C&opy": copies the selection to the clipboard when SelectedTextForCopy is not
    // empty, then shows the transcript again (the selection goes). True when copied.
    bool CopySelection();

    // The picture queue: pictures still to be fetched (SRC as the view names it, URL
    // to fetch), first row first.
    LocalTable ChMemoSrcTable;
    // Works off the queue's first row (50 ms, one shot, re-armed by the queue).
    QTimer *ChMemoGetTimer = nullptr;
    // Gives up on the current fetch (every 10 s while a fetch runs).
    QTimer *WaitChTimer = nullptr;
    // Lays the transcript out anew once a change of width or font has settled (200 ms,
    // one shot): with other wrapping or metrics, a paragraph end may no longer fall
    // where it keeps the lines in place.
    QTimer *ResizeTimer = nullptr;

    // The cached copy of a fetched picture: WebPages/Images/<last part of the URL>, with
    // every character other than letters, digits, ".", "-" and "_" made "_"; empty when
    // nothing safe is left.
    QString CachedPicturePath(const QString &url) const;
    // The last part of a picture's source or URL with every character other than
    // letters, digits, ".", "-" and "_" made "_"; empty when nothing safe is left (no
    // name, or dots only).
    static QString SafePictureName(const QString &source);

public Q_SLOTS:
    void ChMemoGetTimerTimer();
    void WaitChTimerTimer();
    void ResizeTimerTimer();

Q_SIGNALS:
    void LinkClicked(const QUrl &url);

protected:
    // The picture the view asks for, by its source as the line writes it: a copy at
    // once, or nothing (the placeholder) after queueing it by the conversation's rules.
    // A pane with other rules (room chat) overrides it, with QueuePicture and
    // CachedPicture at hand.
    virtual QImage PictureFor(const QString &source);
    void QueuePicture(const QString &source, const QString &url);
    // The picture of a file under WebPages/Images, read once: the view asks for a
    // picture each time it lays out or paints it.
    QImage CachedPicture(const QString &path);

    QVariant loadResource(int type, const QUrl &name) override;
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void AppendToDocument(const QString &line);
    void InsertHtml(QTextCursor &cursor, const QString &html);
    // Turns the line break at `lineBreak` into the end of a paragraph, unless that would
    // move the lines below; true when it did.
    bool EndParagraphAt(int lineBreak);
    void RemoveOldestFromDocument();
    void RebuildDocument();
    void ScrollToEnd();
    void GivePicture(const QString &source, const QImage &picture);
    void PageGetterDone(QNetworkReply *reply);

    TDM &m_dm;
    TResForm &m_res;
    QStringList m_lines;
    // The length in the document of each line shown, oldest first.
    QList<int> m_spans;
    // Lines in the last paragraph that still ends in a line break.
    int m_openLines = 0;
    // False after ClearView: the next line shows the whole transcript again.
    bool m_viewHoldsLines = true;
    // The document's length as the pane left it; another length means the document was
    // changed from outside and the spans no longer fit.
    int m_documentLength = 1;
    QNetworkAccessManager *m_getter = nullptr;
    QPointer<QNetworkReply> m_fetch;
    QString m_fetchUrl;
    QHash<QString, QImage> m_pictureFiles;
    // Smiley pictures as the resource window draws them, drawn once.
    QHash<int, QImage> m_smileys;
    // Where a line's markup is read before it joins the view.
    QTextDocument m_scratch;
};
