#pragma once

#include "TResForm.h"

#include <QColor>
#include <QString>

// One thing a contact tree row draws: a picture or a text at a position relative to the
// row's top left corner. The delegate carries the steps out; tests read them.
struct ContactDrawStep
{
    enum class Kind
    {
        Picture,
        Text
    };

    Kind StepKind = Kind::Text;
    int X = 0;
    int Y = 0;
    TResForm::Picture Picture = TResForm::Picture::StatusOnline; // Picture steps
    QString Text;                                                // Text steps
    QColor Colour;
    QString FontName;
    int PointSize = 8;
    bool Bold = true;

    static ContactDrawStep PictureAt(int x, int y, TResForm::Picture picture)
    {
        ContactDrawStep step;
        step.StepKind = Kind::Picture;
        step.X = x;
        step.Y = y;
        step.Picture = picture;
        return step;
    }

    static ContactDrawStep TextAt(int x, int y, const QString &text, const QColor &colour, const QString &fontName)
    {
        ContactDrawStep step;
        step.X = x;
        step.Y = y;
        step.Text = text;
        step.Colour = colour;
        step.FontName = fontName;
        return step;
    }
};
