#pragma once

#include "ContactModel.h"
#include "ContactTree.h"
#include "FileHelpers.h"
#include "PasswordStore.h"
#include "ProgramFolder.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "SessionServices.h"
#include "TDM.h"
#include "TIMData.h"
#include "TMainForm.h"
#include "TResForm.h"
#include "TfrmloginWait.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The whole client side (data module, resource window, main window) in a fresh program
// folder, connected to a real server.
struct Client
{
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TResForm> res;
    std::unique_ptr<PasswordStore> passwords;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<TMainForm> window;

    // `seed` runs once the data module and the password store exist, before the window.
    // `prepare` writes into the program folder before the data module reads it.
    explicit Client(quint16 port, const std::function<void(Client &)> &seed = {},
                    const std::function<void(const QString &folder)> &prepare = {})
    {
        folder = dir.path() + QStringLiteral("/profile/");
        PrepareProgramFolder(folder);
        QDir().mkpath(folder + QStringLiteral("Data"));
        // No automatic login: the tests press the button themselves.
        WriteTextLines(folder + QStringLiteral("Data/favorite.dat"), {QStringLiteral("0")});
        if (prepare)
            prepare(folder);
        dm = std::make_unique<TDM>(folder, ServerAddress{QStringLiteral("127.0.0.1"), port});
        res = std::make_unique<TResForm>(*dm);
        passwords = std::make_unique<PasswordStore>(folder, PasswordStore::Backend::File);
        if (seed)
            seed(*this);
        window = std::make_unique<TMainForm>(*dm, *res, dialogs, shell, *passwords);
        SessionServices services;
        services.resources = res.get();
        services.window = window.get();
        services.dialogs = &dialogs;
        services.shell = &shell;
        services.passwords = passwords.get();
        services.terminate = [] {};
        services.showDownloadWindow = [w = window.get()] { w->ShowDownloadWindow(); };
        dm->StartSession(services);
        window->show();
    }

    bool WaitLinkUp()
    {
        return QTest::qWaitFor([this] { return window->btnLogin->isEnabled(); }, 10000);
    }

    // Types the name and password and presses the login button; the login leaves at once.
    void Login(const QString &name, const QString &password)
    {
        window->cbName->setEditText(name);
        window->edPassword->setText(password);
        QTest::mouseClick(window->btnLogin, Qt::LeftButton);
    }

    bool WaitLoggedIn()
    {
        return QTest::qWaitFor([this] { return window->pnlChat->isVisible() && dm->LoggedIn; }, 10000);
    }

    QStringList TreeTexts(const QString &groupKind) const
    {
        QStringList texts;
        ContactModel *model = window->VTS->Model();
        const QModelIndex group = model->GroupIndex(groupKind);
        for (int row = 0; row < model->rowCount(group); ++row)
            texts << model->Row(model->index(row, 0, group))->DisplayText;
        return texts;
    }
};
