#include "TranscriptView.h"

#include "HtmlHelpers.h"
#include "ProgramFolder.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

namespace {

constexpr QChar LineBreak(0x2028);
// Stands for a line's final line break where its paragraph ends (see the class comment).
constexpr QChar LineEndMark(0x200B);
// Lines per paragraph: a change relays out one paragraph, while cutting the oldest line
// moves every paragraph below it, so neither may grow large.
constexpr int LinesPerParagraph = 8;
// A picture larger than this is not a picture a chat line needs; the fetch is dropped.
constexpr qint64 MaxPictureBytes = 8 * 1024 * 1024;

QString WithoutEndMarks(QString text)
{
    return text.remove(LineEndMark);
}

bool NamesPictureKind(const QString &lower)
{
    return lower.contains(u"gif") || lower.contains(u"bmp") || lower.contains(u"jpg");
}

// What the view shows while a picture is on its way, and for one that never comes: the
// picture Qt draws for a missing one. Returning something keeps Qt from reading the
// source's file on its own, around the rules of loadResource.
QImage Placeholder()
{
    static const QImage picture = [] {
        QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::lightGray);
        }
        return image;
    }();
    return picture;
}

} // namespace

TranscriptView::TranscriptView(TDM &dm, TResForm &res, QWidget *parent)
    : QTextBrowser(parent)
    , ChMemoSrcTable({LocalField::Text(QStringLiteral("SRC"), 100), LocalField::Text(QStringLiteral("URL"), 100)})
    , ChMemoGetTimer(new QTimer(this))
    , WaitChTimer(new QTimer(this))
    , ResizeTimer(new QTimer(this))
    , m_dm(dm)
    , m_res(res)
    , m_getter(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("ChMemo"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    setPalette(page);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so that a line that brings the scroll bar does not re-wrap the rest.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TranscriptView::LinkClicked);

    ChMemoGetTimer->setObjectName(QStringLiteral("ChMemoGetTimer"));
    ChMemoGetTimer->setInterval(50);
    connect(ChMemoGetTimer, &QTimer::timeout, this, &TranscriptView::ChMemoGetTimerTimer);
    WaitChTimer->setObjectName(QStringLiteral("WaitChTimer"));
    WaitChTimer->setInterval(10000);
    connect(WaitChTimer, &QTimer::timeout, this, &TranscriptView::WaitChTimerTimer);
    ResizeTimer->setObjectName(QStringLiteral("ResizeTimer"));
    ResizeTimer->setInterval(200);
    ResizeTimer->setSingleShot(true);
    connect(ResizeTimer, &QTimer::timeout, this, &TranscriptView::ResizeTimerTimer);
}

TranscriptView::~TranscriptView()
{
    if (m_fetch)
        m_fetch->abort();
}

void TranscriptView::AddConversationLine(const QString &name, const QString &html)
{
    const QString colour = name == m_dm.OwnName ? QStringLiteral("000080") : QStringLiteral("800000");
    const QString text = SmileysToHtml(html, m_dm.SiteAddress, m_dm.ProgramFolder(), [this](int n) {
        auto known = m_smileys.find(n);
        if (known == m_smileys.end())
            known = m_smileys.insert(n, m_res.SmileyPicture(n));
        return *known;
    });
    // A member name is text, never markup: the server accepts "<" and "&" in names.
    AddLine(QStringLiteral("<font size=\"3\" color=\"#") + colour + QStringLiteral("\"><b>") + name.toHtmlEscaped() +
            QStringLiteral("</b></font>: ") + text + QStringLiteral("<br> "));
}

void TranscriptView::AddLine(const QString &lineHtml)
{
    setVisible(true);
    m_lines.append(lineHtml);
    const bool dropOldest = m_lines.size() > MaxLines;
    if (dropOldest)
        m_lines.removeFirst();
    if (!m_viewHoldsLines || document()->characterCount() != m_documentLength) {
        // The view was cleared while the lines stayed, or its text was set from outside:
        // show them all.
        RebuildDocument();
    } else {
        // Two separate edits: one edit covering both ends would lay out everything.
        AppendToDocument(lineHtml);
        if (dropOldest)
            RemoveOldestFromDocument();
    }
    m_documentLength = document()->characterCount();
    ScrollToEnd();
}

