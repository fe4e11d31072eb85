/*
 * Runs the camera options window of one chat room. Each program show restores the capture rate
 * position saved in a file in the program folder, then asks the room to list its device dialogs.
 * The room answers through FillDeviceDialogs. Choosing a rate saves its 1-based position and sets
 * the room's capture interval, and the buttons pass straight to the room. m_room is checked before
 * each use.
 */
#include "TOptForm.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"
#include "TChatForm.h"
#include "TVideoCapture.h"
#include "TextHelpers.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The combo box lists these sixteen rates in this order. The saved file holds a 1-based position
// in this list, not the rate itself.
const QStringList &TOptForm::Rates()
{
    static const QStringList rates = {
        QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),  QStringLiteral("4"),
        QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),
        QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
        QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"),
    };
    return rates;
}

TOptForm::TOptForm(TChatForm &room, const QString &programFolder)
    : QWidget(&room, Qt::Window), m_room(&room), m_folder(programFolder)
{
    setObjectName(QStringLiteral("TOptForm"));
    setWindowTitle(QStringLiteral("Camera Configuration"));
    auto *layout = new QVBoxLayout(this);

    auto *dialogs = new QGroupBox(QStringLiteral("Device Dialogs"), this);
    auto *dialogsLayout = new QVBoxLayout(dialogs);
    DialogBox = new QListWidget(dialogs);
    DialogBox->setObjectName(QStringLiteral("DialogBox"));
    DialogBox->setToolTip(QStringLiteral("Double-click a dialog to open it"));
    connect(DialogBox, &QListWidget::itemDoubleClicked, this, &TOptForm::DialogBoxDblClick);
    dialogsLayout->addWidget(DialogBox);
    layout->addWidget(dialogs);

    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("Capture rate:"), this));
    SBox = new QComboBox(this);
    SBox->setObjectName(QStringLiteral("SBox"));
    SBox->addItems(Rates());
    // Choosing an entry is the list's closing up on it.
    connect(SBox, &QComboBox::activated, this, &TOptForm::SBoxCloseUp);
    rateRow->addWidget(SBox);
    rateRow->addWidget(new QLabel(QStringLiteral("cps"), this));
    rateRow->addStretch(1);
    layout->addLayout(rateRow);

    auto *buttons = new QHBoxLayout;
    SetCameraButton = new QPushButton(QStringLiteral("Set Camera"), this);
    SetCameraButton->setObjectName(QStringLiteral("SetCameraButton"));
    CloseCameraButton = new QPushButton(QStringLiteral("Close Camera"), this);
    CloseCameraButton->setObjectName(QStringLiteral("CloseCameraButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(SetCameraButton, &QPushButton::clicked, this, &TOptForm::SetCameraClick);
    connect(CloseCameraButton, &QPushButton::clicked, this, &TOptForm::CloseCameraClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(SetCameraButton);
    buttons->addWidget(CloseCameraButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
}

void TOptForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShowSteps();
}

void TOptForm::FormShowSteps()
{
    const QString path = m_folder + LocalFile::CaptureRate;
    if (QFileInfo::exists(path)) {
        // Any position the list holds; other values leave the selection as it is.
        const int p = DigitsToInt(ReadTextLines(path).value_or(QStringList()).value(0).trimmed());
        if (p >= 1 && p <= SBox->count())
            SBox->setCurrentIndex(p - 1);
    } else {
        // With no saved file, the first rate is chosen.
        SBox->setCurrentIndex(0);
    }
    // The list is emptied before the room is asked, so it stays empty until FillDeviceDialogs
    // runs.
    DialogBox->clear();
    if (m_room)
        m_room->ListDeviceDialogs();
}

void TOptForm::FillDeviceDialogs(const QList<std::pair<QString, int>> &dialogs)
{
    DialogBox->clear();
    for (const auto &[name, number] : dialogs) {
        auto *item = new QListWidgetItem(name, DialogBox);
        // Each entry keeps its device dialog number for DialogBoxDblClick.
        item->setData(Qt::UserRole, number);
    }
}

void TOptForm::SBoxCloseUp(int position)
{
    // A position of -1 means nothing was chosen and is ignored.
    if (!m_room || position < 0)
        return;
    // Saves the position plus one, matching what FormShowSteps reads back.
    WriteTextLines(m_folder + LocalFile::CaptureRate, {QString::number(position + 1)});
    m_room->SetCaptureInterval(IntervalOfPosition(position));
}

void TOptForm::DialogBoxDblClick()
{
    // Nothing happens while the list is empty or no entry is current.
    if (!m_room || DialogBox->count() == 0 || !DialogBox->currentItem())
        return;
    // The stored number, not the row, tells the capture which dialog to open.
    m_room->VCapture->ShowDeviceDialog(DialogBox->currentItem()->data(Qt::UserRole).toInt());
}

void TOptForm::SetCameraClick()
{
    if (m_room)
        m_room->SetCamera();
}

void TOptForm::CloseCameraClick()
{
    if (m_room)
        m_room->CloseCamera();
}
