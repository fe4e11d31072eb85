#pragma once

#include <QPointer>
#include <QWidget>

class QTextEdit;
class TResForm;

// The smiley picker: a borderless window that stays on top, 232 x 250, light blue,
// with the 72 smiley pictures Image01 to Image72 in 9 rows of 8. A click on a picture
// puts its code ("|07") at the end of the send box, closes the picker and gives the
// send box the focus; the code becomes the picture when the line is shown. The picker
// also closes, and frees itself, when it loses activation.
class TFrmSmilesPopup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Columns = 8;
    static constexpr int Rows = 9;

    // Creates the picker for a send box and shows it with its left edge at the button's
    // left edge and its bottom at the button's top (screen coordinates). It belongs to
    // the button's window and frees itself when closed.
    static TFrmSmilesPopup *Open(const TResForm &res, QTextEdit *sendBox, QWidget *button);

    TFrmSmilesPopup(const TResForm &res, QTextEdit *sendBox, QWidget *parent = nullptr);

    // A click on picture `number` (1 to 72).
    void ImageClick(int number);

protected:
    bool event(QEvent *event) override;

private:
    QPointer<QTextEdit> m_sendBox;
};
