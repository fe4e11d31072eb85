/*
 * Shows one member's webcam. A timer asks the server for that member's frames until the window
 * closes, and the owning room window passes each picture to ShowPicture. The member's name is kept
 * only as the window title, so User(), each request and the Closed signal all follow the title.
 */
#include "TfrmViewWebCam.h"

#include "TDM.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TfrmViewWebCam::TfrmViewWebCam(TDM &dm, const QString &user, int number, QWidget *owner)
    : QWidget(owner, Qt::Window), m_dm(dm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The owner can look the viewer up by this name; for example, number 3 gives "WEBCAME_3".
    setObjectName(NameOf(number));
    setWindowTitle(user);
    resize(282, 226);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CamImage = new QLabel(this);
    CamImage->setObjectName(QStringLiteral("CamImage"));
    CamImage->setScaledContents(true);
    CamImage->setMinimumSize(1, 1);
    CamImage->setStyleSheet(QStringLiteral("background: black"));
    layout->addWidget(CamImage);

    camFirstTimer = new QTimer(this);
    camFirstTimer->setObjectName(QStringLiteral("camFirstTimer"));
    // 20 ms means about fifty requests a second while the window is open.
    camFirstTimer->setInterval(20);
    connect(camFirstTimer, &QTimer::timeout, this, &TfrmViewWebCam::camFirstTimerTimer);
    camFirstTimer->start();
}

void TfrmViewWebCam::camFirstTimerTimer()
{
    // Each request keeps the subscription to the member's frames alive for a while.
    m_dm.SendRequest(u"VCapFrom", {m_dm.OwnName, User(), QStringLiteral("3")});
}

void TfrmViewWebCam::ShowPicture(const QImage &picture)
{
    CamImage->setPixmap(QPixmap::fromImage(picture));
}

bool TfrmViewWebCam::HasPicture() const
{
    return !CamImage->pixmap().isNull();
}

void TfrmViewWebCam::closeEvent(QCloseEvent *event)
{
    // The timer stops before Closed is emitted, so no request follows the notice.
    camFirstTimer->stop();
    Q_EMIT Closed(User());
    QWidget::closeEvent(event);
}
