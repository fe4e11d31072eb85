#pragma once

#include "ContactDrawStep.h"
#include "TIMData.h"

#include <QList>

class TDM;

// Decides what each row of the contact tree draws, from the row and the local user
// tables, without a widget. It also keeps the tree's auto-expand: the tree opens by
// itself once, the first time its online group is drawn, and stays as the user leaves it
// once any expanded row has been drawn.
class ContactRowPainter
{
public:
    struct Plan
    {
        QList<ContactDrawStep> Steps;
        bool ExpandAll = false; // the whole tree should be expanded after this row
    };

    explicit ContactRowPainter(const TDM &dm);

    // What the row draws, in order. Drawing an online contact refreshes its status from
    // the online table, which is why the row is not const.
    Plan Draw(TIMData &row, bool expanded);

    bool AutoExpandPending() const { return m_autoExpandPending; }
    void SetAutoExpandPending(bool pending) { m_autoExpandPending = pending; }

    // The presence picture of a presence word: online for any word it does not know.
    static TResForm::Picture StatusPictureOf(const QString &status);

private:
    void DrawGroup(const TIMData &row, bool expanded, Plan &plan) const;
    void DrawOnlineContact(TIMData &row, Plan &plan) const;
    void DrawOfflineContact(const TIMData &row, Plan &plan) const;

    const TDM &m_dm;
    bool m_autoExpandPending = true;
};
