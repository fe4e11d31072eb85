#pragma once

#include <QMenu>

// An "Encoding" sub-menu of the conversation window: the entries that stand for a
// character-set number (ticked when they are the one in use) and, in the send box's
// menu, the language names that do nothing.
class EncodingMenu : public QMenu
{
    Q_OBJECT

public:
    // `withIdleEntries`: the send box's menu, which also lists the idle language names.
    explicit EncodingMenu(bool withIdleEntries, QWidget *parent = nullptr);

    // Ticks the entry of that number and unticks the others.
    void Tick(int charset);
    // The entry that stands for a number, by its caption; null for an idle name.
    QAction *Entry(const QString &caption) const;

Q_SIGNALS:
    void CharsetChosen(int charset);
};