void TranscriptView::AppendToDocument(const QString &line)
{
    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    InsertHtml(cursor, line);
    int end = cursor.position();
    if (end > start && doc->characterAt(end - 1) == LineBreak && ++m_openLines >= LinesPerParagraph &&
        EndParagraphAt(end - 1)) {
        ++end;
        m_openLines = 0;
    }
    m_spans.append(end - start);
}

void TranscriptView::InsertHtml(QTextCursor &cursor, const QString &html)
{
    // Read the way a whole reload reads it, then copied run by run: handing Qt a
    // document fragment would make it rescan the whole transcript for frames on every
    // line. Markup that makes frames (tables, lists) goes in as a fragment.
    m_scratch.setDefaultFont(document()->defaultFont());
    m_scratch.setHtml(html);
    // (Qt leaves an empty frame behind for a picture; that one holds nothing.)
    for (const QTextFrame *frame : m_scratch.rootFrame()->childFrames()) {
        if (frame->firstPosition() <= frame->lastPosition()) {
            cursor.insertFragment(QTextDocumentFragment(&m_scratch));
            return;
        }
    }
    for (QTextBlock block = m_scratch.begin(); block.isValid(); block = block.next()) {
        if (block.textList()) {
            cursor.insertFragment(QTextDocumentFragment(&m_scratch));
            return;
        }
    }
    cursor.beginEditBlock();
    for (QTextBlock block = m_scratch.begin(); block.isValid(); block = block.next()) {
        if (block != m_scratch.begin())
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            cursor.insertText(fragment.text(), fragment.charFormat());
        }
    }
    cursor.endEditBlock();
}

