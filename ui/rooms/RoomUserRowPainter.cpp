/*
 * Turns a RoomUser into draw steps laid out left to right in pixels. The restriction dot sits at x
 * 0. From x 9 come an optional video picture, at most one voice, microphone or hand picture, and a
 * country flag, each advancing x by its width plus any gap. The name comes last, and NameText,
 * NameColour and FlagNumberOf hold the rules for its text, colour and flag.
 */
#include "RoomUserRowPainter.h"

#include "ContactTreeRules.h"
#include "TextHelpers.h"

namespace {

using Picture = TResForm::Picture;

RoomUserDrawStep PictureStep(int x, int y, int size, Picture picture)
{
    RoomUserDrawStep step;
    step.StepKind = RoomUserDrawStep::Kind::Picture;
    step.X = x;
    step.Y = y;
    step.Width = size;
    step.Height = size;
    step.Picture = picture;
    return step;
}

} // namespace

QList<RoomUserDrawStep> RoomUserRowPainter::Draw(const RoomUser &user, const QString &fontName)
{
    QList<RoomUserDrawStep> steps;
    const bool videoBarred = user.VideoFlag == u"1";
    const bool voiceBarred = user.VoiceFlag == u"1";
    // The dot shows for the text, video or voice flag; the all flag on its own does not draw it.
    if (user.TextFlag == u"1" || videoBarred || voiceBarred)
        steps << PictureStep(0, 2, 8, Picture::TextOff);

    int x = 9;
    if (videoBarred) {
        steps << PictureStep(x, 2, 9, Picture::VideoOFF);
        x += 9;
    } else if (user.Webcam) {
        steps << PictureStep(x, 2, 9, Picture::VideoON);
        x += 9;
    }

    if (voiceBarred) {
        steps << PictureStep(x, 2, 14, Picture::VoiceOFF);
        x += 16;
    } else if (user.Mic) {
        // The holder's picture switches while the speaking mark is set.
        steps << PictureStep(x, 2, 14, user.Speaking ? Picture::MicImg : Picture::VoiceON);
        x += 16;
    } else if (user.Hand) {
        steps << PictureStep(x, 0, 10, Picture::HandImg);
        x += 10;
    }

    const int flag = FlagNumberOf(user.FlagIndex);
    if (flag >= 0) {
        RoomUserDrawStep step;
        step.StepKind = RoomUserDrawStep::Kind::Flag;
        step.X = x + 1;
        step.Y = 2;
        step.Width = 20;
        step.Height = 14;
        step.FlagNumber = flag;
        steps << step;
        x += 22;
    }

    // The name stands at its fixed place unless the pictures reach further, so that no
    // mark hides under it.
    RoomUserDrawStep name;
    // Example: webcam, microphone and a flag give x 9+9+16 = 34, the flag at 35 and x 56, so the
    // name goes at 58. Without the flag x is 34, and the name stays at 40.
    name.X = std::max(NameX, x + 2);
    name.Y = 0;
    name.Text = NameText(user);
    name.Colour = NameColour(user);
    name.FontName = fontName;
    steps << name;
    return steps;
}

QString RoomUserRowPainter::NameText(const RoomUser &user)
{
    const bool staff = user.Level == u"2" || user.Level == u"3" || user.Level == u"4";
    return (staff || user.IsRoomAdmin()) ? QStringLiteral("@") + user.Name : user.Name;
}

QColor RoomUserRowPainter::NameColour(const RoomUser &user)
{
    if (user.Level == u"3")
        return QColor(Qt::red);
    return ContactTreeRules::ColourOfValue(user.Colour);
}

int RoomUserRowPainter::FlagNumberOf(const QString &flagIndex)
{
    if (flagIndex == u"murmel" || flagIndex.trimmed().isEmpty())
        return -1;
    // A first character that is not a digit, a leading space included, draws flag 0.
    if (!flagIndex.at(0).isDigit())
        return 0;
    return DigitsToInt(flagIndex);
}
