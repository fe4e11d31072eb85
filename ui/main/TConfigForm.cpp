/*
 * Builds a fixed-size settings window in which a list of page titles drives a stacked widget, so
 * selecting a row shows the page at the same index. The constructor adds each page through
 * AddPage, which appends the title, the page and its apply callback in the same order, so the
 * three stay aligned by index. The echo buttons are placed inside the audio page rather than on a
 * page of their own. Each non-spontaneous show reloads the pages from their sources, Apply runs
 * the stored callbacks in page order, and OK applies and then closes.
 */
#include "TConfigForm.h"

#include "AudioSetupPage.h"
#include "EchoButtons.h"
#include "GeneralPage.h"
#include "HotkeyLanguagePage.h"
#include "NotificationsPage.h"
#include "PrivacyPage.h"
#include "TDM.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

// Delegates with no resource window and no shell.
TConfigForm::TConfigForm(TDM &dm, Dialogs &dialogs, QWidget *parent) : TConfigForm(dm, dialogs, nullptr, nullptr, parent)
{
}

TConfigForm::TConfigForm(TDM &dm, Dialogs &dialogs, TResForm *res, Shell *shell, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ConfigForm"));
    // Any close (Cancel, OK or the title bar's button) deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parlomex Settings and Preferences"));

    PageList = new QListWidget(this);
    PageList->setObjectName(QStringLiteral("PageList"));
    PageList->setFixedWidth(170);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The row and the stack index match only because AddPage adds to both in the same order.
    connect(PageList, &QListWidget::currentRowChanged, Pages, &QStackedWidget::setCurrentIndex);

    SendBut = new QPushButton(QStringLiteral("Apply"), this);
    SendBut->setObjectName(QStringLiteral("SendBut"));
    connect(SendBut, &QPushButton::clicked, this, &TConfigForm::SendButClick);
    OkBut = new QPushButton(QStringLiteral("OK"), this);
    OkBut->setObjectName(QStringLiteral("OkBut"));
    connect(OkBut, &QPushButton::clicked, this, &TConfigForm::OkButClick);
    XiButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    XiButton1->setObjectName(QStringLiteral("XiButton1"));
    connect(XiButton1, &QPushButton::clicked, this, &QWidget::close);

    auto *body = new QHBoxLayout;
    body->addWidget(PageList);
    body->addWidget(Pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBut);
    buttons->addWidget(SendBut);
    buttons->addWidget(XiButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    m_general = new GeneralPage(dm, shell, this);
    AddPage(QStringLiteral("General"), m_general, [this] { m_general->Apply(); });
    m_audio = new AudioSetupPage(dm.Preferences, this);
    AddPage(QStringLiteral("Audio Setup"), m_audio, [this] { m_audio->Apply(); });
    // Must follow the creation of m_audio, because the echo group is parented to that page and
    // inserted into its layout; showEvent also relies on m_echo being set.
    AddEchoButtons(dm, dialogs);
    m_hotkey = new HotkeyLanguagePage(dm, res, this);
    // No callback is passed, so an empty function is stored and SendButClick skips this page.
    AddPage(QStringLiteral("Hotkey & language Setup"), m_hotkey);
    m_privacy = new PrivacyPage(dm, dialogs, this);
    AddPage(QStringLiteral("Privacy"), m_privacy, [this] { m_privacy->Apply(); });
    m_notifications = new NotificationsPage(dm.Preferences, this);
    AddPage(QStringLiteral("Notifications"), m_notifications, [this] { m_notifications->Apply(); });

    resize(620, 440);
    // Locks the window at the size just set.
    setFixedSize(size());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TConfigForm::AddPage(const QString &title, QWidget *page, std::function<void()> apply)
{
    PageList->addItem(title);
    Pages->addWidget(page);
    m_apply << std::move(apply);
    // Only the first page added selects row 0; later pages leave the selection alone.
    if (PageList->currentRow() < 0)
        PageList->setCurrentRow(0);
}

QString TConfigForm::CurrentPageTitle() const
{
    const QListWidgetItem *current = PageList->currentItem();
    // An empty string when nothing is selected.
    return current ? current->text() : QString();
}

void TConfigForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first page comes to the front and the server's privacy state is asked for,
    // each time the window is opened (not when it is only restored).
    if (event->spontaneous())
        return;
    PageList->setCurrentRow(0);
    m_general->Load();
    m_privacy->RequestState();
    m_notifications->Load();
    m_audio->Load();
    m_echo->Refresh();
}

void TConfigForm::SendButClick()
{
    // The callbacks run in page order: General, Audio Setup, Privacy, then Notifications.
    for (const std::function<void()> &apply : std::as_const(m_apply)) {
        if (apply)
            apply();
    }
}

void TConfigForm::OkButClick()
{
    // Applies first, because close() deletes the window.
    SendButClick();
    close();
}

void TConfigForm::AddEchoButtons(TDM &dm, Dialogs &dialogs)
{
    auto *group = new QGroupBox(QStringLiteral("Echo"), m_audio);
    auto *column = new QVBoxLayout(group);
    m_echo = new EchoButtons(dm, dialogs, group);
    column->addWidget(m_echo);
    // Below the page's own groups, above its closing stretch.
    auto *pageLayout = qobject_cast<QBoxLayout *>(m_audio->layout());
    if (pageLayout)
        pageLayout->insertWidget(pageLayout->count() - 1, group);
}
