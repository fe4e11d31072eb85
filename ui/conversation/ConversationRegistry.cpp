/*
 * Keeps weak pointers to the open conversation windows beside the data module's MsgFormTable rows;
 * a lookup goes from a peer's row to its FormName token, then to the window whose object name
 * matches. The pointers clear when a window is destroyed, so a stale row or token yields null.
 * Lookups through Locate move the table's current row, which CurrentWindow then reads.
 */
#include "ConversationRegistry.h"

#include "TDM.h"
#include "TMsgForm.h"

QString ConversationRegistry::NewToken()
{
    // Pre-increment makes the first token "msg1"; the counter only grows, so no token repeats
    // while this registry lives.
    return QStringLiteral("msg") + QString::number(++m_lastNumber);
}

void ConversationRegistry::AddWindow(TMsgForm *window)
{
    // Dropping pointers already cleared by closed windows keeps the list from growing with every
    // window opened.
    m_windows.removeAll(nullptr);
    m_windows.append(window);
}

TMsgForm *ConversationRegistry::WindowNamed(const QString &token) const
{
    if (token.isEmpty())
        return nullptr;
    for (const QPointer<TMsgForm> &window : m_windows) {
        if (window && window->objectName() == token)
            return window;
    }
    return nullptr;
}

TMsgForm *ConversationRegistry::WindowOfPeer(const QString &peer)
{
    LocalTable &table = m_dm.MsgFormTable;
    if (!table.Locate(u"Name", peer))
        return nullptr;
    return WindowNamed(table.Text(u"FormName"));
}

bool ConversationRegistry::HasRowOf(const QString &peer) const
{
    return m_dm.MsgFormTable.IndexOf(u"Name", peer) >= 0;
}

TMsgForm *ConversationRegistry::CurrentWindow() const
{
    return WindowNamed(m_dm.MsgFormTable.Text(u"FormName"));
}

void ConversationRegistry::AppendRow(const QString &token, const QString &peer, bool flash)
{
    LocalTable &table = m_dm.MsgFormTable;
    table.Append();
    table.SetText(u"FormName", token);
    table.SetText(u"Name", peer);
    table.SetText(u"Flash", flash ? QStringLiteral("1") : QStringLiteral("0"));
}

void ConversationRegistry::SetFlash(const QString &token, bool flash)
{
    LocalTable &table = m_dm.MsgFormTable;
    if (table.Locate(u"FormName", token))
        table.SetText(u"Flash", flash ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ConversationRegistry::Flash(const QString &token) const
{
    const LocalTable &table = m_dm.MsgFormTable;
    const int row = table.IndexOf(u"FormName", token);
    return row >= 0 ? table.TextAt(row, u"Flash") : QString();
}

void ConversationRegistry::RemoveRows(const QString &token, const QString &peer)
{
    LocalTable &table = m_dm.MsgFormTable;
    if (table.Locate(u"FormName", token))
        table.Delete();
    // A loop, since several rows may name the same peer; an empty peer skips it.
    while (!peer.isEmpty() && table.Locate(u"Name", peer))
        table.Delete();
}

QList<TMsgForm *> ConversationRegistry::Windows() const
{
    QList<TMsgForm *> open;
    for (const QPointer<TMsgForm> &window : m_windows) {
        if (window)
            open << window;
    }
    return open;
}