bool TranscriptView::EndParagraphAt(int lineBreak)
{
    // Where the next line starts while the break stays: the empty last line of the
    // paragraph. Qt rounds a paragraph's height on its own, so a line whose height is
    // not a whole number of pixels would move what follows; such a paragraph stays open.
    QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(lineBreak);
    const QTextLayout *open = block.layout();
    if (!open || open->lineCount() == 0)
        return false;
    const qreal nextLineTop = open->position().y() + open->lineAt(open->lineCount() - 1).y();
    // A line that the next one does not follow at its full height will not end a
    // paragraph in place either: spare the attempt.
    const QTextLine last = open->lineForTextPosition(lineBreak - block.position());
    if (!last.isValid() || qAbs(open->position().y() + last.y() + last.height() - nextLineTop) > 0.01)
        return false;

    QTextCursor breakChar(doc);
    breakChar.setPosition(lineBreak);
    breakChar.setPosition(lineBreak + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = breakChar.charFormat();
    breakChar.beginEditBlock(); // one layout for both edits
    breakChar.insertText(QString(LineEndMark), format);
    // The empty paragraph after it takes the break's format too: it is the empty visual
    // line a final line break leaves.
    breakChar.insertBlock(QTextBlockFormat(), format);
    breakChar.endEditBlock();

    const QTextLayout *next = doc->findBlock(lineBreak + 2).layout();
    if (next && next->lineCount() > 0 && qAbs(next->position().y() + next->lineAt(0).y() - nextLineTop) < 0.01)
        return true;
    QTextCursor undo(doc);
    undo.setPosition(lineBreak);
    undo.setPosition(lineBreak + 2, QTextCursor::KeepAnchor);
    undo.insertText(QString(LineBreak), format);
    return false;
}

void TranscriptView::RemoveOldestFromDocument()
{
    if (m_spans.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(0);
    cursor.setPosition(m_spans.takeFirst(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TranscriptView::RebuildDocument()
{
    m_viewHoldsLines = true;
    document()->clear();
    m_spans.clear();
    m_openLines = 0;
    // Line by line: each paragraph end is checked against the layout as it is made.
    for (const QString &line : std::as_const(m_lines))
        AppendToDocument(line);
    m_documentLength = document()->characterCount();
}

void TranscriptView::RemoveLinesContaining(const QString &text)
{
    m_lines.removeIf([&](const QString &line) { return line.toUpper().contains(text); });
    if (m_lines.isEmpty())
        ClearView();
    else
        ShowTranscript();
}

void TranscriptView::ShowTranscript()
{
    RebuildDocument();
    ScrollToEnd();
}

void TranscriptView::ClearView()
{
    m_viewHoldsLines = false;
    document()->clear();
    m_documentLength = document()->characterCount();
    m_spans.clear();
    m_openLines = 0;
}

void TranscriptView::ClearTranscript()
{
    RemoveAllLines();
    m_lines.append(QString());
    ShowTranscript();
}

void TranscriptView::RemoveAllLines()
{
    m_lines.clear();
    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    setPalette(page);
    RebuildDocument();
}

QString TranscriptView::PlainText() const
{
    return WithoutEndMarks(toPlainText());
}

QString TranscriptView::SelectedTextForCopy() const
{
    QString text = WithoutEndMarks(textCursor().selection().toPlainText());
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool TranscriptView::CopySelection()
{
    if (SelectedTextForCopy().isEmpty())
        return false;
    copy();
    ShowTranscript();
    return true;
}

QMimeData *TranscriptView::createMimeDataFromSelection() const
{
    QMimeData *data = QTextBrowser::createMimeDataFromSelection();
    if (data && data->hasText())
        data->setText(WithoutEndMarks(data->text()));
    return data;
}

void TranscriptView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && !m_spans.isEmpty())
        ResizeTimer->start();
}

void TranscriptView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_spans.isEmpty())
        ResizeTimer->start();
}

void TranscriptView::ResizeTimerTimer()
{
    ResizeTimer->stop();
    if (m_viewHoldsLines)
        ShowTranscript();
}

void TranscriptView::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Pictures

QString TranscriptView::SafePictureName(const QString &source)
{
    QString name = FileNameOfPath(source);
    for (QChar &c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || c == u'_';
        if (!plain)
            c = u'_';
    }
    if (name.isEmpty() || name.count(u'.') == name.size())
        return QString();
    return name;
}

QString TranscriptView::CachedPicturePath(const QString &url) const
{
    const QString name = SafePictureName(url);
    return name.isEmpty() ? QString() : m_dm.ProgramFolder() + Folder::WebImages + u'/' + name;
}

QImage TranscriptView::CachedPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    const auto known = m_pictureFiles.constFind(path);
    if (known != m_pictureFiles.cend())
        return *known;
    if (!QFileInfo::exists(path))
        return QImage();
    const QImage picture(path);
    if (!picture.isNull())
        m_pictureFiles.insert(path, picture);
    return picture;
}

QVariant TranscriptView::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QByteArray(); // the transcript refers to nothing but pictures
    const QImage picture = PictureFor(name.toString());
    return picture.isNull() ? Placeholder() : picture;
}

QImage TranscriptView::PictureFor(const QString &source)
{
    const QString lower = source.toLower();
    if (lower.startsWith(u"file:///")) {
        if (NamesPictureKind(lower))
            QueuePicture(source, source);
    } else if (lower.startsWith(u"http://")) {
        if (NamesPictureKind(lower)) {
            const QImage picture = CachedPicture(CachedPicturePath(source));
            if (!picture.isNull())
                return picture;
            QueuePicture(source, source);
        }
    } else {
        QueuePicture(source, QStringLiteral("http://") + m_dm.SiteAddress + QStringLiteral("/images/none.gif"));
    }
    return QImage();
}

void TranscriptView::QueuePicture(const QString &source, const QString &url)
{
    // A longer source would not fit the queue's field and could never be given back.
    if (source.size() > 100 || url.size() > 100)
        return;
    if (ChMemoSrcTable.IndexOf(u"SRC", source) >= 0)
        return;
    ChMemoSrcTable.AppendRecord({source, url});
    if (ChMemoSrcTable.RecordCount() == 1)
        ChMemoGetTimer->start();
}

