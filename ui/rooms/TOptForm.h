#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QListWidget;
class QPushButton;
class TChatForm;

// "Camera Configuration": the capture rate of one room window's camera (Data/vspeed.dat),
// its device dialogs, and setting up or closing its camera. Every action works on the
// room window given at opening and does nothing once that window is gone.
class TOptForm : public QWidget
{
    Q_OBJECT

public:
    // The rate list: frames a second as the list shows them; position p (from 0) sets the
    // capture timer to 200 x (p + 1) ms.
    static const QStringList &Rates();
    static int IntervalOfPosition(int position) { return 200 * (position + 1); }

    TOptForm(TChatForm &room, const QString &programFolder);

    // What showing does: the rate of Data/vspeed.dat selected, the device dialogs listed
    // anew by the room window. The room window runs them without showing the window.
    void FormShowSteps();
    // The room window lists its camera's dialogs here: (name, number) pairs.
    void FillDeviceDialogs(const QList<std::pair<QString, int>> &dialogs);

    // Handlers.
    void SBoxCloseUp(int position);
    void DialogBoxDblClick();
    void SetCameraClick();
    void CloseCameraClick();

    QListWidget *DialogBox;
    QComboBox *SBox;
    QPushButton *SetCameraButton;
    QPushButton *CloseCameraButton;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TChatForm> m_room;
    QString m_folder;
};
