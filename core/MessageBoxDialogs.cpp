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

int Run(QWidget *owner, Dialogs::Kind kind, const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(IconOf(kind), QApplication::applicationDisplayName(), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // Qt centres a box over its owner when it shows it, inside the owner's screen.
    return box.exec();
}

} // namespace

QWidget *MessageBoxDialogs::Owner(QWidget *over) const
{
    QWidget *owner = over ? over->window() : m_mainWindow.data();
    // A hidden owner (the main window during the login wait) would place the box over
    // nothing the user sees.
    return owner && owner->isVisible() ? owner : nullptr;
}

void MessageBoxDialogs::ShowBox(QWidget *over, Kind kind, const QString &text)
{
    Run(Owner(over), kind, text, QMessageBox::Ok);
}

bool MessageBoxDialogs::AskBox(QWidget *over, Kind kind, const QString &text)
{
    return Run(Owner(over), kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString MessageBoxDialogs::AskFileName(QWidget *over, FileUse use, const QString &caption, const QString &filter)
{
    QWidget *owner = Owner(over);
    return use == FileUse::Save ? QFileDialog::getSaveFileName(owner, caption, QString(), filter)
                                : QFileDialog::getOpenFileName(owner, caption, QString(), filter);
}
