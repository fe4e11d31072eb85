/*
 * Builds a room's message composer: a style toolbar above a plain-text input and a Send button.
 * m_style records the chosen name, size text, colour and bold, italic and underline flags.
 * ApplyInputFont and ApplyInputColour copy that record onto SendMemo's font and palette so the
 * input previews the style. LoadSettings restores the name, size index and colour saved by
 * SaveSettings, and ResetStyle clears the flags but keeps them.
 */
#include "RoomComposer.h"

#include "ColorDropDown.h"
#include "RoomComposerSettings.h"
#include "TFrmSmilesPopup.h"
#include "TResForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

RoomComposer::RoomComposer(TResForm &res, QWidget *parent) : QWidget(parent), m_res(res)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *bar = new QHBoxLayout;
    StyleBox = new QComboBox(this);
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    StyleBox->addItems(StyleNames);
    // No style is selected until the user picks one or LoadSettings sets one.
    StyleBox->setCurrentIndex(-1);
    // activated fires only on user choice, so LoadSettings' setCurrentIndex does not reach
    // StyleBoxChange; that is why it sets m_style.fontName itself.
    connect(StyleBox, &QComboBox::activated, this, &RoomComposer::StyleBoxChange);
    bar->addWidget(StyleBox);

    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->setEditable(true);
    // Typed sizes are not added to the list, but currentTextChanged still carries them, so
    // sizeText may hold a value other than "1" to "5".
    SizeBox->setInsertPolicy(QComboBox::NoInsert);
    for (int size = 1; size <= 5; ++size)
        SizeBox->addItem(QString::number(size));
    // This happens before the connect below, so it does not reach SizeBoxChange; the first
    // ApplyInputFont uses m_style's initial sizeText.
    SizeBox->setCurrentIndex(1);
    connect(SizeBox, &QComboBox::currentTextChanged, this, &RoomComposer::SizeBoxChange);
    bar->addWidget(SizeBox);

    ColorButton = new ColorDropDown(this);
    ColorButton->setObjectName(QStringLiteral("ColorButton"));
    connect(ColorButton, &ColorDropDown::ColourChanged, this, &RoomComposer::ColourChanged);
    bar->addWidget(ColorButton);

    // A checkable button flips its own state on click, and each handler then sets it from m_style,
    // so button and flag stay in step.
    const auto styleButton = [&](const QString &name, const QString &caption, void (RoomComposer::*handler)()) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(caption);
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, handler);
        bar->addWidget(button);
        return button;
    };
    BBut = styleButton(QStringLiteral("BBut"), QStringLiteral("B"), &RoomComposer::BButClick);
    IBut = styleButton(QStringLiteral("IBut"), QStringLiteral("I"), &RoomComposer::IButClick);
    UBut = styleButton(QStringLiteral("UBut"), QStringLiteral("U"), &RoomComposer::UButClick);
    QFont bold = BBut->font();
    bold.setBold(true);
    BBut->setFont(bold);
    QFont italic = IBut->font();
    italic.setItalic(true);
    IBut->setFont(italic);
    QFont underline = UBut->font();
    underline.setUnderline(true);
    UBut->setFont(underline);

    SmileBut = new QToolButton(this);
    SmileBut->setObjectName(QStringLiteral("SmileBut"));
    SmileBut->setIcon(QIcon(QPixmap::fromImage(m_res.SmileyPicture(1))));
    SmileBut->setToolTip(QStringLiteral("Smileys"));
    connect(SmileBut, &QToolButton::clicked, this, &RoomComposer::SmileButClick);
    bar->addWidget(SmileBut);
    bar->addStretch(1);

    SaveTextBut = new QPushButton(QStringLiteral("Save room text"), this);
    SaveTextBut->setObjectName(QStringLiteral("SaveTextBut"));
    bar->addWidget(SaveTextBut);
    column->addLayout(bar);

    auto *sendRow = new QHBoxLayout;
    SendMemo = new QTextEdit(this);
    SendMemo->setObjectName(QStringLiteral("SendMemo"));
    SendMemo->setAcceptRichText(false);
    SendMemo->setFixedHeight(48);
    // A custom policy replaces QTextEdit's own menu with SendMenu.
    SendMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    sendRow->addWidget(SendMemo, 1);
    SendBut = new QPushButton(QStringLiteral("Send"), this);
    SendBut->setObjectName(QStringLiteral("SendBut"));
    SendBut->setFixedHeight(48);
    sendRow->addWidget(SendBut);
    column->addLayout(sendRow);

    SendMenu = new QMenu(this);
    SendMenu->setObjectName(QStringLiteral("SendMenu"));
    connect(SendMenu->addAction(QStringLiteral("Cut")), &QAction::triggered, SendMemo, &QTextEdit::cut);
    connect(SendMenu->addAction(QStringLiteral("C&opy")), &QAction::triggered, SendMemo, &QTextEdit::copy);
    connect(SendMenu->addAction(QStringLiteral("Paste")), &QAction::triggered, SendMemo, &QTextEdit::paste);
    connect(SendMenu->addAction(QStringLiteral("Select All")), &QAction::triggered, SendMemo,
            &QTextEdit::selectAll);
    connect(SendMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SendMenu->popup(SendMemo->mapToGlobal(at)); });

    ApplyInputFont();
}

