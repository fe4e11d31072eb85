/*
 * Reads and writes a capture configuration as one line of comma-separated Key=value items.
 * SaveToText builds the items and JoinCommaText quotes them. LoadFromText resets to the defaults,
 * splits the line with SplitCommaText and indexes the items by lower-cased key in ConfigItems. It
 * then reads each field through a typed accessor that falls back when the value is absent or
 * unusable. Byte fields travel as upper-case hexadecimal, and the file helpers keep the text as
 * one UTF-8 line ending in CR LF.
 */
#include "GraphConfig.h"

#include <QFile>

#include <cctype>
#include <climits>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

bool NeedsQuotes(const QString &item)
{
    // An empty item is quoted because unquoted at the end of the line it would vanish:
    // SplitCommaText stops when the text ends right after a comma, so "a," reads back as just a.
    if (item.isEmpty())
        return true;
    for (const QChar c : item)
        if (c == u' ' || c == u',' || c == u'"' || c.unicode() < 0x20)
            return true;
    return false;
}

// The items' values by key, the key's letter case ignored; the first item of a key wins.
class ConfigItems
{
public:
    explicit ConfigItems(const QString &text)
    {
        for (const QString &item : SplitCommaText(text)) {
            const qsizetype equals = item.indexOf(u'=');
            // Skips items with no '=' and items with an empty key such as "=5"; the value is
            // everything after the first '=', further '=' included.
            if (equals <= 0)
                continue;
            const QString key = item.left(equals).toLower();
            if (!m_values.contains(key))
                m_values.insert(key, item.mid(equals + 1));
        }
    }

    bool Has(const char16_t *key) const { return m_values.contains(QString::fromUtf16(key).toLower()); }
    QString Text(const char16_t *key) const { return m_values.value(QString::fromUtf16(key).toLower()); }

    // A switch is on when its value is a number above 0, and when the key is absent.
    bool Switch(const char16_t *key) const
    {
        if (!Has(key))
            return true;
        bool ok = false;
        const qlonglong value = Text(key).toLongLong(&ok);
        return ok && value > 0;
    }

    qlonglong Number(const char16_t *key, qlonglong fallback) const
    {
        bool ok = false;
        const qlonglong value = Text(key).toLongLong(&ok);
        return ok ? value : fallback;
    }

    int Int(const char16_t *key) const
    {
        // A missing or non-numeric value gives 0, and so does one outside int, e.g.
        // "VCapModeWidth=3000000000", rather than wrapping.
        const qlonglong value = Number(key, 0);
        return value < INT_MIN || value > INT_MAX ? 0 : int(value);
    }

    // A value of 0..max, else the fallback.
    int Bounded(const char16_t *key, int max, int fallback) const
    {
        // An absent key also gives the fallback through Number; "DVResolution=7" with max 4 gives
        // 1, and "-1" gives the fallback too.
        const qlonglong value = Number(key, fallback);
        return value < 0 || value > max ? fallback : int(value);
    }

    QByteArray Subtype(const char16_t *key) const
    {
        QByteArray bytes = BytesOfHex(Text(key));
        // Pads a short or absent value with zero bytes and cuts a long one, so the field is always
        // 16 bytes; "AB" gives AB then fifteen zeros.
        bytes.resize(TGraphConfig::SubtypeBytes, '\0');
        return bytes;
    }

private:
    QHash<QString, QString> m_values;
};

} // namespace

// Items that need no quotes are written as they stand: a b and x join to "a b",x, and say "hi"
// becomes "say ""hi""".
QString JoinCommaText(const QStringList &items)
{
    QStringList written;
    written.reserve(items.size());
    for (const QString &item : items) {
        if (!NeedsQuotes(item)) {
            written.append(item);
            continue;
        }
        QString quoted = item;
        quoted.replace(u'"', QStringLiteral("\"\""));
        written.append(u'"' + quoted + u'"');
    }
    return written.join(u',');
}

// Reverses JoinCommaText: "b,""c""",d splits into b,"c" and d. An unclosed quote takes the rest of
// the text, and empty text gives an empty list.
QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // A doubled quote inside quotes is one literal quote; a single one closes the
                    // quoted part.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item.append(text.at(i++));
            }
            // Whatever follows the closing quote up to the next comma belongs to the item.
            while (i < n && text.at(i) != u',')
                item.append(text.at(i++));
        } else {
            while (i < n && text.at(i) != u',')
                item.append(text.at(i++));
        }
        items.append(item);
        // Steps over the separating comma; a comma that ends the text starts no further item.
        if (i < n && text.at(i) == u',')
            ++i;
    }
    return items;
}

QString HexText(const QByteArray &bytes)
{
    // toHex writes lower case, so the digits are raised to match the file's upper-case form.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray BytesOfHex(const QString &text)
{
    QString digits = text;
    // An odd length is padded at the front, so "ABC" reads as 0A BC.
    if (digits.size() % 2 != 0)
        digits.prepend(u'0');
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        bool ok = false;
        const QStringView pair = QStringView(digits).mid(i, 2);
        // toUInt would take a sign or a blank; a pair is two hexadecimal digits.
        const auto isHex = [](QChar c) { return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) && c.unicode() < 0x80; };
        // Stops at the first bad pair and keeps what came before: "12G4" gives the single byte 12.
        if (!isHex(pair[0]) || !isHex(pair[1]))
            break;
        const uint value = pair.toUInt(&ok, 16);
        bytes.append(char(value));
    }
    return bytes;
}

