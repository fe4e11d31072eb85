/*
 * Keeps a room's user rows in one vector and reports every change to attached views, either
 * through the list-model begin and end calls or through dataChanged. Rows are found by exact name
 * with RowOf, and each named setter returns false without touching anything when the name is
 * absent. Setters that change the microphone or hand marks take the row out and insert it again.
 * The new place comes either from PlaceFor or is worked out on the spot, so removal and insertion
 * are always signalled as two separate steps.
 */
#include "RoomUserModel.h"

#include <algorithm>

RoomUserModel::RoomUserModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Counted after the row itself has been taken out. Example: rows [H holder, B hand, C], and D
// arrives with a raised hand. The place starts at 1 because H holds the microphone, passes B and
// stops at C, so D goes in at 2, giving [H, B, D, C].
int RoomUserModel::PlaceFor(const RoomUser &user) const
{
    if (user.Mic)
        return 0;
    int place = 0;
    if (!m_rows.empty() && m_rows.front().Mic)
        place = 1;
    if (!user.Hand)
        return int(m_rows.size());
    while (place < int(m_rows.size()) && m_rows[size_t(place)].Hand && !m_rows[size_t(place)].Mic)
        ++place;
    return place;
}

int RoomUserModel::Add(const RoomUser &user)
{
    const int place = PlaceFor(user);
    beginInsertRows({}, place, place);
    m_rows.insert(m_rows.begin() + place, user);
    endInsertRows();
    return place;
}

bool RoomUserModel::Remove(const QString &name)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

void RoomUserModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int RoomUserModel::RowOf(const QString &name) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Name == name)
            return int(i);
    return -1;
}

const RoomUser *RoomUserModel::At(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(row)];
}

QStringList RoomUserModel::Names() const
{
    QStringList names;
    for (const RoomUser &user : m_rows)
        names << user.Name;
    return names;
}

void RoomUserModel::Changed(int row)
{
    const QModelIndex at = index(row, 0);
    Q_EMIT dataChanged(at, at);
}

bool RoomUserModel::SetColour(const QString &name, int colour)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    m_rows[size_t(row)].Colour = colour;
    Changed(row);
    return true;
}

bool RoomUserModel::SetWebcam(const QString &name, bool on)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    m_rows[size_t(row)].Webcam = on;
    Changed(row);
    return true;
}

bool RoomUserModel::SetSpeaking(const QString &name, bool speaking)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    m_rows[size_t(row)].Speaking = speaking;
    Changed(row);
    return true;
}

void RoomUserModel::Reposition(int row)
{
    // The record is copied because the erase below destroys the element.
    const RoomUser user = m_rows[size_t(row)];
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    Add(user);
}

void RoomUserModel::MoveTo(int row, int place)
{
    const RoomUser user = m_rows[size_t(row)];
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // Clamped against the size after removal, so a place at or past the end appends.
    place = std::clamp(place, 0, int(m_rows.size()));
    beginInsertRows({}, place, place);
    m_rows.insert(m_rows.begin() + place, user);
    endInsertRows();
}

void RoomUserModel::Grant(const QString &name)
{
    // Every other row loses its speaking mark, and a former holder is placed again by PlaceFor as
    // a hand or an ordinary user. That move shifts rows, so the scan restarts, and the wrapped
    // index becomes 0 after ++i.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        RoomUser &user = m_rows[i];
        if (user.Speaking && user.Name != name) {
            user.Speaking = false;
            Changed(int(i));
        }
        if (user.Mic && user.Name != name) {
            user.Mic = false;
            Reposition(int(i));
            i = size_t(-1); // rows moved: look again from the top
        }
    }
    // Reached even when the grantee is absent; the other holders have been cleared by then.
    const int row = RowOf(name);
    if (row < 0)
        return;
    RoomUser &user = m_rows[size_t(row)];
    user.Hand = false;
    user.Mic = true;
    user.Speaking = false;
    if (row == 0)
        Changed(0);
    else
        MoveTo(row, 0);
}

bool RoomUserModel::Release(const QString &name)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    RoomUser &user = m_rows[size_t(row)];
    user.Mic = false;
    user.Hand = false;
    user.Speaking = false;
    int lastHand = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Hand)
            lastHand = int(i);
    // Counted without the row itself, which comes out before it goes back in.
    const int place = lastHand < 0 ? int(m_rows.size()) - 1 : (lastHand > row ? lastHand : lastHand + 1);
    // Example: rows [A holder, B hand, C hand, D], and A releases. lastHand is 2, so place is 2.
    // Once A comes out the rows are [B, C, D], and A goes in at 2: [B, C, A, D].
    MoveTo(row, place);
    return true;
}

bool RoomUserModel::SetHand(const QString &name, bool raised)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    RoomUser &user = m_rows[size_t(row)];
    // An unchanged mark returns true without signalling anything.
    if (user.Hand == raised)
        return true;
    user.Hand = raised;
    // A holder's hand is only redrawn. A raised hand is placed by PlaceFor. A lowered hand goes to
    // size minus one, which is the end once the row has been removed.
    if (user.Mic)
        Changed(row);
    else if (raised)
        Reposition(row);
    else
        MoveTo(row, int(m_rows.size()) - 1);
    return true;
}

void RoomUserModel::ClearHands()
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].Hand) {
            m_rows[i].Hand = false;
            Changed(int(i));
        }
    }
}

bool RoomUserModel::SetRestrictions(const QString &name, const QString &text, bool lowersHand)
{
    const int row = RowOf(name);
    if (row < 0)
        return false;
    RoomUser &user = m_rows[size_t(row)];
    user.Restrictions = text;
    QString *flags[] = {&user.TextFlag, &user.VideoFlag, &user.VoiceFlag, &user.AllFlag};
    // A text shorter than four characters leaves the missing flags empty rather than "0".
    for (int i = 0; i < 4; ++i)
        *flags[i] = i < text.size() ? QString(text.at(i)) : QString();
    if (!user.Hand || !lowersHand) {
        Changed(row);
        return true;
    }
    user.Hand = false;
    if (user.Mic) {
        Changed(row);
        return true;
    }
    int lastHand = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Hand && !m_rows[i].Mic)
            lastHand = int(i);
    // Counted without the row itself, which comes out before it goes back in.
    const int place = lastHand < 0 ? row : (lastHand > row ? lastHand : lastHand + 1);
    // Example: [H holder, B hand, C hand, D], and C's hand is lowered. lastHand is 1, below C's
    // row 2, so place is 2 and C stays where it was, now first among the others.
    MoveTo(row, place);
    return true;
}

bool RoomUserModel::MarkHolderSpeaking()
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].Mic) {
            m_rows[i].Speaking = true;
            Changed(int(i));
            return true;
        }
    }
    return false;
}

const RoomUser *RoomUserModel::FirstHand() const
{
    for (const RoomUser &user : m_rows)
        if (user.Hand && !user.Mic)
            return &user;
    return nullptr;
}

bool RoomUserModel::AnyHolder() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const RoomUser &user) { return user.Mic; });
}

int RoomUserModel::rowCount(const QModelIndex &parent) const
{
    // Child indexes have no rows; only the invalid root index counts them.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RoomUserModel::data(const QModelIndex &index, int role) const
{
    const RoomUser *user = At(index);
    if (!user)
        return {};
    // Only the name is offered as data; the delegate reads the rest of the record through At.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return user->Name;
    return {};
}
