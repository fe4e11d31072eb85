#pragma once

#include "ServiceAccount.h"

#include <QObject>
#include <QString>

class CurlRunner;

// The data module's FTP client for profile photos: files are uploaded and downloaded by
// name in the account's folder. Every call returns at once; the work runs on a worker
// thread and its result arrives as a signal on the user-interface thread. Without an
// account in Data/services.ini every call reports "not configured" and does nothing.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    explicit FtpClient(const ServiceAccount &account, QObject *parent = nullptr);
    ~FtpClient() override;

    bool IsConfigured() const { return m_account.Configured(); }
    // True after a successful Connect() until Disconnect() or a failed one: the "FTP
    // connection is open" that the photo features ask for.
    bool IsConnected() const { return m_connected; }

    // Logs in once to see that the account works; ConnectFinished tells the result.
    void Connect();
    void Disconnect() { m_connected = false; }

    // Stores the local file under remoteName (overwriting); UploadFinished tells.
    void Upload(const QString &localPath, const QString &remoteName);
    // Fetches remoteName into localFolder under the same name. A local file of that name
    // is taken as an interrupted download and completed. DownloadFinished tells.
    void Download(const QString &remoteName, const QString &localFolder);

    // A name from the network reduced to a plain file name: the part after the last "/"
    // or "\"; empty when nothing usable remains ("", ".", "..", control characters).
    static QString SafeFileName(const QString &name);

Q_SIGNALS:
    void ConnectFinished(bool ok, const QString &error);
    void UploadFinished(const QString &remoteName, bool ok, const QString &error);
    void DownloadFinished(const QString &remoteName, const QString &localPath, bool ok, const QString &error);

private:
    // Why a transfer of that (already reduced) name cannot start; empty when it can.
    QString Refusal(const QString &safeName) const;

    ServiceAccount m_account;
    bool m_connected = false;
    CurlRunner *m_runner;
};