void TGraphConfig::LoadFromText(const QString &text)
{
    // Starting from the defaults means no field keeps a value from an earlier load.
    ResetConfig();
    const ConfigItems items(text);
    WantBitmaps = items.Switch(u"WantBitmaps");
    WantCapture = items.Switch(u"WantCapture");
    WantPreview = items.Switch(u"WantPreview");
    WantDVAudio = items.Switch(u"WantDVAudio");
    WantAudio = items.Switch(u"WantAudio");
    WantAudioPreview = items.Switch(u"WantAudioPreview");
    DoPreallocFile = items.Switch(u"DoPreallocFile");
    UseTempFile = items.Switch(u"UseTempFile");

    PreallocFileSize = items.Number(u"PreallocFileSize", 0);
    // File names keep their defaults when absent or empty, while the device and compressor names
    // below simply become empty.
    if (const QString name = items.Text(u"TempCaptureFileName"); !name.isEmpty())
        TempCaptureFileName = name;
    if (const QString name = items.Text(u"CaptureFileName"); !name.isEmpty())
        CaptureFileName = name;
    // Out of range (a hand-edited or damaged file) falls back to the default.
    DVResolution = items.Bounded(u"DVResolution", MaxDVResolution, 1);
    PixelFormat = items.Bounded(u"PixelFormat", MaxPixelFormat, 6);

    VCapSource = items.Text(u"VCapSource");
    ACapSource = items.Text(u"ACapSource");
    AComp = items.Text(u"AComp");
    VComp = items.Text(u"VComp");

    ACapModeMediaSubType = items.Subtype(u"ACapModeMediaSubType");
    ACapModeSampleRate = items.Int(u"ACapModeSampleRate");
    ACapModeAvgSampleRate = items.Int(u"ACapModeAvgSampleRate");
    ACapModeSampleSize = items.Int(u"ACapModeSampleSize");
    ACapModeChannels = items.Int(u"ACapModeChannels");

    VCapModeMediaSubType = items.Subtype(u"VCapModeMediaSubType");
    VCapModeWidth = items.Int(u"VCapModeWidth");
    VCapModeHeight = items.Int(u"VCapModeHeight");
    VCapModeBits = items.Int(u"VCapModeBits");

    // A bad hex pair truncates the state at that point rather than failing the load.
    VCompState = BytesOfHex(items.Text(u"VCompState"));
}

// Switches appear only when off; every other item is always written, in this fixed order. Subtypes
// are padded or cut to 16 bytes before the hex, matching what Subtype reads back.
QString TGraphConfig::SaveToText() const
{
    QStringList items;
    const auto offSwitch = [&](const char16_t *key, bool on) {
        if (!on)
            items.append(QString::fromUtf16(key) + QStringLiteral("=0"));
    };
    offSwitch(u"WantBitmaps", WantBitmaps);
    offSwitch(u"WantCapture", WantCapture);
    offSwitch(u"WantPreview", WantPreview);
    offSwitch(u"WantDVAudio", WantDVAudio);
    offSwitch(u"WantAudio", WantAudio);
    offSwitch(u"WantAudioPreview", WantAudioPreview);
    offSwitch(u"DoPreallocFile", DoPreallocFile);
    offSwitch(u"UseTempFile", UseTempFile);
    const auto item = [&](const char *key, const QString &value) {
        items.append(QLatin1String(key) + u'=' + value);
    };
    item("PreallocFileSize", QString::number(PreallocFileSize));
    item("TempCaptureFileName", TempCaptureFileName);
    item("CaptureFileName", CaptureFileName);
    item("DVResolution", QString::number(DVResolution));
    item("PixelFormat", QString::number(PixelFormat));
    item("VCapSource", VCapSource);
    item("ACapSource", ACapSource);
    item("AComp", AComp);
    item("VComp", VComp);
    item("ACapModeMediaSubType", HexText(ACapModeMediaSubType.leftJustified(SubtypeBytes, '\0', true)));
    item("ACapModeSampleRate", QString::number(ACapModeSampleRate));
    item("ACapModeAvgSampleRate", QString::number(ACapModeAvgSampleRate));
    item("ACapModeSampleSize", QString::number(ACapModeSampleSize));
    item("ACapModeChannels", QString::number(ACapModeChannels));
    item("VCapModeMediaSubType", HexText(VCapModeMediaSubType.leftJustified(SubtypeBytes, '\0', true)));
    item("VCapModeWidth", QString::number(VCapModeWidth));
    item("VCapModeHeight", QString::number(VCapModeHeight));
    item("VCapModeBits", QString::number(VCapModeBits));
    item("VCompState", HexText(VCompState));
    return JoinCommaText(items);
}

bool LoadGraphConfigFile(const QString &path, TGraphConfig &config)
{
    QFile file(path);
    // A file that cannot be opened returns false and leaves the caller's config as it was, not
    // reset.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One line; a line break a hand edit left behind ends it.
    QString text = QString::fromUtf8(file.readAll());
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0)
        text.truncate(end);
    config.LoadFromText(text);
    return true;
}

bool SaveGraphConfigFile(const QString &path, const TGraphConfig &config)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old file in place; commit's result is the return value.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(config.SaveToText().toUtf8() + "\r\n");
    return file.commit();
}
