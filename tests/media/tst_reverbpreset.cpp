/*
 * Tests the reverb preset file: its default contents, loading one preset by name, saving and
 * erasing sections, and listing and round-tripping whole preset lists. Each test function gets its
 * own folder under one temporary directory. init removes the preset file there, so a case starts
 * without one unless it calls EnsureReverbIni or writes the file itself. Expected bytes use CRLF
 * line ends, built from LF text by Crlf. A ReverbPresetFile is read from disk and changed in
 * memory by Save and Erase. It is then checked through ToBytes or written back with Write.
 */
#include "ReverbPreset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file a new program folder gets, as the shipped one reads.
const char DefaultReverbIni[] = R"([Reverb.Distance Echo]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=75
Filter=0
Delay0=160
Gain0=30
Delay1=300
Gain1=50

[Reverb.Air Duct Reverb]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=60
Filter=0
Delay0=20
Gain0=18
Delay1=40
Gain1=-48
Delay2=50
Gain2=58
Delay3=90
Gain3=13

[Reverb.Alien 1]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=47
Filter=0
Delay0=10
Gain0=47
Delay1=28
Gain1=-27
Delay2=55
Gain2=42

[Reverb.Alien 2]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=47
Filter=0
Delay0=10
Gain0=47
Delay1=28
Gain1=-27
Delay2=55
Gain2=42
Delay3=14
Gain3=47
Delay4=12
Gain4=16

[Reverb.Bass Bost]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=0
Filter=0
Delay0=0
Gain0=60

[Reverb.Heavy Bass Boost]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=-10
Filter=0
Delay0=0
Gain0=150

[Reverb.Cathedral 1]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=-47
Filter=0
Delay0=100
Gain0=16
Delay1=150
Gain1=-20
Delay2=200
Gain2=36
Delay3=250
Gain3=-20
Delay4=300
Gain4=-24

[Reverb.Cathedral 2]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=24
Filter=0
Delay0=100
Gain0=17
Delay1=150
Gain1=-24
Delay2=200
Gain2=27
Delay3=250
Gain3=-20
Delay4=300
Gain4=-24
Delay5=400
Gain5=16
Delay6=500
Gain6=-13
Delay7=700
Gain7=6

[Reverb.Simple Echo]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=0
Filter=0
Delay0=150
Gain0=63

[Reverb.Long Echo]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=50
Filter=0
Delay0=350
Gain0=-50

[Reverb.Alpia Echo]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=0
Filter=0
Delay0=750
Gain0=62

[Reverb.Strange FeedBack 1]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=63
Filter=0
Delay0=10
Gain0=-66
Delay1=11
Gain1=75

[Reverb.Strange FeedBack 2]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=55
Filter=0
Delay0=10
Gain0=-56
Delay1=11
Gain1=63
Delay2=12
Gain2=-40

[Reverb.Strange FeedBack 3]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=62
Filter=0
Delay0=15
Gain0=-66
Delay1=16
Gain1=64

[Reverb.FeedBack Overload]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=78
Filter=0
Delay0=100
Gain0=39
Delay1=150
Delay2=200
Gain2=42
Delay3=250
Gain3=-23

[Reverb.Hagel]
MaxDelay=1000
InputGain=80
InputPan=01
OutputGain=100
FeedBack=31
Filter=0
Delay0=50
Gain0=20
Delay1=70
Gain1=-8
Delay2=100
Gain2=14
Delay3=120
Gain3=-6
Delay4=140
Gain4=22
Delay5=150
Gain5=-5
Delay6=160
Gain6=16
Delay7=170
Gain7=-2

[Reverb.Hall Reverb]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=30
Filter=0
Delay0=100
Gain0=-15
Delay1=120
Gain1=30
Delay2=140
Gain2=-35
Delay3=175
Gain3=30
Delay4=200
Gain4=20

[Reverb.Hall Reverb Big]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=86
Filter=0
Delay0=42
Gain0=16
Delay1=79
Gain1=-19
Delay2=107
Gain2=24
Delay3=157
Gain3=-27
Delay4=163
Gain4=-28

[Reverb.Very Big Hall]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=40
Filter=0
Delay0=20
Gain0=42
Delay1=20
Gain1=-36
Delay2=49
Gain2=31
Delay3=160
Gain3=34
Delay4=980
Gain4=16

