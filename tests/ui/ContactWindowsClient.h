#pragma once

#include "ContactModel.h"
#include "ContactTree.h"
#include "ContactTreeView.h"
#include "ContactWindows.h"
#include "MainFormClient.h"

#include <QAction>
#include <QMenu>

#include <memory>

// The whole client logged in against the real server, with the contact windows' controller
// built as the program builds it. Web pages come from `site` (host:port of a test HTTP
// server).
struct ContactWindowsClient
{
    Client client;
    std::unique_ptr<ContactWindows> windows;

    ContactWindowsClient(quint16 port, const QString &site, const std::function<void(Client &)> &seed = {})
        : client(port, [&](Client &c) {
              c.dm->SiteAddress = site;
              if (seed)
                  seed(c);
          })
    {
        windows = std::make_unique<ContactWindows>(*client.dm, *client.res, client.dialogs, client.shell,
                                                   *client.window);
    }
    ~ContactWindowsClient() { windows.reset(); }

    TDM &dm() { return *client.dm; }
    ScriptedDialogs &dialogs() { return client.dialogs; }

    // Logs in and waits until the contact list has arrived (the expected contacts are in
    // their groups).
    bool LogIn(const QString &name, const QString &password, const QStringList &online = {},
               const QStringList &offline = {})
    {
        if (!client.WaitLinkUp())
            return false;
        client.Login(name, password);
        if (!client.WaitLoggedIn())
            return false;
        client.window->OthersOnlineTimer();
        return WaitTree(online, offline);
    }

    bool WaitTree(const QStringList &online, const QStringList &offline)
    {
        return QTest::qWaitFor(
            [&] {
                const QStringList on = client.TreeTexts(QStringLiteral("AIM"));
                const QStringList off = client.TreeTexts(QStringLiteral("PIM"));
                for (const QString &name : online)
                    if (!on.contains(name))
                        return false;
                for (const QString &name : offline)
                    if (!off.contains(name))
                        return false;
                return true;
            },
            10000);
    }

    // Clicks the contact row with that display text, as the user selects a contact.
    bool Select(const QString &text)
    {
        ContactModel *model = client.window->VTS->Model();
        ContactTreeView *view = client.window->VTS->VTS();
        view->expandAll();
        for (const QModelIndex &index : model->RowsInTreeOrder()) {
            const TIMData *row = model->Row(index);
            if (row && !row->IsGroup() && row->DisplayText == text) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return true;
            }
        }
        return false;
    }

    // Runs the entry of the online (or offline) contact menu with that caption.
    bool Choose(const QString &caption, bool online)
    {
        QMenu *menu = online ? client.window->VTS->OnPopup() : client.window->VTS->OffPopup();
        for (QAction *action : menu->actions()) {
            if (action->text() == caption) {
                action->trigger();
                return true;
            }
        }
        return false;
    }

    // Waits until a box with that text has been shown.
    bool WaitShown(const QString &text, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return client.dialogs.Texts().contains(text); }, timeoutMs);
    }
};
