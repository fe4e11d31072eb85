#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon IconOf(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Information:
        return QMessageBox::Information;
    case Dialogs::Kind::Warning:
        return QMessageBox::Warning;
    case Dialogs::Kind::Error:
        return QMessageBox::Critical;
    case Dialogs::Kind::Message:
        break;
    }
    return QMessageBox::NoIcon;
}

int Run(QWidget *parent, Dialogs::Kind kind, const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(IconOf(kind), QApplication::applicationDisplayName(), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

void MessageBoxDialogs::Show(Kind kind, const QString &text)
{
    Run(m_parent, kind, text, QMessageBox::Ok);
}

bool MessageBoxDialogs::AskYesNo(Kind kind, const QString &text)
{
    return Run(m_parent, kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString MessageBoxDialogs::AskSaveFileName(const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, QString(), filter);
}

QString MessageBoxDialogs::AskOpenFileName(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, QString(), filter);
}
