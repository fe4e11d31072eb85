/*
 * Turns chat lines into transcript HTML and resolves each picture source a line refers to.
 * AddChatLine swaps smiley codes for pictures, taking each smiley from TResForm once and reusing
 * it from m_smileys after that. PictureFor decides by the source's lowercased prefix whether to
 * read a saved temp file, use a cached web copy, or queue a download, and returns an empty image
 * whenever nothing can be shown yet.
 */
#include "RoomChatPane.h"

#include "HtmlHelpers.h"
#include "ProgramFolder.h"
#include "TDM.h"
#include "TResForm.h"
#include "TextHelpers.h"

#include <QFileInfo>

namespace {

bool ContainsAny(const QString &lower, std::initializer_list<QStringView> words)
{
    for (const QStringView word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

} // namespace

RoomChatPane::RoomChatPane(TDM &dm, TResForm &res, QWidget *parent)
    : TranscriptView(dm, res, parent), m_dm(dm), m_res(res)
{
}

void RoomChatPane::AddChatLine(const QString &html)
{
    // The callback caches by smiley number, so a line holding the same code five times asks
    // TResForm only once.
    const QString text = SmileysToHtml(html, m_dm.SiteAddress, m_dm.ProgramFolder(), [this](int n) {
        auto known = m_smileys.find(n);
        if (known == m_smileys.end())
            known = m_smileys.insert(n, m_res.SmileyPicture(n));
        return *known;
    });
    AddLine(text + QStringLiteral("<br> "));
}

QString RoomChatPane::TempPicturePath(const QString &source) const
{
    const QString name = SafePictureName(source);
    return name.isEmpty() ? QString() : m_dm.ProgramFolder() + Folder::Temp + u'/' + name;
}

QImage RoomChatPane::PictureFor(const QString &source)
{
    // Only the tests use the lowercased copy; the original spelling goes to TempPicturePath and
    // QueuePicture.
    const QString lower = source.toLower();
    if (lower.startsWith(u"file:///")) {
        if (!ContainsAny(lower, {u"gif", u"bmp", u"jpg"}))
            return QImage();
        const QString path = TempPicturePath(source);
        // A missing file also reports size 0, so it is refused here, just like an empty one.
        if (path.isEmpty() || QFileInfo(path).size() <= 0)
            return QImage();
        return CachedPicture(path);
    }
    if (lower.startsWith(u"http://")) {
        if (!ContainsAny(lower, {u"gif", u"bmp", u"png", u"dib", u"pcx", u"jpg"}))
            return QImage();
        const QImage cached = CachedPicture(CachedPicturePath(source));
        if (!cached.isNull())
            return cached;
        QueuePicture(source, source);
        return QImage();
    }
    QueuePicture(source, QStringLiteral("http://") + m_dm.SiteAddress + QStringLiteral("/images/none.gif"));
    return QImage();
}