void RoomComposer::LoadSettings(const QString &programFolder)
{
    const RoomComposerSettings saved = RoomComposerSettings::Read(programFolder);
    if (saved.fontName) {
        m_style.fontName = *saved.fontName;
        const int listed = StyleNames.indexOf(*saved.fontName);
        // Indexes 0 and 1 are kept; any other name, including one not found (-1), selects entry 2.
        // m_style still keeps the saved name as written.
        StyleBox->setCurrentIndex(listed == 0 || listed == 1 ? listed : 2);
    }
    // Out-of-range or negative indexes are ignored and the current size stays.
    if (saved.fontSize && *saved.fontSize >= 0 && *saved.fontSize < SizeBox->count())
        SizeBox->setCurrentIndex(*saved.fontSize); // tells SizeBoxChange
    if (saved.fontColor) {
        ColorButton->SetColour(*saved.fontColor);
        // The direct call updates m_style and the input's text colour.
        ColourChanged(*saved.fontColor);
    }
}

void RoomComposer::SaveSettings(const QString &programFolder) const
{
    RoomComposerSettings settings;
    settings.fontName = m_style.fontName;
    // The size is saved as an index, the form LoadSettings checks and reads back.
    settings.fontSize = SizeBox->currentIndex();
    settings.fontColor = m_style.colour;
    settings.Write(programFolder);
}

void RoomComposer::ResetStyle()
{
    m_style.bold = false;
    m_style.italic = false;
    m_style.underline = false;
    BBut->setChecked(false);
    IBut->setChecked(false);
    UBut->setChecked(false);
    // This reapplies the font, so the cleared flags show at the box's current size; the font name
    // and colour are kept.
    SizeBoxChange(SizeBox->currentText());
    QPalette palette = SendMemo->palette();
    palette.setColor(QPalette::Base, Qt::white);
    SendMemo->setPalette(palette);
    ApplyInputColour();
    SendMemo->setFocus();
}

void RoomComposer::SetFontFamily(const QString &family)
{
    // An empty family leaves the font unchanged; m_style.fontName is never touched here.
    if (family.isEmpty())
        return;
    QFont font = SendMemo->font();
    font.setFamily(family);
    SendMemo->setFont(font);
}

void RoomComposer::StyleBoxChange(int index)
{
    // Only the name is recorded; the input's font family changes only through SetFontFamily.
    if (index >= 0 && index < StyleNames.size())
        m_style.fontName = StyleNames.at(index);
    SendMemo->setFocus();
}

void RoomComposer::SizeBoxChange(const QString &text)
{
    m_style.sizeText = text;
    ApplyInputFont();
}

void RoomComposer::ColourChanged(const QColor &colour)
{
    m_style.colour = colour;
    ApplyInputColour();
}

void RoomComposer::BButClick()
{
    m_style.bold = !m_style.bold;
    BBut->setChecked(m_style.bold);
    ApplyInputFont();
}

void RoomComposer::IButClick()
{
    m_style.italic = !m_style.italic;
    IBut->setChecked(m_style.italic);
    ApplyInputFont();
}

void RoomComposer::UButClick()
{
    m_style.underline = !m_style.underline;
    UBut->setChecked(m_style.underline);
    ApplyInputFont();
}

void RoomComposer::SmileButClick()
{
    TFrmSmilesPopup::Open(m_res, SendMemo, SmileBut);
}

void RoomComposer::ApplyInputFont()
{
    QFont font = SendMemo->font();
    // Only size and the three flags are set here; the family stays whatever SendMemo already has.
    font.setPointSize(RoomMessageRules::SizePoints(m_style.sizeText));
    font.setBold(m_style.bold);
    font.setItalic(m_style.italic);
    font.setUnderline(m_style.underline);
    SendMemo->setFont(font);
}

void RoomComposer::ApplyInputColour()
{
    QPalette palette = SendMemo->palette();
    // Only the Text role follows m_style; the white Base comes from ResetStyle.
    palette.setColor(QPalette::Text, m_style.colour);
    SendMemo->setPalette(palette);
}
