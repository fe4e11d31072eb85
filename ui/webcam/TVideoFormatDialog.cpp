/*
 * Lists the camera's offered frame sizes in a combo box, preselects the current size, and returns
 * the user's pick through ChosenSize.
 */
#include "TVideoFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

TVideoFormatDialog::TVideoFormatDialog(const QList<QSize> &sizes, QSize current, QWidget *parent)
    : QDialog(parent)
{
    // The dialog deletes itself when closed, so read ChosenSize from the accepted or finished
    // signal handler.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TVideoFormatDialog"));
    setWindowTitle(QStringLiteral("Video Format"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    for (const QSize &size : sizes)
        SizeBox->addItem(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()), size);
    // If current is not among sizes, the box keeps its first entry selected, or none when sizes is
    // empty.
    const int at = SizeBox->findData(current);
    if (at >= 0)
        SizeBox->setCurrentIndex(at);
    form->addRow(QStringLiteral("Output size:"), SizeBox);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QSize TVideoFormatDialog::ChosenSize() const
{
    // With an empty list this yields an invalid QSize.
    return SizeBox->currentData().toSize();
}
