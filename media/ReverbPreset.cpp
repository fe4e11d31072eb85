/*
 * Reads, edits and writes the reverb preset INI file as raw sections of lines rather than as
 * parsed values. Read splits the text into named sections, and Load parses one section's keys into
 * a ReverbPreset on demand. Save rebuilds a section from a preset, and ToBytes and Write put the
 * sections back with CR LF lines. Defaults builds the same structure from a built-in table, so the
 * free functions at the end all work through one ReverbPresetFile. Section names match without
 * case, and preset names map to sections through ReverbSectionName.
 */
#include "ReverbPreset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <initializer_list>

namespace {

// ReverbSectionName adds this prefix, and ListedName strips everything up to the first dot.
const QString SectionPrefix = QStringLiteral("Reverb.");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// One default preset: the reflections as "delay/gain" with no gain meaning a DelayN
// line without its GainN line, as the shipped file has it.
struct DefaultReflection {
    int delay;
    std::optional<int> gain;
};

struct DefaultPreset {
    const char *name;
    const char *inputPan; // as written: one preset has "01"
    int feedback;
    std::initializer_list<DefaultReflection> reflections;
};

// The order here is the section order of a fresh file, and so the order of the preset list that
// ReadReverbPresets returns.
const DefaultPreset DefaultPresets[] = {
    {"Distance Echo", "0", 75, {{160, 30}, {300, 50}}},
    {"Air Duct Reverb", "0", 60, {{20, 18}, {40, -48}, {50, 58}, {90, 13}}},
    {"Alien 1", "0", 47, {{10, 47}, {28, -27}, {55, 42}}},
    {"Alien 2", "0", 47, {{10, 47}, {28, -27}, {55, 42}, {14, 47}, {12, 16}}},
    {"Bass Bost", "0", 0, {{0, 60}}},
    {"Heavy Bass Boost", "0", -10, {{0, 150}}},
    {"Cathedral 1", "0", -47, {{100, 16}, {150, -20}, {200, 36}, {250, -20}, {300, -24}}},
    {"Cathedral 2", "0", 24,
     {{100, 17}, {150, -24}, {200, 27}, {250, -20}, {300, -24}, {400, 16}, {500, -13}, {700, 6}}},
    {"Simple Echo", "0", 0, {{150, 63}}},
    {"Long Echo", "0", 50, {{350, -50}}},
    {"Alpia Echo", "0", 0, {{750, 62}}},
    {"Strange FeedBack 1", "0", 63, {{10, -66}, {11, 75}}},
    {"Strange FeedBack 2", "0", 55, {{10, -56}, {11, 63}, {12, -40}}},
    {"Strange FeedBack 3", "0", 62, {{15, -66}, {16, 64}}},
    {"FeedBack Overload", "0", 78, {{100, 39}, {150, std::nullopt}, {200, 42}, {250, -23}}},
    {"Hagel", "01", 31,
     {{50, 20}, {70, -8}, {100, 14}, {120, -6}, {140, 22}, {150, -5}, {160, 16}, {170, -2}}},
    {"Hall Reverb", "0", 30, {{100, -15}, {120, 30}, {140, -35}, {175, 30}, {200, 20}}},
    {"Hall Reverb Big", "0", 86, {{42, 16}, {79, -19}, {107, 24}, {157, -27}, {163, -28}}},
    {"Very Big Hall", "0", 40, {{20, 42}, {20, -36}, {49, 31}, {160, 34}, {980, 16}}},
    {"Metallic Reverb", "0", 60, {{30, 30}, {40, -25}, {50, 25}, {80, 25}}},
    {"Reverb 1", "0", 13, {{50, -70}, {75, 31}, {100, 40}}},
    {"Reverb 2", "0", -16, {{50, -70}, {75, 31}, {100, 40}, {25, 13}, {90, -16}}},
    {"Room Reverb", "0", 35, {{5, 20}, {20, -30}, {30, -20}, {40, 40}}},
    {"Big Room", "0", 16, {{40, -17}, {60, 8}, {100, 3}, {140, 33}, {160, 27}, {170, 31}}},
};

// The text overload writes the value exactly as given, so "01" stays "01". The int overload below
// writes plain decimal.
QString Line(const char *key, const QString &value)
{
    return QString::fromLatin1(key) + QLatin1Char('=') + value;
}

QString Line(const QString &key, int value)
{
    return key + QLatin1Char('=') + QString::number(value);
}

// The value of a key (keys compare without case, as in any INI file).
std::optional<QString> Value(const QStringList &lines, const QString &key)
{
    // The first matching key wins, so a key repeated later in the section is ignored.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that start with '=' and so have no key. Spaces around key and value
        // are trimmed, so " Gain0 = 30 " yields "30".
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

// A missing key, or text that toInt cannot parse (such as "" or "abc"), gives the fallback; "-48"
// gives -48 and "01" gives 1.
int IntValue(const QStringList &lines, const QString &key, int fallback)
{
    const std::optional<QString> text = Value(lines, key);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? value : fallback;
}

// "Reverb.Hall Reverb" gives "Hall Reverb". A name without a dot comes back whole, because indexOf
// returns -1 and mid starts at 0.
QString ListedName(const QString &sectionName)
{
    return sectionName.mid(sectionName.indexOf(QLatin1Char('.')) + 1);
}

} // namespace

bool operator==(const ReverbReflection &a, const ReverbReflection &b)
{
    return a.delayMs == b.delayMs && a.gainPercent == b.gainPercent;
}

// Compares every field, including the name and all reflections in slot order.
bool operator==(const ReverbPreset &a, const ReverbPreset &b)
{
    return a.name == b.name && a.maxDelayMs == b.maxDelayMs && a.inputGain == b.inputGain
           && a.inputPan == b.inputPan && a.outputGain == b.outputGain && a.feedback == b.feedback
           && a.filter == b.filter && a.reflections == b.reflections;
}

QString ReverbIniPath(const QString &folder)
{
    return folder + QStringLiteral("Data/Reverb.ini");
}

QString ReverbSectionName(const QString &presetName)
{
    // "Reverb.Hall" and "Hall" both reach the section "Reverb.Hall".
    return presetName.contains(SectionPrefix) ? presetName : SectionPrefix + presetName;
}

std::optional<ReverbPresetFile> ReverbPresetFile::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // A UTF-8 byte order mark decodes to U+FEFF; it is removed so the first line can be recognised
    // as a section header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ReverbPresetFile result;
    // Splitting on LF and then chopping a trailing CR reads both LF and CR LF files.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // A repeated header makes a separate section; IndexOf later finds only the first one.
            result.m_sections.append({trimmed.mid(1, trimmed.size() - 2), {}});
            continue;
        }
        // Lines before the first section belong to none and are dropped.
        if (!result.m_sections.isEmpty())
            result.m_sections.last().lines.append(line);
    }
    return result;
}

