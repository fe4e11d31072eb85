/*
 * Keeps a list of actions and widgets for each feature and sets each entry's enabled state from
 * whether that feature is available.
 */
#include "FeatureSwitches.h"

#include <QAction>
#include <QWidget>

void FeatureSwitches::Add(Feature feature, QAction *action)
{
    m_entries.append({feature, action, nullptr});
    // Applied at once, so a new entry starts disabled unless its feature was already switched on.
    Apply(m_entries.last());
}

void FeatureSwitches::Add(Feature feature, QWidget *widget)
{
    m_entries.append({feature, nullptr, widget});
    Apply(m_entries.last());
}

void FeatureSwitches::SetAvailable(Feature feature, bool available)
{
    if (available)
        m_available.insert(feature);
    else
        m_available.remove(feature);
    // Every entry of the feature is updated; an entry whose object is gone holds null pointers,
    // and Apply skips them.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.feature == feature)
            Apply(entry);
    }
}

void FeatureSwitches::Apply(const Entry &entry) const
{
    const bool on = Available(entry.feature);
    if (entry.action)
        entry.action->setEnabled(on);
    if (entry.widget)
        entry.widget->setEnabled(on);
}
