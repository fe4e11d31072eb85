#pragma once

#include <QWidget>

class QLabel;
class Shell;
class TDM;

// The about window, which doubles as the new-version notice. Created once and kept.
class TfrmdownloadClick : public QWidget
{
    Q_OBJECT

public:
    TfrmdownloadClick(TDM &dm, Shell &shell, QWidget *parent = nullptr);

    // The new-version line: hidden when the window is opened as "About".
    void SetDownloadNoticeVisible(bool visible);
    bool DownloadNoticeVisible() const;
    void DownloadLinkClick();

private:
    TDM &m_dm;
    Shell &m_shell;
    QLabel *m_notice;
};
