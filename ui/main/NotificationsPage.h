#pragma once

#include <QWidget>

class QCheckBox;
class UserSettings;

// The settings window's "Notifications" page: whether a desktop notice tells of a
// message that arrives where no window in front shows it.
class NotificationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsPage(UserSettings &settings, QWidget *parent = nullptr);

    // Shows what is stored (each time the settings window is opened).
    void Load();
    // The settings window's "Apply": stores what the box says.
    void Apply();

    QCheckBox *chkArrivalNotices;

private:
    UserSettings &m_settings;
};
