#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class TDM;
class TResForm;
#include "TSetupForm.h"

// The settings window's "Hotkey & language Setup" page: two buttons that open the
// setup window modally, on its hot-key or its language page.
class HotkeyLanguagePage : public QWidget
{
    Q_OBJECT

public:
    // Without the resource window (which holds the hot key) both buttons are disabled.
    HotkeyLanguagePage(TDM &dm, TResForm *res, QWidget *parent = nullptr);

    TSetupForm *OpenSetup(int page);
    TSetupForm *SetupForm() const { return m_setup; }

    QPushButton *XiButton14; // "Hotkey Setup"
    QPushButton *XiButton8;  // "Language Setup"

private:
    TDM &m_dm;
    TResForm *m_res;
    QPointer<TSetupForm> m_setup;
};
