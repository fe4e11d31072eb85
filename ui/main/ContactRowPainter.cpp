/*
 * Builds the drawing plan of a contact tree row, without a widget, by choosing the group, online
 * or offline layout from the row's kind word. The online layout reads the status and icon from
 * AUserTable and writes the status back into the row. The group titles count the rows of the two
 * user tables. The painter also holds the auto-expand flag: it asks for the whole tree to be
 * expanded while the flag is set, and it clears the flag for good once any expanded row is drawn.
 */
#include "ContactRowPainter.h"

#include "ContactTreeRules.h"
#include "TDM.h"

namespace {

const QString GroupFont = QStringLiteral("Tahoma");

} // namespace

ContactRowPainter::ContactRowPainter(const TDM &dm)
    : m_dm(dm)
{
}

ContactRowPainter::Plan ContactRowPainter::Draw(TIMData &row, bool expanded)
{
    Plan plan;
    if (row.IsGroup())
        DrawGroup(row, expanded, plan);
    else if (row.IsOnlineContact())
        DrawOnlineContact(row, plan);
    else if (row.IsOfflineContact())
        DrawOfflineContact(row, plan);

    // Any expanded row clears the flag, and only SetAutoExpandPending sets it again.
    if (expanded)
        m_autoExpandPending = false;
    // The flag is cleared first, so an expanded online group is not asked to expand again; only
    // the online group row ever requests it.
    if (row.Kind == u"AIM" && m_autoExpandPending)
        plan.ExpandAll = true;
    return plan;
}

TResForm::Picture ContactRowPainter::StatusPictureOf(const QString &status)
{
    // Any word not matched here, including an empty one, gets the online picture.
    if (status == u"AWAY")
        return TResForm::Picture::StatusAway;
    if (status == u"DND")
        return TResForm::Picture::StatusDoNotDisturb;
    if (status == u"INV")
        return TResForm::Picture::StatusInvisible;
    return TResForm::Picture::StatusOnline;
}

void ContactRowPainter::DrawGroup(const TIMData &row, bool expanded, Plan &plan) const
{
    // The arrow picture follows the expanded state passed in by the delegate.
    plan.Steps << ContactDrawStep::PictureAt(5, 0, expanded ? TResForm::Picture::GroupUp
                                                             : TResForm::Picture::GroupDown);
    // The caption is the group's hint; the row shows a fixed title with the count.
    QString title;
    if (row.Kind == u"AIM")
        title = QStringLiteral("Online Buddies (%1 )").arg(m_dm.AUserTable.RecordCount());
    else
        title = QStringLiteral("Offline Buddies (%1)").arg(m_dm.PUserTable.RecordCount());
    plan.Steps << ContactDrawStep::TextAt(20, 1, title, QColor(Qt::black), GroupFont);
}

void ContactRowPainter::DrawOnlineContact(TIMData &row, Plan &plan) const
{
    const LocalTable &online = m_dm.AUserTable;
    // The lookup runs without the case-insensitive and partial-key options that FindContactRow
    // passes.
    const int tableRow = online.IndexOf(u"Name", row.DisplayText);
    // A contact missing from the table gets no status picture and keeps its old status, but its
    // text is still drawn.
    if (tableRow >= 0) {
        row.Status = online.TextAt(tableRow, u"Status");
        const QString icon = online.TextAt(tableRow, u"iconindex");
        // The picture sits 2 pixels lower unless the icon index is that word or is blank.
        const int y = (icon == u"murmel" || icon.trimmed().isEmpty()) ? 0 : 2;
        plan.Steps << ContactDrawStep::PictureAt(21, y, StatusPictureOf(row.Status));
    }

    const QColor colour = ContactTreeRules::ColourOfValue(row.Colour);
    const QString &font = m_dm.FontName;
    // A row without a bracket is drawn whole at x 44 and has no message part.
    if (!row.DisplayText.contains(u'[')) {
        plan.Steps << ContactDrawStep::TextAt(44, 0, row.DisplayText, colour, font);
        return;
    }
    const QString name = ContactTreeRules::NamePart(row.DisplayText);
    plan.Steps << ContactDrawStep::TextAt(40, 0, name, colour, font);
    const QString message = ContactTreeRules::BracketPart(row.DisplayText);
    if (message.isEmpty())
        return;
    const bool inRoom = message.contains(u"[:I AM IN The ROOM");
    // The message's x is estimated at 8 pixels per name character plus 46, so the name "bob" puts
    // it at 70.
    plan.Steps << ContactDrawStep::TextAt(8 * int(name.size()) + 46, 0, message,
                                          inRoom ? QColor(Qt::blue) : QColor(Qt::black), font);
}

void ContactRowPainter::DrawOfflineContact(const TIMData &row, Plan &plan) const
{
    // The invisible picture appears only for names in the offline table; the grey text is drawn
    // either way.
    if (m_dm.PUserTable.IndexOf(u"Name", row.DisplayText) >= 0)
        plan.Steps << ContactDrawStep::PictureAt(16, 0, TResForm::Picture::StatusInvisible);
    plan.Steps << ContactDrawStep::TextAt(40, 0, row.DisplayText, QColor(128, 128, 128), m_dm.FontName);
}
