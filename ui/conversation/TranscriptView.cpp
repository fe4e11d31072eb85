#include "TranscriptView.h"

#include "HtmlHelpers.h"
#include "ProgramFolder.h"
#include "TDM.h"
#include "TResForm.h"

#include <QApplication>
#include <QClipboard>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>

TranscriptView::TranscriptView(TDM &dm, TResForm &res, QWidget *parent)
    : QTextBrowser(parent)
    , ChMemoSrcTable({LocalField::Text(QStringLiteral("SRC"), 100), LocalField::Text(QStringLiteral("URL"), 100)})
    , ChMemoGetTimer(new QTimer(this))
    , WaitChTimer(new QTimer(this))
    , m_dm(dm)
    , m_res(res)
    , m_getter(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("ChMemo"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextBrowser::anchorClicked, this, &TranscriptView::LinkClicked);

    ChMemoGetTimer->setObjectName(QStringLiteral("ChMemoGetTimer"));
    ChMemoGetTimer->setInterval(50);
    connect(ChMemoGetTimer, &QTimer::timeout, this, &TranscriptView::ChMemoGetTimerTimer);
    WaitChTimer->setObjectName(QStringLiteral("WaitChTimer"));
    WaitChTimer->setInterval(10000);
    connect(WaitChTimer, &QTimer::timeout, this, &TranscriptView::WaitChTimerTimer);
}

TranscriptView::~TranscriptView() = default;

void TranscriptView::AddConversationLine(const QString &name, const QString &html)
{
    const QString colour = name == m_dm.OwnName ? QStringLiteral("000080") : QStringLiteral("800000");
    AddLine(QStringLiteral("<font size=\"3\" color=\"#") + colour + QStringLiteral("\"><b>") + name +
            QStringLiteral("</b></font>: ") +
            SmileysToHtml(html, m_dm.SiteAddress, m_dm.ProgramFolder(),
                          [this](int n) { return m_res.SmileyPicture(n); }) +
            QStringLiteral("<br> "));
}

void TranscriptView::AddLine(const QString &lineHtml)
{
    setVisible(true);
    Append(lineHtml);
}

void TranscriptView::Append(const QString &line)
{
    m_lines.append(line);
    if (m_lines.size() > MaxLines)
        m_lines.removeFirst();
    ShowLines();
}

void TranscriptView::RemoveLinesContaining(const QString &text)
{
    m_lines.removeIf([&](const QString &line) { return line.toUpper().contains(text); });
    if (m_lines.isEmpty())
        ClearView();
    else
        ShowLines();
}

void TranscriptView::ShowTranscript()
{
    ShowLines();
}

void TranscriptView::ShowLines()
{
    document()->setBaseUrl(QUrl::fromLocalFile(m_dm.ProgramFolder()));
    setHtml(m_lines.join(QStringLiteral("\r\n")));
    ScrollToEnd();
}

void TranscriptView::ClearView()
{
    clear();
}

void TranscriptView::ClearTranscript()
{
    m_lines.clear();
    setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    m_lines.append(QString());
    ShowLines();
}

void TranscriptView::SetCharset(int charset)
{
    m_charset = charset;
}

QString TranscriptView::SelectedTextForCopy() const
{
    QString text = textCursor().selection().toPlainText();
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool TranscriptView::CopySelection()
{
    const QString text = SelectedTextForCopy();
    if (text.isEmpty())
        return false;
    QApplication::clipboard()->setText(text);
    ShowLines();
    return true;
}

void TranscriptView::ChMemoGetTimerTimer()
{
    ChMemoGetTimer->stop();
}

void TranscriptView::WaitChTimerTimer()
{
}

QVariant TranscriptView::loadResource(int type, const QUrl &name)
{
    return QTextBrowser::loadResource(type, name);
}

void TranscriptView::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
