#pragma once

#include <QFrame>
#include <QPoint>

class QLineEdit;
class QPushButton;

// The panel over the room list that asks for a locked room's password. Pressing and
// dragging anywhere on it moves it, as a window's caption would.
class DirectoryLockedPanel : public QFrame
{
    Q_OBJECT

public:
    explicit DirectoryLockedPanel(QWidget *parent = nullptr);

    QLineEdit *edPassword; // shows "*"; Enter is "OK"
    QPushButton *btnOk;
    QPushButton *btnClose;

Q_SIGNALS:
    void OkClicked();
    void CloseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_grab; // where the panel was taken, in its own coordinates
};
