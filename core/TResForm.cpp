/*
 * Gives every window the same pictures, event sounds, mail client and push-to-talk key from one
 * object built on the data module. Pictures are named by the Picture enumerators, which map to SVG
 * resources through their text names. Every picture except the smileys is drawn through Rendered,
 * which caches each resource at each size. Hot key presses become the PushToTalkPressed signal,
 * and the registered state is copied into the data module's HotKeyRegistered each time it changes,
 * so the data module must outlive this object.
 */
#include "TResForm.h"

#include "FtpClient.h"
#include "HotKeyBackend.h"
#include "ProgramFolder.h"
#include "ServiceAccount.h"
#include "SmtpClient.h"
#include "TDM.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSoundEffect>
#include <QSvgRenderer>
#include <QUrl>

namespace {

constexpr int kSmileyCount = 72;
constexpr int kSmileySize = 24;

QString PictureName(TResForm::Picture picture)
{
    // The names of the icon files are the enumerator names (resources/pictures/icons).
    static const char *const names[] = {
        "StatusOnline",    "StatusAway",    "StatusDoNotDisturb",
        "StatusInvisible", "StatusOffline", "ConImage",
        "OnImage",         "OffImage",      "auBasic",
        "auPlus",          "auEXtreem",     "auVIP",
        "auGold",          "auRed",         "GroupUp",
        "GroupDown",       "TextOff",       "VideoON",
        "VideoOFF",        "VoiceON",       "VoiceOFF",
        "MicImg",          "HandImg",       "Mic",
        "MicDisImg",       "SoundON",       "SoundOFF",
        "CamON",           "CamOFF",        "imGeneral",
        "imRestricted",    "imHelp",        "NImage",
        "FRImage",         "FImage",        "UnknownFlag",
    };
    // The table and the enum must stay in step: the expected count is the last enumerator plus
    // one, so an enumerator added without its name here fails to compile.
    static_assert(std::size(names) == static_cast<size_t>(TResForm::Picture::UnknownFlag) + 1);
    return QString::fromLatin1(names[static_cast<int>(picture)]);
}

QString IconResource(TResForm::Picture picture)
{
    return QStringLiteral(":/pictures/icons/") + PictureName(picture) + QStringLiteral(".svg");
}

} // namespace

