#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class Shell;

// A window for one web page. There is no web engine in the program: the window names
// the page and opens it in the default browser on request. Freed when closed.
class TfrmBrowse : public QWidget
{
    Q_OBJECT

public:
    TfrmBrowse(const QUrl &url, Shell &shell, QWidget *parent = nullptr);

    const QUrl &Url() const { return m_url; }
    void OpenInBrowser();

private:
    QUrl m_url;
    Shell &m_shell;
};
