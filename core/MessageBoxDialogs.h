#pragma once

#include "Dialogs.h"

#include <QPointer>

class QWidget;

// The real boxes: QMessageBox, always with Qt::PlainText, owned by the window that asks
// (centred over it and kept inside its screen), or by the main window when none does.
class MessageBoxDialogs : public Dialogs
{
public:
    MessageBoxDialogs() = default;

    // The window that owns the boxes nobody else asks for; set once it exists.
    void SetMainWindow(QWidget *window) { m_mainWindow = window; }

protected:
    void ShowBox(QWidget *over, Kind kind, const QString &text) override;
    bool AskBox(QWidget *over, Kind kind, const QString &text) override;
    void ShowTitledBox(QWidget *over, Kind kind, const QString &title, const QString &text) override;
    std::optional<QString> AskTextBox(QWidget *over, const QString &title, const QString &prompt,
                                      const QString &value) override;
    QString AskFileName(QWidget *over, FileUse use, const QString &caption, const QString &filter,
                        const QString &start) override;

private:
    QWidget *Owner(QWidget *over) const;

    QPointer<QWidget> m_mainWindow;
};
