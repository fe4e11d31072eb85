#pragma once

#include <QWidget>

class Dialogs;
class QLineEdit;
class QPushButton;
class TDM;

// Creates a saved status message on the server. The window stays open until the
// server's answer closes it. Freed when closed.
class TfrmCustomMessage : public QWidget
{
    Q_OBJECT

public:
    TfrmCustomMessage(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    void MakeMessageClick();

    QLineEdit *txtMessage;
    QPushButton *btnMake;
    QPushButton *btnClose;

private:
    TDM &m_dm;
    Dialogs &m_dialogs;
};
