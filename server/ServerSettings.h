#pragma once

#include "ParlomexVersion.h"

#include <QString>

#include <cstddef>

// What DIR/parlomexd.ini holds. A missing file is written with the defaults, so an
// operator finds every setting in one place; missing keys take their defaults.
struct ServerSettings
{
    // The client proves it is ours with one text and we answer with the other.
    QString ClientHandshake = QStringLiteral("$5041524C");
    QString ServerHandshake = QStringLiteral("$4F4D4558");
    double HandshakeTimeoutSeconds = 10;
    // TLS on the text, voice and video ports, from the first byte. The files (PEM) are
    // taken relative to the data folder when not absolute; `parlomexd cert make` writes
    // a self-signed pair there. The TLS handshake counts against the handshake deadline.
    bool TlsEnabled = false;
    QString TlsCertificate = QStringLiteral("tls/server.crt");
    QString TlsKey = QStringLiteral("tls/server.key");

    // The client version we announce; the client refuses to go on with any other.
    QString ClientVersion = QStringLiteral(PARLOMEX_VERSION);
    // Site-wide restriction switches sent at login: text, video, voice, all media.
    QString Restrictions = QStringLiteral("0000");
    // Caption of the one entry of the client's blocked-users list.
    QString BlockedCaption = QStringLiteral("Blocked Users");

    double KeepAliveSeconds = 30;
    // A connection that has shaken hands but not logged in is closed after this long
    // (checked at each keep-alive; 0: never). Long, since the client connects before
    // its user types a password.
    double LoginDeadlineSeconds = 600;

    // Threads doing the network I/O, each owning the connections given to it; 0: one
    // per processor.
    int IoThreads = 0;
    // Text connections open at once, in all and from one address; one more is closed
    // as soon as it is accepted.
    int MaxConnections = 20000;
    int MaxConnectionsPerAddress = 2500;

    qint64 MaxFrameBytes = 1024 * 1024;
    qint64 MaxOutputBytes = 4 * 1024 * 1024;
    double RequestsPerSecond = 50;
    double RequestBurst = 200;
    int MaxHeldRequests = 32;

    // Private messages: the largest message HTML accepted (the client cuts the typed
    // text at 51,200 characters; its markup comes on top), the rate per member of
    // messages and buzzes, how many messages are held for a member who is away, and how
    // many of those one sender may fill, so that one sender cannot crowd out the rest.
    int MaxPrivateMessageChars = 65536;
    double PrivateMessagesPerSecond = 2;
    double PrivateMessageBurst = 10;
    int MaxHeldPrivateMessages = 100;
    int MaxHeldPerSender = 20;

    // Rooms: the largest message HTML and picture accepted in room chat, the rate of
    // room messages per member, and how often the directory is read again for the
    // changes administration commands make (0: only at start). The client cuts the
    // typed text at 51,200 characters and then escapes and links it: a bracket becomes
    // four characters, a short web address about six, and the style markup comes on
    // top; eight characters per typed one let the longest message a client composes
    // through.
    int MaxRoomMessageChars = 8 * 51200;
    int MaxRoomPictureBytes = 256 * 1024;
    double RoomMessagesPerSecond = 5;
    double RoomMessageBurst = 10;
    double RoomReloadSeconds = 5;
    // How long a room message may wait for others to the same member, so that they
    // leave in one write (0: each at once).
    double FanOutHoldMs = 10;
    // The longest a member may hold a room's microphone before the server takes it
    // back, in seconds (0: no limit).
    double TalkSeconds = 0;
    // How long a bounce keeps a member out of the room, and a staff ban out of the
    // service, counted from when it was made (so a changed setting applies to those
    // made before).
    qint64 BounceSeconds = 24 * 60 * 60;
    qint64 BanSeconds = 24 * 60 * 60;

    // Voice links: the largest blob accepted (a larger one closes the link), the unsent
    // output a listener may have before further blobs to it are dropped (voice is worth
    // nothing late; 16 KiB is several seconds of speech at any codec rate), and how
    // long a new link has to name its room or conversation.
    qint64 MaxVoiceBlobBytes = 64 * 1024;
    qint64 MaxVoiceOutputBytes = 16 * 1024;
    double VoiceBindSeconds = 10;

