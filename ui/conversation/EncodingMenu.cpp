/*
 * Builds the conversation window's Encoding sub-menu from two fixed tables. Each active entry
 * becomes a checkable action that carries its character-set number as data and emits CharsetChosen
 * with that number when triggered. Idle names become plain actions that are not checkable. Tick
 * and Entry tell the two kinds apart only by checkability, so an idle name is never ticked or
 * returned.
 */
#include "EncodingMenu.h"

namespace {

struct ActiveEntry
{
    const char16_t *caption;
    int charset;
};

constexpr ActiveEntry ActiveEntries[] = {
    {u"Arabic", 178},     {u"Baltic", 186}, {u"Chinese", 136}, {u"Default", 1}, {u"Easteurope", 238},
    {u"Greek", 161},      {u"Hebrew", 177}, {u"Russian", 204}, {u"Thai", 222},  {u"Turkish", 162},
    {u"Vietnamese", 163}, {u"ANSI", 0},     {u"OEM", 255},
};

// "Russian" is also an active caption; Entry still finds the active one, because this copy is not
// checkable.
constexpr const char16_t *IdleEntries[] = {
    u"Croatian",   u"Czech",    u"Danish",  u"Dutch",    u"English", u"Finnish",   u"French",
    u"German",     u"Hindi",    u"Italian", u"Japanese", u"Korean",  u"Norwegian", u"Polish",
    u"Portuguese", u"Romanian", u"Russian", u"Spanish",  u"Swedish",
};

} // namespace

EncodingMenu::EncodingMenu(bool withIdleEntries, QWidget *parent) : QMenu(QStringLiteral("Encoding"), parent)
{
    for (const ActiveEntry &entry : ActiveEntries) {
        QAction *action = addAction(QString::fromUtf16(entry.caption));
        action->setCheckable(true);
        action->setData(entry.charset);
        const int charset = entry.charset;
        // The number is copied into the lambda, so each action emits its own entry's value.
        connect(action, &QAction::triggered, this, [this, charset] { Q_EMIT CharsetChosen(charset); });
    }
    if (withIdleEntries) {
        for (const char16_t *caption : IdleEntries)
            addAction(QString::fromUtf16(caption));
    }
}

void EncodingMenu::Tick(int charset)
{
    for (QAction *action : actions()) {
        // Only checkable actions are touched, so the idle names keep their state. A number with no
        // entry leaves every entry unticked.
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == charset);
    }
}

QAction *EncodingMenu::Entry(const QString &caption) const
{
    for (QAction *action : actions()) {
        if (action->isCheckable() && action->text() == caption)
            return action;
    }
    return nullptr;
}
