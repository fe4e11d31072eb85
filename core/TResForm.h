#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

class HotKeyBackend;
struct HotKeySetting;
class QSoundEffect;
class SmtpClient;
class TDM;

// The resource window: not a window at all, but what every window shares: the pictures
// (presence, connection, microphone, ranks, smileys, flags), the event sounds, the mail
// client and the push-to-talk hot key. Created once by the program entry after the data
// module; destroying it stops the sound and releases the hot key.
class TResForm : public QObject
{
    Q_OBJECT

public:
    // The named pictures, under the names the windows use for them.
    enum class Picture
    {
        // Presence, in the order of the status picture list (see StatusPicture)
        StatusOnline,
        StatusAway,
        StatusDoNotDisturb,
        StatusInvisible,
        StatusOffline,
        // The tray: connecting, connected, offline
        ConImage,
        OnImage,
        OffImage,
        // Rank badges of the main window
        auBasic,
        auPlus,
        auEXtreem,
        auVIP,
        auGold,
        auRed,
        // Contact group rows: expanded, collapsed
        GroupUp,
        GroupDown,
        // Room user list: red dot (restricted), video, voice, talking, raised hand
        TextOff,
        VideoON,
        VideoOFF,
        VoiceON,
        VoiceOFF,
        MicImg,
        HandImg,
        // The talk button: microphone, microphone off
        Mic,
        MicDisImg,
        // Room window status and rating pictures
        SoundON,
        SoundOFF,
        CamON,
        CamOFF,
        imGeneral,
        imRestricted,
        imHelp,
        // Conversation window: peer online, peer offline, new message
        NImage,
        FRImage,
        FImage,
        // A country without a flag of its own
        UnknownFlag,
    };

    // Reads the data module's program folder, its Data/services.ini for the mail
    // account, and registers the push-to-talk hot key of Data/hotkey.dat (setting the
    // data module's HotKeyRegistered).
    explicit TResForm(TDM &dm, QObject *parent = nullptr);
    ~TResForm() override;

    QIcon Icon(Picture picture) const;
    QPixmap Pixmap(Picture picture, int size = 16) const;

    // Status picture n: 0 online, 1 away, 2 do not disturb, 3 invisible (also drawn for
    // offline contacts); any other n gives picture 0.
    QPixmap StatusPicture(int index, int size = 16) const;
    // The rank badge for a rank name of the user rights: "Basic", "Plus", "Extream",
    // "VIP User", "Gold User"; every other rank (the staff) gets auRed.
    QPixmap RankPicture(const QString &rankName, int size = 16) const;
    // Smiley n (1 to 72) at 24 x 24 pixels; a null image for any other n.
    QImage SmileyPicture(int number) const;
    // The flag of a country by its number (Data/country.dat's N, ISO 3166 numeric),
    // 32 x 24 pixels; UnknownFlag for 0 or a number without a flag.
    QPixmap FlagPicture(int countryNumber) const;

    // Plays Data/Sound/<fileName> once, stopping the sound that is playing. Nothing
    // happens when the file is missing; a machine without sound output stays silent.
    void PlayEventSound(const QString &fileName);

    // The mail client (account from Data/services.ini).
    SmtpClient *Smtp() const { return m_smtp; }

    bool HotKeyRegistered() const { return m_hotKeyRegistered; }
    // The setup window's "Save": releases the key held now, then registers this one
    // (code 0: none). True when a key is registered afterwards.
    bool SetPushToTalkKey(const HotKeySetting &setting);

Q_SIGNALS:
    // The push-to-talk hot key was pressed.
    void PushToTalkPressed();

private:
    QPixmap Rendered(const QString &resource, int width, int height) const;

    TDM &m_dm;
    QString m_programFolder;
    SmtpClient *m_smtp;
    std::unique_ptr<QSoundEffect> m_sound;
    std::unique_ptr<HotKeyBackend> m_hotKey;
    bool m_hotKeyRegistered = false;
    mutable QHash<QString, QPixmap> m_cache;
};