ReverbPresetFile ReverbPresetFile::Defaults()
{
    ReverbPresetFile result;
    for (const DefaultPreset &preset : DefaultPresets) {
        Section section{SectionPrefix + QString::fromLatin1(preset.name), {}};
        // Every default section gets the same MaxDelay, gains and Filter=0; only the pan, feedback
        // and reflections differ.
        section.lines << Line("MaxDelay", QStringLiteral("1000")) << Line("InputGain", QStringLiteral("80"))
                      << Line("InputPan", QString::fromLatin1(preset.inputPan))
                      << Line("OutputGain", QStringLiteral("100"))
                      << Line("FeedBack", QString::number(preset.feedback)) << Line("Filter", QStringLiteral("0"));
        int n = 0;
        for (const DefaultReflection &reflection : preset.reflections) {
            // Numbering follows position, including a reflection with no gain. Load then reads
            // that reflection's gain as 0, so it stays silent.
            section.lines << Line(QStringLiteral("Delay%1").arg(n), reflection.delay);
            if (reflection.gain)
                section.lines << Line(QStringLiteral("Gain%1").arg(n), *reflection.gain);
            ++n;
        }
        result.m_sections.append(section);
    }
    return result;
}

QByteArray ReverbPresetFile::ToBytes() const
{
    QByteArray bytes;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // The empty line goes between sections only, so the file ends with the last key's CR LF.
        if (i > 0)
            bytes += LineEnd;
        bytes += '[' + m_sections[i].name.toUtf8() + ']' + LineEnd;
        for (const QString &line : m_sections[i].lines)
            bytes += line.toUtf8() + LineEnd;
    }
    return bytes;
}

bool ReverbPresetFile::Write(const QString &path) const
{
    // Creates the Data folder when it is missing. If it cannot be made, open below fails and Write
    // returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ToBytes());
    return file.commit();
}

QStringList ReverbPresetFile::ListedNames() const
{
    QStringList names;
    for (const Section &section : m_sections) {
        // Sections without a dot are left out of the list but are still kept and written back.
        if (section.name.contains(QLatin1Char('.')))
            names << ListedName(section.name);
    }
    return names;
}

