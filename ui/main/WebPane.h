#pragma once

#include <QHash>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class Shell;

// A pane that shows one page of the web site. There is no web engine in the program:
// the page's HTML is fetched in the background and shown as rich text, its pictures
// follow as they arrive, and a clicked link leaves through the Shell (the default
// browser). A page that cannot be fetched leaves a short plain note instead, so a
// missing site never freezes or blanks a window.
class WebPane : public QTextBrowser
{
    Q_OBJECT

public:
    // The note shown when a page cannot be fetched.
    static QString UnavailableText();

    explicit WebPane(Shell &shell, QWidget *parent = nullptr);
    ~WebPane() override;

    // Starts loading a page; a load still under way is dropped. Only http and https
    // pages are fetched: any other address shows the note at once.
    void Navigate(const QUrl &url);
    const QUrl &Url() const { return m_url; }
    bool Loading() const;

    // A banner strip: a page that cannot be had (no banners, no site) folds the pane to
    // nothing, instead of showing the note; the next page that arrives unfolds it. The
    // owner's show and hide stay its own.
    void CollapseWhenUnavailable();
    bool Collapsed() const { return m_collapsed; }

    // Where a page's requests go; a cache set on it (MakeUrlCache) is used.
    QNetworkAccessManager *Network() const { return m_network; }

Q_SIGNALS:
    // The page has arrived (ok) or the note is shown instead (not ok).
    void LoadFinished(bool ok);

protected:
    // Pictures of the page: http(s) ones are fetched in the background; nothing else
    // (no style sheets, no local files), so a page from the network can never make the
    // pane read a file of this machine.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void PageFinished();
    void PictureFinished(QNetworkReply *reply, const QUrl &key);
    void ShowUnavailable();
    void LinkClicked(const QUrl &link);
    // Drops every request under way.
    void AbortAll();

    Shell &m_shell;
    QNetworkAccessManager *m_network;
    QUrl m_url;
    QUrl m_base; // where the page really came from, after redirects
    QPointer<QNetworkReply> m_page;
    QHash<QUrl, QPointer<QNetworkReply>> m_pictures;
    bool m_collapsible = false;
    bool m_collapsed = false;
    int m_openHeight = 0;     // the height to unfold to
    int m_openMinHeight = 0;
};
