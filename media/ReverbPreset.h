#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The echo and reverb presets: one INI section "Reverb.<name>" per preset in
// Data/Reverb.ini, CR LF lines, sections separated by one empty line.

inline constexpr int ReverbReflectionCount = 8;

struct ReverbReflection {
    int delayMs = 0;
    // Percent; negative inverts. A reflection with gain 0 is silent and is not saved.
    int gainPercent = 0;
};

struct ReverbPreset {
    // The name as the preset list shows it (without "Reverb.").
    QString name;
    int maxDelayMs = 1000;
    int inputGain = 80;   // percent
    int inputPan = 0;     // -100 (left only) .. 100 (right only)
    int outputGain = 100; // percent
    int feedback = 0;     // percent, -99..99 in the window
    bool filter = false;
    std::array<ReverbReflection, ReverbReflectionCount> reflections{};
};

bool operator==(const ReverbReflection &a, const ReverbReflection &b);
bool operator==(const ReverbPreset &a, const ReverbPreset &b);

// "<folder>Data/Reverb.ini"; `folder` is the program folder (ending with "/").
QString ReverbIniPath(const QString &folder);

// The section a preset name stands for: the name itself when it contains "Reverb.",
// else "Reverb." + name.
QString ReverbSectionName(const QString &presetName);

// Data/Reverb.ini in memory, keeping its sections and their lines in file order so that
// writing it back changes only what was edited.
class ReverbPresetFile
{
public:
    // Nothing when the file is missing or unreadable.
    static std::optional<ReverbPresetFile> Read(const QString &path);
    // The 24 presets a new program folder starts with, in their order.
    static ReverbPresetFile Defaults();

    bool Write(const QString &path) const;
    QByteArray ToBytes() const;

    // Every section whose name contains ".", by the part after the first ".".
    QStringList ListedNames() const;
    // The preset a name stands for; nothing when its section is missing or its MaxDelay
    // is missing or not above 0.
    std::optional<ReverbPreset> Load(const QString &presetName) const;
    // Replaces the section (or adds it at the end) with the preset's keys; reflections
    // with gain 0 are left out and the rest numbered from 0.
    void Save(const QString &presetName, const ReverbPreset &preset);
    void Erase(const QString &presetName);
    bool Contains(const QString &presetName) const;

private:
    struct Section {
        QString name;
        QStringList lines; // "Key=Value", in file order
    };
    int IndexOf(const QString &sectionName) const;
    QList<Section> m_sections;
};

// Writes the default presets when Data/Reverb.ini is missing. False when it was missing
// and could not be written.
bool EnsureReverbIni(const QString &folder);

// The presets of Data/Reverb.ini that load (positive MaxDelay), in file order; empty when
// the file is missing.
QList<ReverbPreset> ReadReverbPresets(const QString &folder);
// Writes exactly these presets as Data/Reverb.ini.
bool WriteReverbPresets(const QString &folder, const QList<ReverbPreset> &presets);
// The preset a name stands for in Data/Reverb.ini (the echo switches' load).
std::optional<ReverbPreset> LoadReverbPreset(const QString &folder, const QString &presetName);
