/*
 * Lets the user pick the push-to-talk hot key and the interface language from two tabbed pages.
 * Each time the window is opened by the program, showEvent loads the saved key and modifier from
 * the hot-key file and refills the language list from the language folder. An event filter turns
 * every key release into a virtual-key code through VirtualKeyOf and stores it with KeyReleased in
 * m_code. SaveClick then writes m_code and the checked modifier back to the file, passes them to
 * TResForm and closes the window. SetLanguageClick stores the chosen language in TDM on its own.
 */
#include "TSetupForm.h"

#include "FileHelpers.h"
#include "HotKeyBackend.h"
#include "ProgramFolder.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

TSetupForm::TSetupForm(TDM &dm, TResForm &res, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm), m_res(res)
{
    setObjectName(QStringLiteral("SetupForm"));
    // Closing frees the form, so both Close buttons and the close at the end of SaveClick end its
    // life.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setup"));

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto *language = new QWidget(Pages);
    LangBox = new QComboBox(language);
    LangBox->setObjectName(QStringLiteral("LangBox"));
    LangSetBut = new QPushButton(QStringLiteral("Set"), language);
    LangSetBut->setObjectName(QStringLiteral("LangSetBut"));
    LangCloseBut = new QPushButton(QStringLiteral("Close"), language);
    LangSaveBut = new QPushButton(QStringLiteral("Save"), language);
    LangSaveBut->setObjectName(QStringLiteral("LangSaveBut"));
    connect(LangSetBut, &QPushButton::clicked, this, &TSetupForm::SetLanguageClick);
    connect(LangCloseBut, &QPushButton::clicked, this, &QWidget::close);
    // Save on either page runs the same SaveClick, which writes only the hot-key settings and
    // closes the window.
    connect(LangSaveBut, &QPushButton::clicked, this, &TSetupForm::SaveClick);
    auto *languageLayout = new QGridLayout(language);
    languageLayout->addWidget(new QLabel(QStringLiteral("Setup Language"), language), 0, 0, 1, 2);
    languageLayout->addWidget(new QLabel(QStringLiteral("Language:"), language), 1, 0);
    languageLayout->addWidget(LangBox, 1, 1);
    auto *languageButtons = new QHBoxLayout;
    languageButtons->addWidget(LangSetBut);
    languageButtons->addStretch();
    languageButtons->addWidget(LangSaveBut);
    languageButtons->addWidget(LangCloseBut);
    languageLayout->addLayout(languageButtons, 2, 0, 1, 2);
    languageLayout->setRowStretch(3, 1);
    Pages->addTab(language, QStringLiteral("Language"));

    auto *hotKey = new QWidget(Pages);
    Label2 = new QLabel(QStringLiteral("F12"), hotKey);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Press A Key!"), hotKey);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The prompt stays hidden until showEvent or the Set button shows it, and KeyReleased hides it
    // again.
    Label3->hide();
    rbCtrl = new QRadioButton(QStringLiteral("Ctrl"), hotKey);
    rbCtrl->setObjectName(QStringLiteral("rbCtrl"));
    rbShift = new QRadioButton(QStringLiteral("Shift"), hotKey);
    rbShift->setObjectName(QStringLiteral("rbShift"));
    rbAlt = new QRadioButton(QStringLiteral("Alt"), hotKey);
    rbAlt->setObjectName(QStringLiteral("rbAlt"));
    KeySetBut = new QPushButton(QStringLiteral("Set"), hotKey);
    KeySetBut->setObjectName(QStringLiteral("KeySetBut"));
    KeyClearBut = new QPushButton(QStringLiteral("Clear"), hotKey);
    KeyClearBut->setObjectName(QStringLiteral("KeyClearBut"));
    KeyCloseBut = new QPushButton(QStringLiteral("Close"), hotKey);
    KeySaveBut = new QPushButton(QStringLiteral("Save"), hotKey);
    KeySaveBut->setObjectName(QStringLiteral("KeySaveBut"));
    connect(KeySetBut, &QPushButton::clicked, this, &TSetupForm::SetKeyClick);
    connect(KeyClearBut, &QPushButton::clicked, this, &TSetupForm::ClearClick);
    connect(KeyCloseBut, &QPushButton::clicked, this, &QWidget::close);
    connect(KeySaveBut, &QPushButton::clicked, this, &TSetupForm::SaveClick);
    auto *hotKeyLayout = new QGridLayout(hotKey);
    hotKeyLayout->addWidget(new QLabel(QStringLiteral("Setup HotKey"), hotKey), 0, 0, 1, 3);
    hotKeyLayout->addWidget(new QLabel(QStringLiteral("HotKey:"), hotKey), 1, 0);
    hotKeyLayout->addWidget(Label2, 1, 1);
    hotKeyLayout->addWidget(Label3, 1, 2);
    auto *modifiers = new QHBoxLayout;
    modifiers->addWidget(rbCtrl);
    modifiers->addWidget(rbShift);
    modifiers->addWidget(rbAlt);
    hotKeyLayout->addLayout(modifiers, 2, 0, 1, 3);
    auto *keyButtons = new QHBoxLayout;
    keyButtons->addWidget(KeySetBut);
    keyButtons->addWidget(KeyClearBut);
    keyButtons->addStretch();
    keyButtons->addWidget(KeySaveBut);
    keyButtons->addWidget(KeyCloseBut);
    hotKeyLayout->addLayout(keyButtons, 3, 0, 1, 3);
    hotKeyLayout->setRowStretch(4, 1);
    Pages->addTab(hotKey, QStringLiteral("Hotkey"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    resize(360, 200);

    // The window previews every key of its controls: a released key is the hot key.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter. The filter returns the base result, so
    // keys still reach their widgets. A release may be seen by both a child and the window, but
    // KeyReleased only stores the code, so a second call with the same code leaves the same state.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Checks the keypad first so that keypad digits and operators get their own codes before the
// general digit rule. A key that matches no rule gives 0, which eventFilter ignores.
int TSetupForm::VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt's keys and the virtual-key codes of Data/hotkey.dat that have no rule below.
    static constexpr std::array<std::pair<int, int>, 28> keys = {{
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Clear, 12},    {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
        {Qt::Key_Select, 41},   {Qt::Key_Execute, 43},  {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},   {Qt::Key_Help, 47},     {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    }};
    static constexpr std::array<std::pair<int, int>, 5> keypad = {{
        {Qt::Key_Asterisk, 106},
        {Qt::Key_Plus, 107},
        {Qt::Key_Minus, 109},
        {Qt::Key_Period, 110},
        {Qt::Key_Slash, 111},
    }};
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        // Keypad 7 gives 96 + 7 = 103. A keypad key that is not a digit or one of the five
        // operators, such as Enter, falls through to the general tables.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + (qtKey - Qt::Key_0);
        for (const auto &[key, code] : keypad)
            if (key == qtKey)
                return code;
    }
    // Qt's codes for A to Z and 0 to 9 equal their ASCII characters, so 'A' stays 65.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes as the letters and digits themselves
    // Qt numbers F1 to F24 one after another, so F5 gives 112 + 4 = 116 and F24 gives 135.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    for (const auto &[key, code] : keys)
        if (key == qtKey)
            return code;
    return 0;
}

void TSetupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as restoring from minimised, keeps the user's unsaved edits. Only a
    // show requested by the program reloads them.
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Setup"));
    const QString path = m_dm.ProgramFolder() + LocalFile::HotKey;
    // When the file cannot be read, Label2 and m_code keep their values.
    if (const std::optional<QStringList> lines = ReadTextLines(path)) {
        m_code = DigitsToInt(lines->value(0));
        Label2->setText(VirtualKeyName(m_code));
        // The modifier line is read only for a nonzero key, so the radio buttons keep their state
        // when the saved code is 0.
        if (m_code != 0) {
            const QString modifier = lines->value(1).trimmed();
            rbCtrl->setChecked(modifier == u"CTRL");
            rbAlt->setChecked(modifier == u"ALT");
            rbShift->setChecked(modifier == u"SHIFT");
        }
    }
    Label3->show();
    FillLanguages();
}

void TSetupForm::FillLanguages()
{
    LangBox->clear();
    // Lists only files ending in ".txt", sorted by name, and the item text is everything before
    // the first dot. For example, "English.txt" gives "English" and "pt.BR.txt" gives "pt".
    const QStringList files = QDir(m_dm.ProgramFolder() + Folder::Lang)
                                  .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        LangBox->addItem(file.section(u'.', 0, 0));
    // MatchFixedString compares without case. When the current language has no file, findText
    // returns -1 and the box shows no selection.
    LangBox->setCurrentIndex(LangBox->findText(m_dm.Language, Qt::MatchFixedString));
}

bool TSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat releases are skipped, so holding a key down records it only once.
        if (!key->isAutoRepeat()) {
            if (const int code = VirtualKeyOf(key->key(), key->modifiers()))
                KeyReleased(code);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The key is taken whether or not Set was pressed. Label3 is only a prompt.
void TSetupForm::KeyReleased(int virtualKey)
{
    m_code = virtualKey;
    Label2->setText(VirtualKeyName(virtualKey));
    Label3->hide();
}

void TSetupForm::SetKeyClick()
{
    Label3->show();
}

void TSetupForm::ClearClick()
{
    Label2->clear();
    m_code = 0;
    // Qt will not uncheck a checked auto-exclusive radio button, so exclusivity is switched off
    // around setChecked(false) and then restored.
    for (QRadioButton *button : {rbCtrl, rbShift, rbAlt}) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void TSetupForm::SaveClick()
{
    const QString path = m_dm.ProgramFolder() + LocalFile::HotKey;
    // After ClearClick, Label2 is empty and m_code is 0, so Save takes the else branch and deletes
    // the file.
    if (!Label2->text().isEmpty() || m_code != 0) {
        // The file holds the code on its first line and an optional modifier word on the second.
        // For example, F5 with Ctrl is written as "116" then "CTRL".
        QStringList lines{QString::number(m_code)};
        HotKeySetting setting;
        setting.virtualKey = m_code;
        if (rbCtrl->isChecked()) {
            lines << QStringLiteral("CTRL");
            setting.modifier = HotKeySetting::Modifier::Control;
        } else if (rbAlt->isChecked()) {
            lines << QStringLiteral("ALT");
            setting.modifier = HotKeySetting::Modifier::Alt;
        } else if (rbShift->isChecked()) {
            lines << QStringLiteral("SHIFT");
            setting.modifier = HotKeySetting::Modifier::Shift;
        }
        WriteTextLines(path, lines);
        // A zero code is written to the file but is never registered as the push-to-talk key.
        if (m_code != 0)
            m_res.SetPushToTalkKey(setting);
    } else {
        QFile::remove(path);
        // An empty setting is sent only when a key is registered now.
        if (m_res.HotKeyRegistered())
            m_res.SetPushToTalkKey({});
    }
    // The form is freed after this, so nothing may use it after SaveClick returns.
    close();
}

void TSetupForm::SetLanguageClick()
{
    const QString language = LangBox->currentText();
    // The text is empty when the language folder had no ".txt" files, and then nothing is stored.
    if (language.isEmpty())
        return;
    m_dm.Language = language;
    // The language is stored through the font settings, so it takes effect without pressing Save.
    m_dm.SaveFontSettings();
}
