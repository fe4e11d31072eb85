#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class TDM;

// A viewer of one member's webcam, owned by a room window and named "WEBCAME_" + its
// number. While it is open it asks the server for that member's frames every 20 ms
// (VCapFrom), and shows each picture the room window hands it, stretched.
class TfrmViewWebCam : public QWidget
{
    Q_OBJECT

public:
    static QString NameOf(int number) { return QStringLiteral("WEBCAME_") + QString::number(number); }

    TfrmViewWebCam(TDM &dm, const QString &user, int number, QWidget *owner);

    QString User() const { return windowTitle(); }
    void ShowPicture(const QImage &picture);
    bool HasPicture() const;
    void camFirstTimerTimer();

    QLabel *CamImage;
    QTimer *camFirstTimer;

Q_SIGNALS:
    void Closed(const QString &user);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TDM &m_dm;
};
