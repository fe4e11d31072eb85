/*
 * Runs FTP transfers through libcurl on the CurlRunner's worker. Connect, Upload and Download
 * check the account (and the name) on the user-interface thread and report a refusal through a
 * queued signal; otherwise they hand the runner a job that builds its own CurlEasy from a copy of
 * the account, plus a callback that turns the CurlResult into the matching signal. Remote names
 * always pass through SafeFileName first, and a download's local path is built from that reduced
 * name. Downloads resume a partial local file and start over when the server rejects the resume.
 */
#include "FtpClient.h"

#include "CurlEasy.h"
#include "CurlRunner.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>

namespace {

const QString kNotConfigured = QStringLiteral("not configured");

// Both the plain and the TLS scheme are passed; which one the URL gets, and how the name goes into
// it, is decided by CurlEasy::Url.
QByteArray FtpUrl(const ServiceAccount &account, const QString &name)
{
    return CurlEasy::Url(account, QStringLiteral("ftp"), QStringLiteral("ftps"), name);
}

// libcurl's read callback for uploads: returns the bytes read, 0 at end of file to finish the
// upload, or CURL_READFUNC_ABORT on a read error to stop the transfer.
size_t ReadFromFile(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *file = static_cast<QFile *>(userdata);
    const qint64 n = file->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// Writes what arrives to the local file, which is opened only when the first bytes come,
// so that a missing remote file leaves no empty local one behind.
struct DownloadTarget
{
    QFile file;
    bool append = false;
    bool failed = false;
};

// Returning 0, fewer bytes than libcurl offered, makes libcurl stop the transfer with a write
// error; failed records that the fault was local.
size_t WriteToFile(char *data, size_t size, size_t count, void *userdata)
{
    auto *target = static_cast<DownloadTarget *>(userdata);
    const size_t bytes = size * count;
    if (!target->file.isOpen()) {
        // A resumed download appends after the bytes already on disk; a fresh one truncates the
        // file.
        const QIODevice::OpenMode mode =
            QIODevice::WriteOnly | (target->append ? QIODevice::Append : QIODevice::Truncate);
        if (!target->file.open(mode)) {
            target->failed = true;
            return 0;
        }
    }
    if (target->file.write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
        target->failed = true;
        return 0;
    }
    return bytes;
}

// code receives libcurl's result code, so the caller can tell a rejected resume from other
// failures.
CurlResult DownloadOnce(const ServiceAccount &account, const QString &remoteName, const QString &localPath,
                        bool resume, const std::atomic_bool &cancelled, int *code)
{
    DownloadTarget target;
    target.file.setFileName(localPath);
    // A missing local file has size 0, so the first download starts from byte 0 and truncates.
    const qint64 have = resume ? QFile(localPath).size() : 0;
    target.append = have > 0;

    CurlEasy easy(account, cancelled);
    const QByteArray url = FtpUrl(account, remoteName);
    curl_easy_setopt(easy.Handle(), CURLOPT_URL, url.constData());
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEDATA, &target);
    if (have > 0)
        curl_easy_setopt(easy.Handle(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
    const QString error = easy.Perform();
    *code = easy.LastCode();
    // Closed before the result is returned, so the file is complete on disk when the signal
    // arrives.
    target.file.close();
    // A local write fault is reported as such instead of libcurl's generic write error.
    if (target.failed)
        return {false, QStringLiteral("cannot write ") + localPath};
    return {error.isEmpty(), error};
}

} // namespace

FtpClient::FtpClient(const ServiceAccount &account, QObject *parent)
    : QObject(parent), m_account(account), m_runner(new CurlRunner(this))
{
}

FtpClient::~FtpClient() = default;

// Example: "..\photos\me.jpg" becomes "../photos/me.jpg" and then "me.jpg"; "photos/" leaves
// nothing and is refused.
QString FtpClient::SafeFileName(const QString &name)
{
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    if (base.isEmpty() || base == u"." || base == u"..")
        return {};
    for (const QChar c : base) {
        // Any control character, tab and newline included, rejects the whole name.
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return base;
}

void FtpClient::Connect()
{
    // The refusal is queued, so the signal arrives after Connect returns, just as it does on the
    // worker path.
    if (!IsConfigured()) {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT ConnectFinished(false, kNotConfigured); }, Qt::QueuedConnection);
        return;
    }
    // The job works on its own copy of the account and touches nothing of this object on the
    // worker thread.
    const ServiceAccount account = m_account;
    m_runner->Run(
        [account](const std::atomic_bool &cancelled) {
            // Logging in and asking for the folder without listing it: the cheapest
            // exchange that proves host, account and TLS choice.
            CurlEasy easy(account, cancelled);
            const QByteArray url = FtpUrl(account, QString());
            curl_easy_setopt(easy.Handle(), CURLOPT_URL, url.constData());
            curl_easy_setopt(easy.Handle(), CURLOPT_NOBODY, 1L);
            const QString error = easy.Perform();
            return CurlResult{error.isEmpty(), error};
        },
        [this](const CurlResult &result) {
            // Set only here and in Disconnect, so it follows the last Connect result.
            m_connected = result.ok;
            Q_EMIT ConnectFinished(result.ok, result.error);
        });
}

// The account is checked before the name, so an unconfigured client reports that whatever the
// name.
QString FtpClient::Refusal(const QString &safeName) const
{
    if (!IsConfigured())
        return kNotConfigured;
    if (safeName.isEmpty())
        return QStringLiteral("unusable file name");
    return QString();
}

void FtpClient::Upload(const QString &localPath, const QString &remoteName)
{
    const QString name = SafeFileName(remoteName);
    if (const QString refusal = Refusal(name); !refusal.isEmpty()) {
        // The signal carries remoteName as the caller gave it, not the reduced name, so the caller
        // can match it to its request.
        QMetaObject::invokeMethod(
            this, [this, remoteName, refusal] { Q_EMIT UploadFinished(remoteName, false, refusal); },
            Qt::QueuedConnection);
        return;
    }
    const ServiceAccount account = m_account;
    m_runner->Run(
        [account, localPath, name](const std::atomic_bool &cancelled) {
            QFile file(localPath);
            // A missing local file fails here without contacting the server.
            if (!file.open(QIODevice::ReadOnly))
                return CurlResult{false, QStringLiteral("cannot read ") + localPath};
            CurlEasy easy(account, cancelled);
            const QByteArray url = FtpUrl(account, name);
            curl_easy_setopt(easy.Handle(), CURLOPT_URL, url.constData());
            curl_easy_setopt(easy.Handle(), CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy.Handle(), CURLOPT_READFUNCTION, &ReadFromFile);
            curl_easy_setopt(easy.Handle(), CURLOPT_READDATA, &file);
            // Tells libcurl how many bytes the upload will carry.
            curl_easy_setopt(easy.Handle(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
            const QString error = easy.Perform();
            return CurlResult{error.isEmpty(), error};
        },
        [this, remoteName](const CurlResult &result) {
            Q_EMIT UploadFinished(remoteName, result.ok, result.error);
        });
}

void FtpClient::Download(const QString &remoteName, const QString &localFolder)
{
    const QString name = SafeFileName(remoteName);
    // Built from the reduced name only, so the file lands directly in localFolder; empty when the
    // name is refused.
    const QString localPath = name.isEmpty() ? QString() : QDir(localFolder).filePath(name);
    if (const QString refusal = Refusal(name); !refusal.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, remoteName, refusal] { Q_EMIT DownloadFinished(remoteName, QString(), false, refusal); },
            Qt::QueuedConnection);
        return;
    }
    const ServiceAccount account = m_account;
    m_runner->Run(
        [account, name, localPath](const std::atomic_bool &cancelled) {
            int code = 0;
            // The first attempt resumes from whatever the local file already holds.
            CurlResult result = DownloadOnce(account, name, localPath, true, cancelled, &code);
            // A local file longer than the remote one is not a piece of it: fetch anew.
            if (!result.ok && code == CURLE_BAD_DOWNLOAD_RESUME)
                result = DownloadOnce(account, name, localPath, false, cancelled, &code);
            return result;
        },
        [this, remoteName, localPath](const CurlResult &result) {
            // localPath is reported on failure too; on the refusal path the signal carries an
            // empty path instead.
            Q_EMIT DownloadFinished(remoteName, localPath, result.ok, result.error);
        });
}
