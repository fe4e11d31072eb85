#pragma once

#include "RoomMessageRules.h"

#include <QWidget>

class ColorDropDown;
class QComboBox;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;
class TResForm;

// The room's composing controls: the style bar (style list, size list, colour, B, I,
// U, smileys, "Save room text") above the input line and its Send button, and the
// style of the next message they set. Sending, keys and the pane are RoomTextChat's.
class RoomComposer : public QWidget
{
    Q_OBJECT

public:
    static inline const QStringList StyleNames = {QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
                                                  QStringLiteral("Arial")};

    explicit RoomComposer(TResForm &res, QWidget *parent = nullptr);

    const RoomMessageRules::RoomStyle &Style() const { return m_style; }

    // The saved settings, where they exist: the font name (the style list shows Tahoma,
    // Times New Roman or, for any other name, Arial, while the name stays as read), the
    // size list's index and the message colour.
    void LoadSettings(const QString &programFolder);
    void SaveSettings(const QString &programFolder) const;
    // The first show's reset: bold, italic and underline off, the input line white with
    // the size and colour applied, and focused.
    void ResetStyle();
    // The input line and the pane's family (the data module's font name); an empty
    // name changes nothing.
    void SetFontFamily(const QString &family);

    // Handlers, public so that tests run them as the controls do.
    void StyleBoxChange(int index);
    void SizeBoxChange(const QString &text);
    void ColourChanged(const QColor &colour);
    void BButClick();
    void IButClick();
    void UButClick();
    void SmileButClick();

    QComboBox *StyleBox;
    QComboBox *SizeBox;
    ColorDropDown *ColorButton;
    QToolButton *BBut;
    QToolButton *IBut;
    QToolButton *UBut;
    QToolButton *SmileBut;
    QPushButton *SaveTextBut;
    QTextEdit *SendMemo;
    QPushButton *SendBut;
    // The input line's menu: Cut, C&opy, Paste, Select All.
    QMenu *SendMenu;

private:
    void ApplyInputFont();
    void ApplyInputColour();

    TResForm &m_res;
    RoomMessageRules::RoomStyle m_style;
};
