/*
 * Loads the server settings from an INI file through QSettings. On the first run, the file is
 * missing and is written with every default. Otherwise each key is read over the default, and a
 * missing or unusable value leaves the default as it was. After reading, the password hashing
 * limits are mapped from 0 to libsodium's interactive limits and raised to libsodium's minimums.
 */
#include "ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <sodium.h>

#include <type_traits>

namespace {

// One place that names every key, its section and its default, for reading and for
// writing the file the first time.
template <typename Visit> void ForEachKey(ServerSettings &s, Visit visit)
{
    // This list alone names each key, so a new setting needs one line here; reading and the first
    // write both follow it.
    visit(u"handshake/client_text", s.ClientHandshake);
    visit(u"handshake/server_text", s.ServerHandshake);
    visit(u"handshake/timeout_seconds", s.HandshakeTimeoutSeconds);
    visit(u"tls/enabled", s.TlsEnabled);
    visit(u"tls/certificate", s.TlsCertificate);
    visit(u"tls/key", s.TlsKey);
    visit(u"client/version", s.ClientVersion);
    visit(u"client/restrictions", s.Restrictions);
    visit(u"client/blocked_caption", s.BlockedCaption);
    visit(u"session/keepalive_seconds", s.KeepAliveSeconds);
    visit(u"session/login_deadline_seconds", s.LoginDeadlineSeconds);
    visit(u"server/io_threads", s.IoThreads);
    visit(u"limits/max_connections", s.MaxConnections);
    visit(u"limits/max_connections_per_address", s.MaxConnectionsPerAddress);
    visit(u"limits/max_frame_bytes", s.MaxFrameBytes);
    visit(u"limits/max_output_bytes", s.MaxOutputBytes);
    visit(u"limits/requests_per_second", s.RequestsPerSecond);
    visit(u"limits/request_burst", s.RequestBurst);
    visit(u"limits/max_held_requests", s.MaxHeldRequests);
    visit(u"private/max_message_chars", s.MaxPrivateMessageChars);
    visit(u"private/messages_per_second", s.PrivateMessagesPerSecond);
    visit(u"private/message_burst", s.PrivateMessageBurst);
    visit(u"private/max_held_per_member", s.MaxHeldPrivateMessages);
    visit(u"private/max_held_per_sender", s.MaxHeldPerSender);
    visit(u"rooms/max_message_chars", s.MaxRoomMessageChars);
    visit(u"rooms/max_picture_bytes", s.MaxRoomPictureBytes);
    visit(u"rooms/messages_per_second", s.RoomMessagesPerSecond);
    visit(u"rooms/message_burst", s.RoomMessageBurst);
    visit(u"rooms/reload_seconds", s.RoomReloadSeconds);
    visit(u"rooms/fanout_hold_ms", s.FanOutHoldMs);
    visit(u"rooms/talk_seconds", s.TalkSeconds);
    visit(u"moderation/bounce_seconds", s.BounceSeconds);
    visit(u"moderation/ban_seconds", s.BanSeconds);
    visit(u"voice/max_blob_bytes", s.MaxVoiceBlobBytes);
    visit(u"voice/max_output_bytes", s.MaxVoiceOutputBytes);
    visit(u"voice/bind_seconds", s.VoiceBindSeconds);
    visit(u"video/max_blob_bytes", s.MaxVideoBlobBytes);
    visit(u"video/max_output_bytes", s.MaxVideoOutputBytes);
    visit(u"video/bind_seconds", s.VideoBindSeconds);
    visit(u"video/watch_seconds", s.VideoWatchSeconds);
    visit(u"video/watch_requests_per_second", s.WatchRequestsPerSecond);
    visit(u"logins/slow_after_failures", s.SlowAfterFailures);
    visit(u"logins/slow_delay_ms", s.SlowDelayMs);
    visit(u"logins/refuse_after_failures", s.RefuseAfterFailures);
    visit(u"logins/address_refuse_after_failures", s.AddressRefuseAfterFailures);
    visit(u"logins/refuse_seconds", s.RefuseSeconds);
    visit(u"database/url", s.DatabaseUrl);
    visit(u"database/busy_timeout_ms", s.DatabaseBusyTimeoutMs);
    visit(u"database/max_pages", s.DatabaseMaxPages);
    visit(u"database/log_statements", s.LogStatements);
    visit(u"web/port", s.WebPort);
    visit(u"web/public_url", s.WebPublicUrl);
    visit(u"web/registration", s.WebRegistration);
    visit(u"web/registrations_per_hour", s.WebRegistrationsPerHour);
    visit(u"web/resets_per_hour", s.WebResetsPerHour);
    visit(u"web/reset_link_seconds", s.WebResetLinkSeconds);
    visit(u"web/profile_failures_per_hour", s.WebProfileFailuresPerHour);
    visit(u"web/trust_forwarded_for", s.WebTrustForwardedFor);
    visit(u"web/photo_folder", s.WebPhotoFolder);
    visit(u"web/support_text", s.WebSupportText);
    visit(u"web/invite_text", s.WebInviteText);
    visit(u"web/download_text", s.WebDownloadText);
    visit(u"web/create_room_text", s.WebCreateRoomText);
    visit(u"mail/host", s.MailHost);
    visit(u"mail/port", s.MailPort);
    visit(u"mail/user", s.MailUser);
    visit(u"mail/password", s.MailPassword);
    visit(u"mail/tls", s.MailTls);
    visit(u"mail/cafile", s.MailCaFile);
    visit(u"mail/from", s.MailFrom);
    visit(u"passwords/opslimit", s.HashOpsLimit);
    visit(u"passwords/memlimit", s.HashMemLimit);
    visit(u"passwords/threads", s.HashThreads);
}

// The current value is passed as the fallback, so a missing key keeps the default. For example, an
// unquoted "red,green" comes back from QSettings as a list and is stored as "red, green".
void Read(const QSettings &file, QStringView key, QString &value)
{
    // A text with commas written by hand, unquoted, reads as a list.
    const QVariant read = file.value(key.toString(), value);
    value = read.typeId() == QMetaType::QStringList ? read.toStringList().join(QStringLiteral(", ")) : read.toString();
}

void Read(const QSettings &file, QStringView key, bool &value)
{
    // The words are matched case-insensitively after trimming. For example, " Yes " gives true.
    // Any other text, or a missing key, keeps the default.
    const QString text = file.value(key.toString()).toString().trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"on" || text == u"1")
        value = true;
    else if (text == u"false" || text == u"no" || text == u"off" || text == u"0")
        value = false;
}

