#include "WebPane.h"

#include "Shell.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextDocument>

namespace {

// Bounds on what one page may make the pane hold: a banner or a profile is small.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
constexpr int kMaxPictures = 64;
constexpr int kTransferTimeoutMs = 20000;

bool IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

// Stops a reply that grows past its bound; the finished handler then sees the error.
void LimitSize(QNetworkReply *reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64) {
                         if (received > maxBytes)
                             reply->abort();
                     });
}

QNetworkRequest MakeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    return request;
}

} // namespace

QString WebPane::UnavailableText()
{
    return QStringLiteral("This page is not available now.");
}

WebPane::WebPane(Shell &shell, QWidget *parent)
    : QTextBrowser(parent), m_shell(shell), m_network(new QNetworkAccessManager(this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    connect(this, &QTextBrowser::anchorClicked, this, &WebPane::LinkClicked);
}

WebPane::~WebPane()
{
    AbortAll();
}

bool WebPane::Loading() const
{
    return !m_page.isNull();
}

void WebPane::AbortAll()
{
    if (m_page) {
        m_page->disconnect(this);
        m_page->abort();
        m_page->deleteLater();
    }
    m_page = nullptr;
    for (const QPointer<QNetworkReply> &picture : std::as_const(m_pictures)) {
        if (picture) {
            picture->disconnect(this);
            picture->abort();
            picture->deleteLater();
        }
    }
    m_pictures.clear();
}

void WebPane::Navigate(const QUrl &url)
{
    AbortAll();
    m_url = url;
    m_base = url;
    if (!IsWebAddress(url)) {
        ShowUnavailable();
        return;
    }
    QNetworkReply *reply = m_network->get(MakeRequest(url));
    m_page = reply;
    LimitSize(reply, kMaxPageBytes);
    connect(reply, &QNetworkReply::finished, this, &WebPane::PageFinished);
}

void WebPane::PageFinished()
{
    QNetworkReply *reply = m_page;
    m_page = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        ShowUnavailable();
        return;
    }
    // A redirect ends at another address; links and pictures are relative to that one.
    m_base = reply->url();
    setHtml(QString::fromUtf8(reply->readAll()));
    if (m_collapsed) {
        m_collapsed = false;
        setMinimumHeight(m_openMinHeight);
        setMaximumHeight(m_openHeight);
    }
    Q_EMIT LoadFinished(true);
}

void WebPane::CollapseWhenUnavailable()
{
    m_collapsible = true;
}

void WebPane::ShowUnavailable()
{
    if (m_collapsible) {
        clear();
        if (!m_collapsed) {
            m_collapsed = true;
            m_openMinHeight = minimumHeight();
            m_openHeight = maximumHeight();
            setFixedHeight(0);
        }
    } else {
        setPlainText(UnavailableText());
    }
    Q_EMIT LoadFinished(false);
}

QVariant WebPane::loadResource(int type, const QUrl &name)
{
    // An empty answer, not an invalid one: on an invalid answer the document would read
    // a local file of that name itself.
    const QVariant nothing =
        type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QByteArray());
    if (type != QTextDocument::ImageResource)
        return nothing;
    const QUrl url = m_base.resolved(name);
    if (!IsWebAddress(url) || m_pictures.contains(url) || m_pictures.size() >= kMaxPictures)
        return nothing;
    QNetworkReply *reply = m_network->get(MakeRequest(url));
    m_pictures.insert(url, reply);
    LimitSize(reply, kMaxPictureBytes);
    // The document asks again by the name it holds, so the picture is stored under it.
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] { PictureFinished(reply, name); });
    return nothing;
}

void WebPane::PictureFinished(QNetworkReply *reply, const QUrl &key)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    QImage picture;
    if (!picture.loadFromData(reply->readAll()))
        return;
    document()->addResource(QTextDocument::ImageResource, key, picture);
    // The layout measured the picture as missing; lay the page out again around it.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

void WebPane::LinkClicked(const QUrl &link)
{
    m_shell.OpenUrl(m_base.resolved(link));
}
