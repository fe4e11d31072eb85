#pragma once

#include "TranscriptView.h"

#include <QHash>
#include <QImage>

// The room's chat pane `ChMemo`: a TranscriptView (lines appended in place, at most
// 1000, the picture queue and its timers) with the room's picture rules:
// - "file:///" sources naming a gif, bmp or jpg: the file of that name in Data/Temp,
//   where received pictures are saved, when it is there and not empty; never queued;
// - "http://" sources naming a gif, bmp, png, dib, pcx or jpg: the copy in
//   WebPages/Images, else fetched through the queue;
// - any other source: the site's /images/none.gif, through the queue.
class RoomChatPane : public TranscriptView
{
    Q_OBJECT

public:
    RoomChatPane(TDM &dm, TResForm &res, QWidget *parent = nullptr);

    // Smiley codes become pictures and "<br> " ends the line; then as AddLine.
    void AddChatLine(const QString &html);

    // Where a "file:///" source's picture is looked for: Data/Temp/<its file name>, with
    // every character other than letters, digits, ".", "-" and "_" made "_"; empty when
    // nothing safe is left.
    QString TempPicturePath(const QString &source) const;

protected:
    QImage PictureFor(const QString &source) override;

private:
    TDM &m_dm;
    TResForm &m_res;
    QHash<int, QImage> m_smileys;
};
