#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class TDM;
class TMsgForm;

// The open conversation windows: the data module's MsgFormTable (FormName = window
// token, Name = peer, Flash) and the windows it names. A row whose window has closed
// finds nothing. Locating a row makes it the table's current row, which some server
// messages address.
class ConversationRegistry
{
public:
    explicit ConversationRegistry(TDM &dm) : m_dm(dm) {}

    // A token no open window carries: "msg" and a number.
    QString NewToken();
    void AddWindow(TMsgForm *window);

    // The open window of that token, or null.
    TMsgForm *WindowNamed(const QString &token) const;
    // The window of the row whose Name is the peer (that row becomes current), or null.
    TMsgForm *WindowOfPeer(const QString &peer);
    bool HasRowOf(const QString &peer) const;
    // The window of the table's current row, or null.
    TMsgForm *CurrentWindow() const;

    void AppendRow(const QString &token, const QString &peer, bool flash);
    // Flash of the window's row ("1" while an arrival is unseen).
    void SetFlash(const QString &token, bool flash);
    QString Flash(const QString &token) const;
    // A closing window: its row, then any row of its peer.
    void RemoveRows(const QString &token, const QString &peer);

    QList<TMsgForm *> Windows() const;

private:
    TDM &m_dm;
    QList<QPointer<TMsgForm>> m_windows;
    quint64 m_lastNumber = 0;
};
