/*
 * Shows the current user's favorite rooms from the local favorites file, joins a chosen one or
 * removes it. Reload reads the file on each show started by the program and lists only the lines
 * whose owner is the own name. JoinClick splits the selected text into category and room for the
 * JoinRoom request. RemoveClick takes the entry out of the list and, when a matching line is
 * found, writes the file back without it.
 */
#include "TfrmFavorites.h"

#include "Dialogs.h"
#include "LocalFiles.h"
#include "ProgramFolder.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The text is read as "category (room)". For example, "Music ( Jazz )" gives Music and Jazz. Text
// with no '(' becomes a trimmed category with an empty room. A missing ')' takes everything after
// '(' as the room.
FavoriteRoomText SplitFavoriteRoomText(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {text.trimmed(), QString()};
    const qsizetype close = text.indexOf(u')', open + 1);
    const QString room = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    return {text.left(open).trimmed(), room.trimmed()};
}

// The search runs from the end, so only the last matching line goes even when duplicates exist. A
// line with an empty owner never matches.
bool RemoveLastFavoriteLine(QStringList &lines, const QString &owner, const QString &room)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const FavoriteLine line = ParseFavoriteLine(lines.at(i));
        if (!line.owner.isEmpty() && line.owner == owner && line.room == room) {
            lines.removeAt(i);
            return true;
        }
    }
    return false;
}

TfrmFavorites::TfrmFavorites(TDM &dm, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), m_dm(dm),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmFavorites"));
    // WA_DeleteOnClose frees the window on each close, including the close after a join.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("My Favorite Rooms"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    JoinBut = new QPushButton(QStringLiteral("Join Selected Room"), this);
    JoinBut->setObjectName(QStringLiteral("JoinBut"));
    RemoveBut = new QPushButton(QStringLiteral("Remove Selected Room"), this);
    RemoveBut->setObjectName(QStringLiteral("RemoveBut"));
    CloseBut = new QPushButton(QStringLiteral("&Close"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    connect(JoinBut, &QPushButton::clicked, this, &TfrmFavorites::JoinClick);
    connect(RemoveBut, &QPushButton::clicked, this, &TfrmFavorites::RemoveClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TfrmFavorites::JoinClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(JoinBut);
    buttons->addWidget(RemoveBut);
    buttons->addStretch();
    buttons->addWidget(CloseBut);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(420, 300);
}

void TfrmFavorites::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Reload();
}

void TfrmFavorites::Reload()
{
    ListBox1->clear();
    // A file that cannot be read counts as empty, so the list stays empty and no message is shown.
    const QStringList lines =
        ReadFavoriteLines(m_dm.ProgramFolder() + LocalFile::Favorite).value_or(QStringList());
    for (const QString &text : lines) {
        const FavoriteLine line = ParseFavoriteLine(text);
        // Lines with an empty owner, or with another user's name, are skipped. The room field is
        // shown as it is, and JoinClick later splits it.
        if (!line.owner.isEmpty() && line.owner == m_dm.OwnName)
            ListBox1->addItem(line.room);
    }
}

void TfrmFavorites::AddRoomLine(const QString &line)
{
    // The line is only shown; it is not written to the favorites file.
    ListBox1->addItem(line);
}

void TfrmFavorites::JoinClick()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // currentItem can exist without being selected, so both checks are needed before joining.
    if (!item || !item->isSelected())
        return;
    const FavoriteRoomText room = SplitFavoriteRoomText(item->text());
    // JoinRoom takes own name, category, room, an empty field, "0" and another empty field, in
    // that order.
    m_dm.SendRequest(u"JoinRoom",
                     {m_dm.OwnName, room.category, room.room, QString(), QStringLiteral("0"), QString()});
    close();
}

void TfrmFavorites::RemoveClick()
{
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected()) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("Please Select a room to remove from Favorites List"), this);
        return;
    }
    const QString room = item->text();
    // The entry leaves the list even when the file cannot be read or holds no matching line. In
    // that case the file is left untouched.
    delete ListBox1->takeItem(ListBox1->row(item));
    const QString path = m_dm.ProgramFolder() + LocalFile::Favorite;
    std::optional<QStringList> lines = ReadFavoriteLines(path);
    // The shown text is trimmed before matching, and the file is written only when a line was
    // actually removed.
    if (lines && RemoveLastFavoriteLine(*lines, m_dm.OwnName, room.trimmed()))
        WriteFavoriteLines(path, *lines);
}