void TranscriptView::ChMemoGetTimerTimer()
{
    ChMemoGetTimer->stop();
    if (ChMemoSrcTable.IsEmpty())
        return;
    ChMemoSrcTable.First();
    const QString source = ChMemoSrcTable.Text(u"SRC");
    const QString url = ChMemoSrcTable.Text(u"URL");
    if (url.isEmpty())
        return;
    const QString cached = CachedPicturePath(url);
    if (!cached.isEmpty() && QFileInfo::exists(cached)) {
        GivePicture(source, CachedPicture(cached));
        ChMemoSrcTable.Delete();
        ChMemoGetTimer->start();
    } else if (url.startsWith(u"http://", Qt::CaseInsensitive)) {
        if (m_fetch)
            m_fetch->abort();
        QNetworkReply *reply = m_getter->get(QNetworkRequest(QUrl(url)));
        m_fetch = reply;
        m_fetchUrl = url;
        // Reading stops once a little more than a picture's worth is buffered, so memory
        // stays bounded; the checks below cut the fetch off before that.
        reply->setReadBufferSize(MaxPictureBytes + 1024 * 1024);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
            if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxPictureBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > MaxPictureBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { PageGetterDone(reply); });
        WaitChTimer->start();
    } else {
        ChMemoSrcTable.Delete();
        ChMemoGetTimer->start();
    }
}

void TranscriptView::PageGetterDone(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_fetch)
        return; // given up by WaitChTimer, or replaced
    m_fetch = nullptr;
    const QString url = m_fetchUrl;
    const int row = ChMemoSrcTable.IndexOf(u"URL", url);
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > MaxPictureBytes) {
        // Not found, refused, cut off: the picture is not coming.
        WaitChTimer->stop();
        if (row >= 0 && ChMemoSrcTable.SetRecNo(row + 1))
            ChMemoSrcTable.Delete();
        ChMemoGetTimer->start();
        return;
    }
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (contentType.contains(u"htm", Qt::CaseInsensitive))
        return; // a page, not a picture: WaitChTimer drops the row
    const QByteArray data = reply->readAll();
    if (row >= 0 && ChMemoSrcTable.SetRecNo(row + 1)) {
        WaitChTimer->stop();
        const QImage picture = QImage::fromData(data);
        GivePicture(ChMemoSrcTable.Text(u"SRC"), picture);
        ChMemoSrcTable.Delete();
        // Only pictures are kept: the copy is handed out again without a look inside.
        const QString cached = picture.isNull() ? QString() : CachedPicturePath(url);
        if (!cached.isEmpty() && QDir().mkpath(QFileInfo(cached).absolutePath())) {
            QFile file(cached);
            if (file.open(QIODevice::WriteOnly))
                file.write(data);
            m_pictureFiles.remove(cached);
        }
    }
    ChMemoGetTimer->start();
}

void TranscriptView::WaitChTimerTimer()
{
    if (m_fetch) {
        QNetworkReply *given = m_fetch;
        m_fetch = nullptr;
        given->abort();
    }
    // The row being fetched is always the first one: rows leave the queue from its head.
    if (!ChMemoSrcTable.IsEmpty()) {
        ChMemoSrcTable.First();
        ChMemoSrcTable.Delete();
    }
    if (ChMemoSrcTable.IsEmpty())
        WaitChTimer->stop();
    else
        ChMemoGetTimer->start();
}

void TranscriptView::GivePicture(const QString &source, const QImage &picture)
{
    if (picture.isNull())
        return; // the placeholder stays
    QTextDocument *doc = document();
    const QUrl name(source);
    doc->addResource(QTextDocument::ImageResource, name, picture);
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    // Lay out again the pictures of that source: their size changes.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.toImageFormat().name() == source)
                doc->markContentsDirty(fragment.position(), fragment.length());
        }
    }
    if (atEnd)
        ScrollToEnd();
}