int ReverbPresetFile::IndexOf(const QString &sectionName) const
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // Matching ignores case, and the first matching section wins.
        if (m_sections[i].name.compare(sectionName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool ReverbPresetFile::Contains(const QString &presetName) const
{
    return IndexOf(ReverbSectionName(presetName)) >= 0;
}

std::optional<ReverbPreset> ReverbPresetFile::Load(const QString &presetName) const
{
    const int index = IndexOf(ReverbSectionName(presetName));
    if (index < 0)
        return std::nullopt;
    const Section &section = m_sections[index];
    const QStringList &lines = section.lines;
    // MaxDelay decides whether the section is a preset at all: missing, unparsable or not above 0
    // gives nothing.
    const int maxDelay = IntValue(lines, QStringLiteral("MaxDelay"), 0);
    if (maxDelay <= 0)
        return std::nullopt;
    ReverbPreset preset;
    preset.name = ListedName(section.name);
    preset.maxDelayMs = maxDelay;
    // A missing key falls back to the struct defaults (80 in, 100 out) or to 0 for pan and
    // feedback. A missing Filter means on, unlike the struct default.
    preset.inputGain = IntValue(lines, QStringLiteral("InputGain"), preset.inputGain);
    preset.inputPan = IntValue(lines, QStringLiteral("InputPan"), 0);
    preset.outputGain = IntValue(lines, QStringLiteral("OutputGain"), preset.outputGain);
    preset.feedback = IntValue(lines, QStringLiteral("FeedBack"), 0);
    preset.filter = IntValue(lines, QStringLiteral("Filter"), 1) != 0;
    // All slots are read; an absent DelayN or GainN gives 0, and a reflection with gain 0 is
    // silent in Reverb.
    for (int n = 0; n < ReverbReflectionCount; ++n) {
        preset.reflections[n].delayMs = IntValue(lines, QStringLiteral("Delay%1").arg(n), 0);
        preset.reflections[n].gainPercent = IntValue(lines, QStringLiteral("Gain%1").arg(n), 0);
    }
    return preset;
}

void ReverbPresetFile::Save(const QString &presetName, const ReverbPreset &preset)
{
    // The section name comes from presetName, not preset.name; WriteReverbPresets passes
    // preset.name for both.
    Section section{ReverbSectionName(presetName), {}};
    section.lines << Line(QStringLiteral("MaxDelay"), preset.maxDelayMs)
                  << Line(QStringLiteral("InputGain"), preset.inputGain)
                  << Line(QStringLiteral("InputPan"), preset.inputPan)
                  << Line(QStringLiteral("OutputGain"), preset.outputGain)
                  << Line(QStringLiteral("FeedBack"), preset.feedback)
                  << Line(QStringLiteral("Filter"), preset.filter ? 1 : 0);
    int n = 0;
    for (const ReverbReflection &reflection : preset.reflections) {
        // Silent slots are dropped and the rest renumbered: gains 30, 0, 50 are written as
        // Gain0=30 and Gain1=50.
        if (reflection.gainPercent == 0)
            continue;
        section.lines << Line(QStringLiteral("Delay%1").arg(n), reflection.delayMs)
                      << Line(QStringLiteral("Gain%1").arg(n), reflection.gainPercent);
        ++n;
    }
    // The whole section is replaced: keys of an older, longer preset must not survive
    // and come back as reflections on the next load.
    const int index = IndexOf(section.name);
    if (index >= 0)
        m_sections[index] = section;
    else
        m_sections.append(section);
}

void ReverbPresetFile::Erase(const QString &presetName)
{
    const int index = IndexOf(ReverbSectionName(presetName));
    if (index >= 0)
        m_sections.removeAt(index);
}

bool EnsureReverbIni(const QString &folder)
{
    const QString path = ReverbIniPath(folder);
    // An existing file is never overwritten, even when it holds no loadable preset.
    if (QFileInfo::exists(path))
        return true;
    return ReverbPresetFile::Defaults().Write(path);
}

QList<ReverbPreset> ReadReverbPresets(const QString &folder)
{
    QList<ReverbPreset> presets;
    const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(folder));
    if (!file)
        return presets;
    // A section whose MaxDelay does not load is skipped without failing the whole read.
    for (const QString &name : file->ListedNames()) {
        if (std::optional<ReverbPreset> preset = file->Load(name))
            presets.append(*preset);
    }
    return presets;
}

bool WriteReverbPresets(const QString &folder, const QList<ReverbPreset> &presets)
{
    // Starting from an empty file drops every section not in presets, including ones without a
    // dot. Names that match without case collapse into one section, and the later preset wins.
    ReverbPresetFile file;
    for (const ReverbPreset &preset : presets)
        file.Save(preset.name, preset);
    return file.Write(ReverbIniPath(folder));
}

std::optional<ReverbPreset> LoadReverbPreset(const QString &folder, const QString &presetName)
{
    const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(folder));
    return file ? file->Load(presetName) : std::nullopt;
}
