/*
 * Builds the about window: title, version, support line and a link that opens the download page in
 * the default browser. The new-version notice can be shown or hidden on it. No delete-on-close
 * attribute is set, so closing only hides the window and it can be shown again.
 */
#include "TfrmdownloadClick.h"

#include "Shell.h"
#include "TDM.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmdownloadClick::TfrmdownloadClick(TDM &dm, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_shell(shell)
{
    setObjectName(QStringLiteral("frmdownloadClick"));
    setWindowTitle(QStringLiteral("About....."));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Parlomex Messenger"), this);
    QFont bold = title->font();
    bold.setBold(true);
    // The title uses the label's default font, bold and 4 points larger.
    bold.setPointSize(bold.pointSize() + 4);
    title->setFont(bold);
    m_notice = new QLabel(QStringLiteral("Please Download New Version..."), this);
    m_notice->setObjectName(QStringLiteral("lblNewVersion"));
    auto *hint = new QLabel(QStringLiteral("Click Below Link To Download Latest Version..."), this);
    auto *link = new QPushButton(QStringLiteral("Download New Version"), this);
    link->setObjectName(QStringLiteral("lnkDownload"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, &TfrmdownloadClick::DownloadLinkClick);
    auto *picture = new QLabel(this);
    // The picture comes from the desktop icon theme. When the theme has no such icon, the pixmap
    // is empty and the label stays blank.
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("help-about")).pixmap(48));
    // The domain comes from TDM, so this text follows the configured site.
    auto *support = new QLabel(QStringLiteral("Support: support@") + dm.SiteAddress, this);
    support->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(m_notice);
    layout->addWidget(hint);
    layout->addWidget(link);
    layout->addWidget(picture);
    layout->addWidget(support);
    // The version text comes from TDM.
    layout->addWidget(new QLabel(QStringLiteral("Version ") + dm.ClientVersion, this));
}

void TfrmdownloadClick::SetDownloadNoticeVisible(bool visible)
{
    m_notice->setVisible(visible);
}

bool TfrmdownloadClick::DownloadNoticeVisible() const
{
    // isHidden reflects only an explicit hide, so this gives the intended state even before the
    // window has been shown. isVisible would return false at that point.
    return !m_notice->isHidden();
}

void TfrmdownloadClick::DownloadLinkClick()
{
    // TDM builds the full address from the site and this path.
    m_shell.OpenUrl(m_dm.SitePage(QStringLiteral("/DownloadParlomex.pmx")));
}