TResForm::TResForm(TDM &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_programFolder(dm.ProgramFolder()),
      m_smtp(new SmtpClient(ReadServiceAccount(dm.ProgramFolder(), QStringLiteral("smtp")), this)),
      m_hotKey(HotKeyBackend::Create())
{
    m_hotKey->Pressed = [this] { Q_EMIT PushToTalkPressed(); };
    const HotKeySetting setting = ReadHotKeyFile(QDir(m_programFolder).filePath(LocalFile::HotKey));
    // A code of 0 means no key was saved, so nothing is registered and the flag stays false.
    if (setting.virtualKey != 0)
        m_hotKeyRegistered = m_hotKey->Register(setting);
    m_dm.HotKeyRegistered = m_hotKeyRegistered;
}

TResForm::~TResForm()
{
    if (m_sound)
        m_sound->stop();
    // Releasing the key also clears the data module's copy of the flag, which is why m_dm must
    // still be alive here.
    m_hotKey->Unregister();
    m_dm.HotKeyRegistered = false;
}

bool TResForm::SetPushToTalkKey(const HotKeySetting &setting)
{
    // Unregistering first means a failed registration leaves no key at all rather than the old
    // one; a code of 0 only releases.
    m_hotKey->Unregister();
    m_hotKeyRegistered = setting.virtualKey != 0 && m_hotKey->Register(setting);
    m_dm.HotKeyRegistered = m_hotKeyRegistered;
    return m_hotKeyRegistered;
}

QPixmap TResForm::Rendered(const QString &resource, int width, int height) const
{
    // The key joins resource and size, e.g. ":/pictures/icons/Mic.svg@24x24", so each size is
    // drawn once; a failed load is cached too, as a null pixmap.
    const QString key = resource + u'@' + QString::number(width) + u'x' + QString::number(height);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;
    QPixmap pixmap;
    if (resource.endsWith(u".svg")) {
        QSvgRenderer renderer(resource);
        if (renderer.isValid()) {
            // The SVG is stretched over the whole width by height on a transparent background,
            // whatever its own aspect ratio.
            QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            pixmap = QPixmap::fromImage(image);
        }
    } else {
        pixmap.load(resource);
        if (!pixmap.isNull() && pixmap.size() != QSize(width, height))
            pixmap = pixmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_cache.insert(key, pixmap);
    return pixmap;
}

QPixmap TResForm::Pixmap(Picture picture, int size) const
{
    return Rendered(IconResource(picture), size, size);
}

QIcon TResForm::Icon(Picture picture) const
{
    QIcon icon;
    // Four sizes let the icon choose the closest one wherever it is drawn; each comes from the
    // cache after its first use.
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(Pixmap(picture, size));
    return icon;
}

QPixmap TResForm::StatusPicture(int index, int size) const
{
    static const Picture list[] = {Picture::StatusOnline, Picture::StatusAway, Picture::StatusDoNotDisturb,
                                   Picture::StatusInvisible};
    // Out-of-range indexes such as 4 or -1 give StatusOnline rather than an empty picture.
    return Pixmap(index >= 0 && index < 4 ? list[index] : list[0], size);
}

QPixmap TResForm::RankPicture(const QString &rankName, int size) const
{
    if (rankName == u"Basic")
        return Pixmap(Picture::auBasic, size);
    if (rankName == u"Plus")
        return Pixmap(Picture::auPlus, size);
    if (rankName == u"Extream")
        return Pixmap(Picture::auEXtreem, size);
    if (rankName == u"VIP User")
        return Pixmap(Picture::auVIP, size);
    if (rankName == u"Gold User")
        return Pixmap(Picture::auGold, size);
    // Any name not matched exactly, including a different case such as "basic", gets the auRed
    // badge.
    return Pixmap(Picture::auRed, size);
}

QImage TResForm::SmileyPicture(int number) const
{
    if (number < 1 || number > kSmileyCount)
        return {};
    // Rendered straight into an image: SmileysToHtml saves it as a file, which needs no
    // screen (QPixmap would).
    QSvgRenderer renderer(QStringLiteral(":/pictures/smileys/%1.svg").arg(number, 2, 10, QLatin1Char('0')));
    QImage image(kSmileySize, kSmileySize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QPixmap TResForm::FlagPicture(int countryNumber) const
{
    const QString resource = QStringLiteral(":/pictures/flags/%1.png").arg(countryNumber);
    // Country 250 looks for ":/pictures/flags/250.png"; 0, negative numbers and numbers without a
    // file all fall back to UnknownFlag at the same 32 x 24.
    if (countryNumber > 0 && QFile::exists(resource))
        return Rendered(resource, 32, 24);
    return Rendered(IconResource(Picture::UnknownFlag), 32, 24);
}

void TResForm::PlayEventSound(const QString &fileName)
{
    // The names are the program's own, but a name is still only a name: no folders.
    const QString name = FtpClient::SafeFileName(fileName);
    if (name.isEmpty())
        return;
    const QString path = QDir(m_programFolder).filePath(Folder::Sound + u'/' + name);
    if (!QFile::exists(path))
        return;
    // Made on first use, so that a program that never plays a sound never opens the
    // audio output.
    if (!m_sound)
        m_sound = std::make_unique<QSoundEffect>();
    // Stopping first lets a new sound cut off the one playing, since a single effect object plays
    // them all.
    m_sound->stop();
    m_sound->setSource(QUrl::fromLocalFile(path));
    m_sound->setLoopCount(1);
    m_sound->play();
}
