#pragma once

#include "Dialogs.h"

class QWidget;

// The real boxes: QMessageBox, always with Qt::PlainText.
class MessageBoxDialogs : public Dialogs
{
public:
    // `parent` (may be null) centres the boxes over a window.
    explicit MessageBoxDialogs(QWidget *parent = nullptr) : m_parent(parent) {}

    void Show(Kind kind, const QString &text) override;
    bool AskYesNo(Kind kind, const QString &text) override;
    QString AskSaveFileName(const QString &caption, const QString &filter) override;
    QString AskOpenFileName(const QString &caption, const QString &filter) override;

private:
    QWidget *m_parent;
};
