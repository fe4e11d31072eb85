/*
 * Builds the General page's check box and password link and ties them to the data module. Load
 * ticks the box from the switch read at start, Apply writes the box to the file line, and the link
 * opens the site's password page through the shell.
 */
#include "GeneralPage.h"

#include "LocalFiles.h"
#include "Shell.h"
#include "TDM.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

GeneralPage::GeneralPage(TDM &dm, Shell *shell, QWidget *parent) : QWidget(parent), m_dm(dm), m_shell(shell)
{
    setObjectName(QStringLiteral("GeneralPage"));
    CheckBox1 = new QCheckBox(QStringLiteral("Automatically Start Parlomex"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    MLabel1 = new QLabel(QStringLiteral("<a href=\"#\">Change Your Password</a>"), this);
    MLabel1->setObjectName(QStringLiteral("MLabel1"));
    // With no shell there is nothing to open the page with, so the link is disabled;
    // ChangePasswordClick checks again.
    MLabel1->setEnabled(shell != nullptr);
    connect(MLabel1, &QLabel::linkActivated, this, &GeneralPage::ChangePasswordClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(MLabel1);
    layout->addStretch(1);
}

void GeneralPage::Load()
{
    CheckBox1->setChecked(m_dm.AutoLogin == u"1");
}

void GeneralPage::Apply()
{
    SetAutoLoginLine(CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                     m_dm.ProgramFolder());
}

void GeneralPage::ChangePasswordClick()
{
    if (m_shell)
        m_shell->OpenUrl(m_dm.SitePage(QStringLiteral("/ForgetPassword.pmx")));
}
