/*
 * Shows a member's profile page in a fixed-size window, centred on the primary screen; ShowProfile
 * points its web pane at a page.
 */
#include "TInfoForm.h"

#include "SystemHelpers.h"
#include "TDM.h"
#include "WebPane.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QScreen>
#include <QVBoxLayout>

TInfoForm::TInfoForm(TDM &dm, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Profile..."));
    // Emptied before the pane exists, and then the pane's network gets a new disk cache in the
    // same program folder.
    ClearUrlCache(dm.ProgramFolder());
    htmlProf = new WebPane(shell, this);
    htmlProf->setObjectName(QStringLiteral("htmlProf"));
    htmlProf->Network()->setCache(MakeUrlCache(dm.ProgramFolder(), htmlProf->Network()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(htmlProf);
    resize(560, 520);
    // Fixing the size at the resized 560 x 520 keeps the window from being resized.
    setFixedSize(size());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TInfoForm::ShowProfile(const QUrl &page)
{
    htmlProf->Navigate(page);
}