[Reverb.Metallic Reverb]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=60
Filter=0
Delay0=30
Gain0=30
Delay1=40
Gain1=-25
Delay2=50
Gain2=25
Delay3=80
Gain3=25

[Reverb.Reverb 1]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=13
Filter=0
Delay0=50
Gain0=-70
Delay1=75
Gain1=31
Delay2=100
Gain2=40

[Reverb.Reverb 2]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=-16
Filter=0
Delay0=50
Gain0=-70
Delay1=75
Gain1=31
Delay2=100
Gain2=40
Delay3=25
Gain3=13
Delay4=90
Gain4=-16

[Reverb.Room Reverb]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=35
Filter=0
Delay0=5
Gain0=20
Delay1=20
Gain1=-30
Delay2=30
Gain2=-20
Delay3=40
Gain3=40

[Reverb.Big Room]
MaxDelay=1000
InputGain=80
InputPan=0
OutputGain=100
FeedBack=16
Filter=0
Delay0=40
Gain0=-17
Delay1=60
Gain1=8
Delay2=100
Gain2=3
Delay3=140
Gain3=33
Delay4=160
Gain4=27
Delay5=170
Gain5=31
)";

// The default text is kept with LF ends while the file on disk has CRLF, so every expected byte
// comparison goes through this.
QByteArray Crlf(const QByteArray &text)
{
    QByteArray result = text;
    return result.replace("\n", "\r\n");
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file fails the byte comparison
    // rather than stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the calling test carries on, already marked
    // as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ReverbPresetTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test function's folder, ending in a slash; the preset functions take it
    // in place of a file path.
    QString m_folder;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The folder is named after the test function, so functions never see each other's files.
        // Rows of one data-driven function share a folder, hence the removal below.
        m_folder = m_dir.path() + "/" + QTest::currentTestFunction() + "/";
        QVERIFY(QDir().mkpath(m_folder + "Data"));
        // init runs before every data row as well as every function, so each starts without a
        // preset file.
        QFile::remove(ReverbIniPath(m_folder));
    }

    void defaultFileIsByteExact()
    {
        QVERIFY(EnsureReverbIni(m_folder));
        QCOMPARE(ReadAll(ReverbIniPath(m_folder)), Crlf(DefaultReverbIni));

        const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(m_folder));
        QVERIFY(file);
        const QStringList names = file->ListedNames();
        // The default text holds 24 sections, listed in file order without their "Reverb." prefix.
        QCOMPARE(names.size(), 24);
        QCOMPARE(names.first(), QString("Distance Echo"));
        QCOMPARE(names.last(), QString("Big Room"));
        // Read back and written again, the file does not change.
        QCOMPARE(file->ToBytes(), Crlf(DefaultReverbIni));
    }

    void existingFileIsKept()
    {
        QVERIFY(EnsureReverbIni(m_folder));
        const QByteArray own = "[Reverb.Mine]\r\nMaxDelay=500\r\n";
        WriteAll(ReverbIniPath(m_folder), own);
        // On a folder that already has a file, it succeeds and leaves even a non-default file
        // exactly as it was.
        QVERIFY(EnsureReverbIni(m_folder));
        QCOMPARE(ReadAll(ReverbIniPath(m_folder)), own);
    }

    // The shipped file's irregular lines load as what they stand for.
    void defaultsLoad()
    {
        QVERIFY(EnsureReverbIni(m_folder));
        const std::optional<ReverbPreset> hagel = LoadReverbPreset(m_folder, "Hagel");
        QVERIFY(hagel);
        // Hagel's InputPan=01 reads as 1.
        QCOMPARE(hagel->inputPan, 1);
        QCOMPARE(hagel->name, QString("Hagel"));
        QCOMPARE(hagel->reflections[7], (ReverbReflection{170, -2}));

        const std::optional<ReverbPreset> overload = LoadReverbPreset(m_folder, "FeedBack Overload");
        QVERIFY(overload);
        // Delay1 with no Gain1 loads as a gain-0 reflection that keeps its delay, and Delay2 stays
        // in slot 2 rather than moving up.
        QCOMPARE(overload->reflections[1], (ReverbReflection{150, 0}));
        QCOMPARE(overload->reflections[2], (ReverbReflection{200, 42}));
        // Filter=0 reads as off; in loadRules a missing Filter key reads as on.
        QCOMPARE(overload->filter, false);

        // The start-up default names the section with its prefix.
        const std::optional<ReverbPreset> distance = LoadReverbPreset(m_folder, "Reverb.Distance Echo");
        QVERIFY(distance);
        QCOMPARE(distance->feedback, 75);
        QCOMPARE(distance->reflections[1], (ReverbReflection{300, 50}));
        // Distance Echo has only two pairs, so slot 2 stays default-constructed.
        QCOMPARE(distance->reflections[2], (ReverbReflection{}));
    }

    void loadRules_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("feedback");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<int>("maxDelay");

        // A section without a positive, readable MaxDelay does not load, even though the section
        // written before it has MaxDelay=1000.
        QTest::newRow("no MaxDelay") << QByteArray("FeedBack=5\nFilter=0\n") << false << 0 << false << 0;
        QTest::newRow("MaxDelay 0") << QByteArray("MaxDelay=0\nFeedBack=5\n") << false << 0 << false << 0;
        QTest::newRow("MaxDelay negative") << QByteArray("MaxDelay=-3\n") << false << 0 << false << 0;
        QTest::newRow("MaxDelay unreadable") << QByteArray("MaxDelay=long\n") << false << 0 << false << 0;
        // A missing FeedBack reads as 0 and a missing Filter as on.
        QTest::newRow("no FeedBack, no Filter") << QByteArray("MaxDelay=700\n") << true << 0 << true << 700;
        QTest::newRow("all keys") << QByteArray("MaxDelay=900\nFeedBack=-20\nFilter=0\n") << true << -20 << false
                                  << 900;
        // Key names match regardless of case.
        QTest::newRow("keys in other case") << QByteArray("maxdelay=900\nFEEDBACK=12\nfilter=1\n") << true << 12 << true
                                            << 900;
    }

    void loadRules()
    {
        QFETCH(QByteArray, section);
        QFETCH(bool, loads);
        QFETCH(int, feedback);
        QFETCH(bool, filter);
        QFETCH(int, maxDelay);
        // [Reverb.Test] follows another section, so the lookup must find the named section and
        // take no keys from the one before it.
        WriteAll(ReverbIniPath(m_folder), Crlf("[Reverb.Other]\nMaxDelay=1000\n\n[Reverb.Test]\n" + section));
        const std::optional<ReverbPreset> preset = LoadReverbPreset(m_folder, "Test");
        QCOMPARE(bool(preset), loads);
        if (!preset)
            return;
        QCOMPARE(preset->feedback, feedback);
        QCOMPARE(preset->filter, filter);
        QCOMPARE(preset->maxDelayMs, maxDelay);
        // The section has no Delay keys, so every reflection slot is default-constructed.
        QCOMPARE(preset->reflections, (std::array<ReverbReflection, ReverbReflectionCount>{}));
    }

    void missingFileLoadsNothing()
    {
        // init removed the file and nothing recreated it, so nothing loads and the list is empty.
        QVERIFY(!LoadReverbPreset(m_folder, "Distance Echo"));
        QVERIFY(ReadReverbPresets(m_folder).isEmpty());
    }

    // Silent reflections are left out and the rest numbered from 0; an older, longer
    // version of the preset leaves no keys behind.
    void saveNumbersWithoutGaps()
    {
        // Mine starts with four reflections, more than the preset saved over it keeps.
        WriteAll(ReverbIniPath(m_folder),
                 Crlf("[Reverb.Mine]\nMaxDelay=1000\nDelay0=1\nGain0=1\nDelay1=2\nGain1=2\nDelay2=3\nGain2=3\n"
                      "Delay3=4\nGain3=4\n\n[Reverb.Last]\nMaxDelay=100\n"));
        std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(m_folder));
        QVERIFY(file);

        ReverbPreset preset;
        preset.maxDelayMs = 800;
        preset.inputGain = 70;
        preset.inputPan = -5;
        preset.outputGain = 90;
        preset.feedback = -33;
        preset.filter = true;
        preset.reflections[0] = {120, 40};
        // Gain 0 makes this slot silent, so it is not written even though its delay is 200.
        preset.reflections[1] = {200, 0};
        preset.reflections[2] = {260, -25};
        // Save rewrites the existing section where it stands: the fixed keys come first, then the
        // two non-silent pairs renumbered 0 and 1. The old Delay2 to Gain3 are gone, and the blank
        // line and [Reverb.Last] are untouched.
        file->Save("Mine", preset);
        QVERIFY(file->Write(ReverbIniPath(m_folder)));

        QCOMPARE(ReadAll(ReverbIniPath(m_folder)),
                 Crlf("[Reverb.Mine]\nMaxDelay=800\nInputGain=70\nInputPan=-5\nOutputGain=90\nFeedBack=-33\n"
                      "Filter=1\nDelay0=120\nGain0=40\nDelay1=260\nGain1=-25\n\n[Reverb.Last]\nMaxDelay=100\n"));
        const std::optional<ReverbPreset> back = LoadReverbPreset(m_folder, "Mine");
        QVERIFY(back);
        // Loading gives the compacted slots, with the third reflection now in slot 1, and the
        // preset carries the section's name.
        ReverbPreset expected = preset;
        expected.name = "Mine";
        expected.reflections[1] = {260, -25};
        expected.reflections[2] = {};
        QCOMPARE(*back, expected);
    }

    void saveNewAndErase()
    {
        QVERIFY(EnsureReverbIni(m_folder));
        std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(m_folder));
        QVERIFY(file);
        // Mine is absent from the defaults, so Save adds it as the last section.
        QVERIFY(!file->Contains("Mine"));
        ReverbPreset preset;
        preset.reflections[0] = {10, 10};
        file->Save("Mine", preset);
        QVERIFY(file->Contains("Mine"));
        QCOMPARE(file->ListedNames().last(), QString("Mine"));
        QCOMPARE(file->ListedNames().size(), 25);
        // The new section follows a blank line after the defaults, and a default-constructed
        // preset writes MaxDelay=1000.
        QVERIFY(file->ToBytes().startsWith(Crlf(DefaultReverbIni) + "\r\n[Reverb.Mine]\r\nMaxDelay=1000\r\n"));

        // Erasing it gives back the defaults, separators included.
        file->Erase("Mine");
        QCOMPARE(file->ToBytes(), Crlf(DefaultReverbIni));
        // Erasing the first section leaves no blank line in front of the next header.
        file->Erase("Distance Echo");
        QCOMPARE(file->ListedNames().first(), QString("Air Duct Reverb"));
        QVERIFY(file->ToBytes().startsWith("[Reverb.Air Duct Reverb]\r\n"));
    }

    // Every section with a "." is listed by what follows the first "."; one without is
    // not a preset name.
    void listedNames()
    {
        WriteAll(ReverbIniPath(m_folder), Crlf("[General]\nx=1\n[Reverb.A.B]\nMaxDelay=1\n[Echo.C]\nMaxDelay=1\n"));
        const std::optional<ReverbPresetFile> file = ReverbPresetFile::Read(ReverbIniPath(m_folder));
        QVERIFY(file);
        // [General] has no dot and is left out. [Reverb.A.B] keeps its second dot in the name, and
        // [Echo.C] is listed even though its prefix is not Reverb.
        QCOMPARE(file->ListedNames(), (QStringList{"A.B", "C"}));
        // Load takes the listed name, not the full section name.
        QVERIFY(file->Load("A.B"));
    }

    void writeAndReadPresets()
    {
        ReverbPreset a;
        a.name = "First";
        a.reflections[0] = {30, 20};
        ReverbPreset b;
        b.name = "Second";
        b.maxDelayMs = 400;
        b.feedback = 9;
        b.reflections[0] = {100, -50};
        b.reflections[1] = {300, 150};
        // The second reflection's gain of 150 is above 100 and still survives the round trip.
        QVERIFY(WriteReverbPresets(m_folder, {a, b}));
        // Reading back gives equal presets in the order written, names included.
        QCOMPARE(ReadReverbPresets(m_folder), (QList<ReverbPreset>{a, b}));
    }
};

QTEST_APPLESS_MAIN(ReverbPresetTest)
#include "tst_reverbpreset.moc"