    // Video links: the largest blob accepted (a JPEG picture and its name trailer), the
    // unsent output of a viewer beyond which frames to it are dropped (a newer frame of
    // a publisher also replaces its older one still waiting), how long a new link has
    // to name its room or conversation, and how long one VCapFrom lets a viewer watch.
    // The client repeats VCapFrom every 20 ms, one request each: the text port lets
    // those requests through up to watch_requests_per_second beside its own budget.
    qint64 MaxVideoBlobBytes = 256 * 1024;
    qint64 MaxVideoOutputBytes = 512 * 1024;
    double VideoBindSeconds = 10;
    double VideoWatchSeconds = 3;
    double WatchRequestsPerSecond = 1000;

    int SlowAfterFailures = 3;
    int SlowDelayMs = 1000;
    int RefuseAfterFailures = 10;
    int AddressRefuseAfterFailures = 50;
    int RefuseSeconds = 900;

    // The database: how long a write waits for a lock another program holds (an
    // administration command), the largest size the file may grow to, in pages of 4 KiB
    // (0: no bound), and whether every statement the server runs is logged (1), for
    // tracing what a request costs.
    // PostgreSQL instead of SQLite: postgresql://USER@HOST:PORT/NAME (--database
    // overrides; a password is better left to PGPASSWORD or ~/.pgpass than written here).
    QString DatabaseUrl;
    int DatabaseBusyTimeoutMs = 5000;
    qint64 DatabaseMaxPages = 0;
    int LogStatements = 0;

    // The web site (server/web): its port (--web-port overrides; 0 lets the system pick),
    // the address mailed reset links start with (the address members reach the site at,
    // e.g. behind a TLS proxy; empty: http://localhost:PORT; never taken from a request),
    // self-registration on or off, how many accounts one address may make and how many
    // reset mails it may ask for in an hour, how long a reset link works, how many
    // wrong passwords one address may give the profile form in an hour, and whether the
    // address a proxy names in X-Forwarded-For counts instead of the proxy's own.
    int WebPort = 20052;
    QString WebPublicUrl;
    int WebRegistration = 1;
    int WebRegistrationsPerHour = 5;
    int WebResetsPerHour = 5;
    int WebResetLinkSeconds = 3600;
    int WebProfileFailuresPerHour = 10;
    int WebTrustForwardedFor = 0;
    // The folder the photo service keeps its files in; empty: profiles show no photo.
    QString WebPhotoFolder;
    // Texts of the support, invite-a-friend, download and create-room pages.
    QString WebSupportText = QStringLiteral("For help with your account write to the administrator of this service.");
    QString WebInviteText = QStringLiteral("Tell your friends the address of this site: they can make an account "
                                           "on the registration page and find you by your member name.");
    QString WebDownloadText = QStringLiteral("Ask the administrator of this service for the Parlomex program.");
    QString WebCreateRoomText = QStringLiteral("Rooms on this service are made by its administrator: write to the "
                                               "administrator with the room's name, category and owner.");

    // The mail server reset links are sent through (SMTP with STARTTLS when offered;
    // tls: none, try, starttls or implicit). No host: no mails, and the reset page says
    // that it cannot send them.
    QString MailHost;
    int MailPort = 25;
    QString MailUser;
    QString MailPassword;
    QString MailTls = QStringLiteral("try");
    QString MailCaFile;
    QString MailFrom;

    unsigned long long HashOpsLimit = 0; // 0: libsodium's interactive limits
    std::size_t HashMemLimit = 0;
    int HashThreads = 0; // 0: one per processor

    // Reads DIR/parlomexd.ini, writing it first when it does not exist; or, when
    // configFile is given, that file alone, which is never written (a packaged
    // server's lives in /etc, read-only to the service).
    static ServerSettings Load(const QString &dataDir, const QString &configFile = {});
    static QString FileName(const QString &dataDir);
};
