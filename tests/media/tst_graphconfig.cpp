/*
 * Tests TGraphConfig's one-line text form: comma-separated key=value entries, quoted where needed.
 * SaveToText writes every key in a fixed order; LoadFromText resets to the defaults first and then
 * accepts what hand edits and older writers leave behind. Switches missing from the text read as
 * on, out-of-range numbers fall back to defaults, and hex fields are read leniently.
 * LoadGraphConfigFile and SaveGraphConfigFile wrap the text form for a file of which only the
 * first line counts. SplitCommaText and JoinCommaText handle the quoting.
 */
#include "GraphConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Data/cam.cfg: the written form, and what reading makes of the files people and older
// versions leave behind.
class TestGraphConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The defaults written out: only the switches that are off, every key in order,
    // the subtypes as 32 zero digits.
    void defaultsAreWrittenInTheFileOrder()
    {
        TGraphConfig config;
        // Only switches that are off get written, so turning WantBitmaps on drops it from the
        // text; WantAudioPreview is absent because it is already on.
        config.WantBitmaps = true;
        // DVResolution=1 and PixelFormat=6 are also the values that reading falls back to when the
        // stored ones are out of range.
        QCOMPARE(config.SaveToText(),
                 QStringLiteral("WantCapture=0,WantPreview=0,WantDVAudio=0,WantAudio=0,DoPreallocFile=0,"
                                "UseTempFile=0,PreallocFileSize=0,TempCaptureFileName=captemp.avi,"
                                "CaptureFileName=capture.avi,DVResolution=1,PixelFormat=6,VCapSource=,"
                                "ACapSource=,AComp=,VComp=,"
                                "ACapModeMediaSubType=00000000000000000000000000000000,ACapModeSampleRate=0,"
                                "ACapModeAvgSampleRate=0,ACapModeSampleSize=0,ACapModeChannels=0,"
                                "VCapModeMediaSubType=00000000000000000000000000000000,VCapModeWidth=0,"
                                "VCapModeHeight=0,VCapModeBits=0,VCompState="));
    }

    // Every field survives a round trip, names with blanks, commas and quotation marks
    // among them.
    void everyFieldSurvivesTheFile()
    {
        TGraphConfig config;
        config.VCapSource = QStringLiteral("USB Camera, \"HD\" (2)");
        config.ACapSource = QStringLiteral("Mic");
        config.VComp = QStringLiteral("MJPEG");
        config.AComp = QStringLiteral("a,b");
        config.ACapModeMediaSubType = QByteArray::fromHex("000102030405060708090a0b0c0d0eff");
        config.ACapModeSampleRate = 44100;
        config.ACapModeAvgSampleRate = 88200;
        config.ACapModeSampleSize = 2;
        config.ACapModeChannels = 1;
        config.VCapModeMediaSubType = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
        config.VCapModeWidth = 640;
        config.VCapModeHeight = 480;
        config.VCapModeBits = 24;
        config.VCompState = QByteArray::fromHex("00ab10");
        config.WantCapture = config.WantPreview = config.WantBitmaps = true;
        config.WantAudioPreview = false;
        config.PixelFormat = 4;
        config.DVResolution = 3;
        config.CaptureFileName = QStringLiteral("my capture.avi");
        config.UseTempFile = true;
        // This value is above the 32-bit range, so the round trip also checks that the large size
        // survives.
        config.PreallocFileSize = 5000000000;
        const QString text = config.SaveToText();
        // An entry containing a comma or a quotation mark is quoted whole, key included, and its
        // inner quotes are doubled.
        QVERIFY(text.contains(QStringLiteral("\"VCapSource=USB Camera, \"\"HD\"\" (2)\"")));
        // Byte fields are written as upper-case hex.
        QVERIFY(text.contains(QStringLiteral("VCompState=00AB10")));
        TGraphConfig read;
        read.LoadFromText(text);
        QVERIFY(read == config);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // These two rows show that a missing switch reads as on even where a new configuration has
        // it off.
        QTest::newRow("absent switch is on") << "WantPreview=0" << "WantAudioPreview" << QVariant(true);
        QTest::newRow("absent switch on, though off by default") << "WantPreview=0" << "WantCapture" << QVariant(true);
        QTest::newRow("the named switch off") << "WantPreview=0" << "WantPreview" << QVariant(false);
        // Only a number above 0 turns a switch on; text, an empty value and negative numbers all
        // read as off.
        QTest::newRow("switch above 0") << "WantAudio=2" << "WantAudio" << QVariant(true);
        QTest::newRow("switch not a number") << "WantAudio=yes" << "WantAudio" << QVariant(false);
        QTest::newRow("switch empty") << "WantAudio=" << "WantAudio" << QVariant(false);
        QTest::newRow("switch negative") << "WantAudio=-1" << "WantAudio" << QVariant(false);
        QTest::newRow("key letter case") << "wantpreview=0" << "WantPreview" << QVariant(false);
        // DVResolution keeps 4 but falls back to 1 for 7 and for -2; PixelFormat keeps 0 but falls
        // back to 6 for 9 or when absent.
        QTest::newRow("DV resolution above 4") << "DVResolution=7" << "DVResolution" << QVariant(1);
        QTest::newRow("DV resolution 4") << "DVResolution=4" << "DVResolution" << QVariant(4);
        QTest::newRow("DV resolution negative") << "DVResolution=-2" << "DVResolution" << QVariant(1);
        QTest::newRow("pixel format above 8") << "PixelFormat=9" << "PixelFormat" << QVariant(6);
        QTest::newRow("pixel format 0") << "PixelFormat=0" << "PixelFormat" << QVariant(0);
        QTest::newRow("pixel format absent") << "" << "PixelFormat" << QVariant(6);
        // Empty file names fall back to their default names.
        QTest::newRow("empty capture file") << "CaptureFileName=" << "CaptureFileName" << QVariant("capture.avi");
        QTest::newRow("empty temp file") << "TempCaptureFileName=" << "TempCaptureFileName"
                                         << QVariant("captemp.avi");
        QTest::newRow("prealloc not a number") << "PreallocFileSize=x" << "PreallocFileSize" << QVariant(0);
        QTest::newRow("width not a number") << "VCapModeWidth=big" << "VCapModeWidth" << QVariant(0);
        QTest::newRow("quoted source") << "\"VCapSource=My Cam (2)\"" << "VCapSource" << QVariant("My Cam (2)");
        QTest::newRow("first of a repeated key") << "VCapSource=a,VCapSource=b" << "VCapSource" << QVariant("a");
        // Odd-length hex gets a leading 0, so "ABC" reads as 0A BC. Reading stops at the first bad
        // pair but keeps the bytes before it.
        QTest::newRow("hex odd length") << "VCompState=ABC" << "VCompState" << QVariant(QByteArray::fromHex("0abc"));
        QTest::newRow("hex lower case") << "VCompState=abcd" << "VCompState" << QVariant(QByteArray::fromHex("abcd"));
        QTest::newRow("hex stops at a bad pair") << "VCompState=12G45678" << "VCompState"
                                                 << QVariant(QByteArray::fromHex("12"));
        QTest::newRow("hex sign is no digit") << "VCompState=+1FF" << "VCompState" << QVariant(QByteArray());
        // Media subtypes are always 16 bytes: zero-padded when short, cut when long.
        QTest::newRow("subtype short") << "VCapModeMediaSubType=0102" << "VCapModeMediaSubType"
                                       << QVariant(QByteArray::fromHex("01020000000000000000000000000000"));
        QTest::newRow("subtype long") << "VCapModeMediaSubType=0102030405060708090A0B0C0D0E0F1011"
                                      << "VCapModeMediaSubType"
                                      << QVariant(QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10"));
    }

    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        TGraphConfig config;
        config.LoadFromText(text);
        const QHash<QString, QVariant> fields = {
            {QStringLiteral("WantPreview"), config.WantPreview},
            {QStringLiteral("WantCapture"), config.WantCapture},
            {QStringLiteral("WantAudio"), config.WantAudio},
            {QStringLiteral("WantAudioPreview"), config.WantAudioPreview},
            {QStringLiteral("DVResolution"), config.DVResolution},
            {QStringLiteral("PixelFormat"), config.PixelFormat},
            {QStringLiteral("CaptureFileName"), config.CaptureFileName},
            {QStringLiteral("TempCaptureFileName"), config.TempCaptureFileName},
            {QStringLiteral("PreallocFileSize"), config.PreallocFileSize},
            {QStringLiteral("VCapModeWidth"), config.VCapModeWidth},
            {QStringLiteral("VCapSource"), config.VCapSource},
            {QStringLiteral("VCompState"), config.VCompState},
            {QStringLiteral("VCapModeMediaSubType"), config.VCapModeMediaSubType},
        };
        QVERIFY(fields.contains(field));
        // Comparing as strings lets bool, int, string and byte rows share one column. Byte arrays
        // are compared again as raw bytes, because their string form is not a faithful check.
        QCOMPARE(fields.value(field).toString(), expected.toString());
        if (expected.typeId() == QMetaType::QByteArray)
            QCOMPARE(fields.value(field).toByteArray(), expected.toByteArray());
    }

    // "WantPreview=0" and nothing else: every other switch reads as on, whatever the
    // defaults of a new configuration say.
    void onlyWantPreviewOff()
    {
        TGraphConfig config;
        config.LoadFromText(QStringLiteral("WantPreview=0"));
        QVERIFY(!config.WantPreview);
        for (bool on : {config.WantBitmaps, config.WantCapture, config.WantDVAudio, config.WantAudio,
                        config.WantAudioPreview, config.DoPreallocFile, config.UseTempFile})
            QVERIFY(on);
    }

    // Reading forgets what the configuration held before.
    void readingStartsFromTheDefaults()
    {
        TGraphConfig config;
        config.VCapSource = QStringLiteral("old");
        config.VCapModeWidth = 640;
        config.LoadFromText(QStringLiteral("WantAudio=0"));
        QVERIFY(config.VCapSource.isEmpty());
        QCOMPARE(config.VCapModeWidth, 0);
    }

    // A missing file leaves the configuration alone; a written file reads back; a
    // second line a hand edit left is not part of the configuration.
    void theFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cam.cfg"));
        TGraphConfig config;
        config.VCapSource = QStringLiteral("kept");
        // A missing file reports false and leaves every field as it was.
        QVERIFY(!LoadGraphConfigFile(path, config));
        QCOMPARE(config.VCapSource, QStringLiteral("kept"));

        config.VCapSource = QStringLiteral("Camera One");
        config.WantPreview = true;
        QVERIFY(SaveGraphConfigFile(path, config));
        TGraphConfig read;
        QVERIFY(LoadGraphConfigFile(path, read));
        QVERIFY(read == config);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the first line is read, so the second line's VCapSource does not count and the
        // field stays at its default, empty.
        file.write("WantPreview=0\r\nVCapSource=second line\r\n");
        file.close();
        QVERIFY(LoadGraphConfigFile(path, read));
        QVERIFY(!read.WantPreview);
        QVERIFY(read.VCapSource.isEmpty());
    }

    void commaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
        QTest::newRow("quoted comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
        QTest::newRow("empty item") << "a,,b" << QStringList{"a", "", "b"};
        // An unclosed quote runs to the end of the text.
        QTest::newRow("unclosed quote") << "\"a,b" << QStringList{"a,b"};
    }

    void commaText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitCommaText(text), items);
        // Joining and splitting again must give back the same items, so JoinCommaText has to quote
        // every item that needs it.
        QCOMPARE(SplitCommaText(JoinCommaText(items)), items);
    }
};

QTEST_GUILESS_MAIN(TestGraphConfig)
#include "tst_graphconfig.moc"