template <typename Number> void Read(const QSettings &file, QStringView key, Number &value)
{
    // Floating-point values must be above 0, and integers 0 or above. A text that does not parse,
    // or a negative integer such as "-5", keeps the default. An integer 0 is accepted, and Load
    // maps it for the hash limits.
    bool ok = false;
    const QString text = file.value(key.toString()).toString().trimmed();
    if constexpr (std::is_floating_point_v<Number>) {
        const double read = text.toDouble(&ok);
        if (ok && read > 0)
            value = Number(read);
    } else {
        const qlonglong read = text.toLongLong(&ok);
        if (ok && read >= 0)
            value = Number(read);
    }
}

} // namespace

QString ServerSettings::FileName(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("parlomexd.ini"));
}

ServerSettings ServerSettings::Load(const QString &dataDir, const QString &configFile)
{
    ServerSettings settings;
    // These defaults are set before the file is written or read, so a first run writes libsodium's
    // interactive limits into the file.
    settings.HashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    settings.HashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

    const QString fileName = configFile.isEmpty() ? FileName(dataDir) : configFile;
    // A config file named on the command line counts as present even if it is missing. It is then
    // never created, and every key keeps its default.
    const bool exists = !configFile.isEmpty() || QFile::exists(fileName);
    QSettings file(fileName, QSettings::IniFormat);
    // On the first run every default is written and returned without reading anything back.
    if (!exists) {
        ForEachKey(settings, [&](QStringView key, const auto &value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
                file.setValue(key.toString(), value);
            else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                file.setValue(key.toString(), value ? QStringLiteral("true") : QStringLiteral("false"));
            else
                file.setValue(key.toString(), QString::number(value));
        });
        // sync writes the new file now, so it exists before the server goes on.
        file.sync();
        return settings;
    }
    ForEachKey(settings, [&](QStringView key, auto &value) { Read(file, key, value); });

    // 0 stands for libsodium's interactive limits, as the file says; taken as a number
    // it would give the weakest hashes the floor below allows.
    if (settings.HashOpsLimit == 0)
        settings.HashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (settings.HashMemLimit == 0)
        settings.HashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // Hashing below libsodium's floor would fail every new password.
    settings.HashOpsLimit = qMax<unsigned long long>(settings.HashOpsLimit, crypto_pwhash_OPSLIMIT_MIN);
    settings.HashMemLimit = qMax<std::size_t>(settings.HashMemLimit, crypto_pwhash_MEMLIMIT_MIN);
    return settings;
}
