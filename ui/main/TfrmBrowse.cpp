/*
 * Shows a web address as selectable plain text and opens it in the default browser when the user
 * clicks its button. It needs no web engine.
 */
#include "TfrmBrowse.h"

#include "Shell.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBrowse::TfrmBrowse(const QUrl &url, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), m_url(url), m_shell(shell)
{
    setObjectName(QStringLiteral("frmBrowse"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parlomex"));
    auto *layout = new QVBoxLayout(this);
    auto *address = new QLabel(url.toDisplayString(), this);
    address->setObjectName(QStringLiteral("lblAddress"));
    // Plain text keeps characters in the address from being read as rich-text markup.
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *open = new QPushButton(QStringLiteral("Open in Browser"), this);
    open->setObjectName(QStringLiteral("btnOpen"));
    connect(open, &QPushButton::clicked, this, &TfrmBrowse::OpenInBrowser);
    layout->addWidget(new QLabel(QStringLiteral("This page opens in your web browser:"), this));
    layout->addWidget(address);
    layout->addWidget(open);
    resize(420, 120);
}

void TfrmBrowse::OpenInBrowser()
{
    // The stored address is handed over as given, without any check here.
    m_shell.OpenUrl(m_url);
}
