#pragma once

#include <QDialog>
#include <QList>
#include <QSize>

class QComboBox;

// "Video Format": the frame size the camera delivers, from the sizes it offers.
class TVideoFormatDialog : public QDialog
{
    Q_OBJECT

public:
    TVideoFormatDialog(const QList<QSize> &sizes, QSize current, QWidget *parent = nullptr);
    QSize ChosenSize() const;

    QComboBox *SizeBox;
};
