/*
 * Shows one check box for arrival notices and moves its state between the box and the stored user
 * settings.
 */
#include "NotificationsPage.h"

#include "UserSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

NotificationsPage::NotificationsPage(UserSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("NotificationsPage"));
    auto *arrivals = new QGroupBox(QStringLiteral("Private messages"), this);
    chkArrivalNotices = new QCheckBox(QStringLiteral("Show a desktop notification when a message arrives"), arrivals);
    chkArrivalNotices->setObjectName(QStringLiteral("chkArrivalNotices"));
    auto *note = new QLabel(QStringLiteral("The notification names the sender and shows the start of the message; "
                                           "click it to bring the conversation to the front."),
                            arrivals);
    note->setWordWrap(true);
    auto *arrivalsLayout = new QVBoxLayout(arrivals);
    arrivalsLayout->addWidget(chkArrivalNotices);
    arrivalsLayout->addWidget(note);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(arrivals);
    layout->addStretch();
    // Loaded here as well, so the box shows the stored value before the settings window ever calls
    // Load.
    Load();
}

void NotificationsPage::Load()
{
    // The box follows the stored value, which undoes any tick that was not applied.
    chkArrivalNotices->setChecked(m_settings.ArrivalNotices());
}

void NotificationsPage::Apply()
{
    // Only Apply stores the change; ticking the box alone stores nothing.
    m_settings.SetArrivalNotices(chkArrivalNotices->isChecked());
}
