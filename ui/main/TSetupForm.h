#pragma once

#include <QWidget>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDM;
class TResForm;

// "Setup": the push-to-talk hot key (Data/hotkey.dat: the virtual-key code, then
// "CTRL", "ALT" or "SHIFT" when a modifier is chosen) and the interface language
// (Data/font.dat's first line). Every key released while it has the focus becomes the
// hot key. Shown modally from the settings window and freed when closed.
class TSetupForm : public QWidget
{
    Q_OBJECT

public:
    TSetupForm(TDM &dm, TResForm &res, QWidget *parent = nullptr);

    // The Windows virtual-key code of a key as Qt reports it; 0 for a key without one.
    static int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

    int HotKeyCode() const { return m_code; }
    void KeyReleased(int virtualKey);

    void SetKeyClick(); // "Set" on the hot-key page
    void ClearClick();
    void SaveClick();
    void SetLanguageClick(); // "Set" on the language page

    QTabWidget *Pages;
    // Language page.
    QComboBox *LangBox;
    QPushButton *LangSetBut;
    QPushButton *LangCloseBut;
    QPushButton *LangSaveBut;
    // Hot-key page.
    QLabel *Label2; // the key's name; "F12" until a file or a key says otherwise
    QLabel *Label3; // "Press A Key!"
    QRadioButton *rbCtrl;
    QRadioButton *rbShift;
    QRadioButton *rbAlt;
    QPushButton *KeySetBut;
    QPushButton *KeyClearBut;
    QPushButton *KeyCloseBut;
    QPushButton *KeySaveBut;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillLanguages();

    TDM &m_dm;
    TResForm &m_res;
    int m_code = 0;
};
