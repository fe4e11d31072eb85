/*
 * Shows the Dialogs boxes with Qt's modal dialogs. Each call first finds its owner window through
 * Owner, then waits in exec until the user answers. The answer is turned into the Dialogs result:
 * nothing, yes or no, optional text, or a file name.
 */
#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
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
    // Plain messages get no icon.
    case Dialogs::Kind::Message:
        break;
    }
    return QMessageBox::NoIcon;
}

int Run(QWidget *owner, Dialogs::Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
        const QString &title = QApplication::applicationDisplayName())
{
    QMessageBox box(IconOf(kind), title, text, buttons, owner);
    // Plain text shows text with angle brackets as typed, instead of letting Qt take it for rich
    // text.
    box.setTextFormat(Qt::PlainText);
    // Qt centres a box over its owner when it shows it, inside the owner's screen.
    return box.exec();
}

} // namespace

QWidget *MessageBoxDialogs::Owner(QWidget *over) const
{
    // window() lifts a child widget to its top-level window, so the box belongs to the window that
    // holds that widget.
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
    // Any answer but Yes, including closing the box, counts as no.
    return Run(Owner(over), kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxDialogs::ShowTitledBox(QWidget *over, Kind kind, const QString &title, const QString &text)
{
    Run(Owner(over), kind, text, QMessageBox::Ok, title);
}

std::optional<QString> MessageBoxDialogs::AskTextBox(QWidget *over, const QString &title, const QString &prompt,
                                                     const QString &value)
{
    QInputDialog box(Owner(over));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(value);
    // Cancel gives nullopt, so a caller can tell it apart from an accepted empty text.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString MessageBoxDialogs::AskFileName(QWidget *over, FileUse use, const QString &caption, const QString &filter,
                                       const QString &start)
{
    QWidget *owner = Owner(over);
    // Qt's file dialogs return an empty name when the user cancels.
    return use == FileUse::Save ? QFileDialog::getSaveFileName(owner, caption, start, filter)
                                : QFileDialog::getOpenFileName(owner, caption, start, filter);
}
