/*
 * Two buttons that open a single setup window on a chosen page; the window is made on first use
 * and reused while it lives.
 */
#include "HotkeyLanguagePage.h"

#include "TSetupForm.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

HotkeyLanguagePage::HotkeyLanguagePage(TDM &dm, TResForm *res, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_res(res)
{
    setObjectName(QStringLiteral("HotkeyLanguagePage"));
    XiButton14 = new QPushButton(QStringLiteral("Hotkey Setup"), this);
    XiButton14->setObjectName(QStringLiteral("XiButton14"));
    XiButton8 = new QPushButton(QStringLiteral("Language Setup"), this);
    XiButton8->setObjectName(QStringLiteral("XiButton8"));
    XiButton14->setEnabled(res != nullptr);
    XiButton8->setEnabled(res != nullptr);
    connect(XiButton14, &QPushButton::clicked, this, [this] { OpenSetup(1); });
    connect(XiButton8, &QPushButton::clicked, this, [this] { OpenSetup(0); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(XiButton14);
    layout->addWidget(XiButton8);
    layout->addStretch(1);
}

TSetupForm *HotkeyLanguagePage::OpenSetup(int page)
{
    if (!m_res)
        return nullptr;
    // The QPointer turns null once the setup window is destroyed, so a later click builds a fresh
    // one instead of using a dangling pointer.
    if (!m_setup) {
        m_setup = new TSetupForm(m_dm, *m_res, window());
        m_setup->setWindowFlag(Qt::Dialog);
        m_setup->setWindowModality(Qt::ApplicationModal);
    }
    // Page 1 is the hot-key page and page 0 the language page, as the buttons' lambdas pass them.
    m_setup->Pages->setCurrentIndex(page);
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
    return m_setup;
}
