#pragma once

#include <QWidget>

class Dialogs;
class QListWidget;
class QPushButton;
class TDM;

// Lists the saved status messages of the server; one of them can be shown to the
// contacts or removed. Freed when closed.
class TfrmManageCustom : public QWidget
{
    Q_OBJECT

public:
    TfrmManageCustom(TDM &dm, Dialogs &dialogs, QWidget *parent = nullptr);

    // Server answer (RGetCustomMessage): one saved message.
    void AddMessage(const QString &text);

    void SetMessageClick();
    void RemoveMessageClick();

    QListWidget *ListBox1;
    QPushButton *btnSet;
    QPushButton *btnRemove;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The selected message, or empty.
    QString Selected() const;

    TDM &m_dm;
    Dialogs &m_dialogs;
};
