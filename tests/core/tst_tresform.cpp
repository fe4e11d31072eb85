/*
 * Tests TResForm, the resource window built on a TDM. It hands out pictures by Picture value,
 * status number, rank text, smiley number and country number, plays event sounds, and registers
 * the hot key read from Data/hotkey.dat. initTestCase makes one TDM over a temporary folder and
 * one TResForm over it, which all picture tests share, and cleanupTestCase destroys them in
 * reverse order. ShowsSomething rejects blank pictures, and raw pixel bytes or image comparisons
 * show that pictures differ.
 */
#include "DataTables.h"
#include "HotKeyBackend.h"
#include "LocalTable.h"
#include "TDM.h"
#include "TResForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The resource window: its pictures are all there, the sounds and the hot key fail
// quietly where the machine has no sound output or no X11.
class TestTResForm : public QObject
{
    Q_OBJECT

private:
    static bool Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // Succeeds only when every byte was written.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // True when some pixel is neither transparent nor white: the picture shows something.
    static bool ShowsSomething(const QImage &image)
    {
        // Converting to ARGB32 lets qAlpha read transparency whatever format the source had.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb pixel = argb.pixel(x, y);
                if (qAlpha(pixel) > 0 && pixel != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TResForm> m_res;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_dm = std::make_unique<TDM>(m_folder.path());
        m_res = std::make_unique<TResForm>(*m_dm);
    }

    void cleanupTestCase()
    {
        // The window is destroyed first, before the TDM passed to its constructor.
        m_res.reset();
        m_dm.reset();
    }

    void everyNamedPictureExists()
    {
        // UnknownFlag is taken as the last Picture value, so the loop walks each integer from 0 up
        // to it.
        for (int i = 0; i <= static_cast<int>(TResForm::Picture::UnknownFlag); ++i) {
            const auto picture = static_cast<TResForm::Picture>(i);
            const QPixmap pixmap = m_res->Pixmap(picture, 16);
            QVERIFY2(!pixmap.isNull() && ShowsSomething(pixmap.toImage()), qPrintable(QString::number(i)));
            // The second argument of Pixmap asks for a size, and the result must be exactly 16 by
            // 16.
            QCOMPARE(pixmap.size(), QSize(16, 16));
            QVERIFY(!m_res->Icon(picture).isNull());
        }
    }

    void statesThatMustBeToldApartLookDifferent_data()
    {
        using P = TResForm::Picture;
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("online, offline tray") << int(P::OnImage) << int(P::OffImage);
        QTest::newRow("microphone on, off") << int(P::Mic) << int(P::MicDisImg);
        QTest::newRow("video on, off") << int(P::VideoON) << int(P::VideoOFF);
        QTest::newRow("voice on, off") << int(P::VoiceON) << int(P::VoiceOFF);
        QTest::newRow("peer online, offline") << int(P::NImage) << int(P::FRImage);
        QTest::newRow("group expanded, collapsed") << int(P::GroupUp) << int(P::GroupDown);
    }

    void statesThatMustBeToldApartLookDifferent()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        // Comparing QImage objects compares pixel content, which comparing pixmaps does not.
        QVERIFY(m_res->Pixmap(TResForm::Picture(a)).toImage() !=
                m_res->Pixmap(TResForm::Picture(b)).toImage());
    }

    void statusAndRankPicturesFollowTheirLists_data()
    {
        using P = TResForm::Picture;
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 online") << 0 << int(P::StatusOnline);
        QTest::newRow("1 away") << 1 << int(P::StatusAway);
        QTest::newRow("2 do not disturb") << 2 << int(P::StatusDoNotDisturb);
        QTest::newRow("3 invisible") << 3 << int(P::StatusInvisible);
        // Any status outside 0 to 3, negative included, falls back to the online picture.
        QTest::newRow("other: online") << 7 << int(P::StatusOnline);
        QTest::newRow("negative: online") << -1 << int(P::StatusOnline);
    }

    void statusAndRankPicturesFollowTheirLists()
    {
        QFETCH(int, status);
        QFETCH(int, expected);
        QCOMPARE(m_res->StatusPicture(status).toImage(),
                 m_res->Pixmap(TResForm::Picture(expected)).toImage());
    }

    void rankPictures_data()
    {
        using P = TResForm::Picture;
        QTest::addColumn<QString>("rank");
        QTest::addColumn<int>("expected");
        QTest::newRow("Basic") << "Basic" << int(P::auBasic);
        QTest::newRow("Plus") << "Plus" << int(P::auPlus);
        QTest::newRow("Extream") << "Extream" << int(P::auEXtreem);
        QTest::newRow("VIP User") << "VIP User" << int(P::auVIP);
        QTest::newRow("Gold User") << "Gold User" << int(P::auGold);
        // Any rank text not listed above, a staff rank or empty text included, gets auRed.
        QTest::newRow("staff") << "Co-Admin" << int(P::auRed);
        QTest::newRow("no rank") << "" << int(P::auRed);
    }

    void rankPictures()
    {
        QFETCH(QString, rank);
        QFETCH(int, expected);
        QCOMPARE(m_res->RankPicture(rank).toImage(), m_res->Pixmap(TResForm::Picture(expected)).toImage());
    }

    void theSeventyTwoSmileysAreThereAndDistinct()
    {
        QSet<QByteArray> seen;
        for (int n = 1; n <= 72; ++n) {
            const QImage smiley = m_res->SmileyPicture(n);
            QCOMPARE(smiley.size(), QSize(24, 24));
            QVERIFY2(ShowsSomething(smiley), qPrintable(QString::number(n)));
            // The raw pixel bytes serve as the key, so two smileys with identical pixels collide
            // in the set.
            const QByteArray bits(reinterpret_cast<const char *>(smiley.constBits()), smiley.sizeInBytes());
            QVERIFY2(!seen.contains(bits), qPrintable(QStringLiteral("smiley %1 repeats another").arg(n)));
            seen.insert(bits);
        }
        // Smileys are numbered 1 to 72; 0 and 73 give a null image.
        QVERIFY(m_res->SmileyPicture(0).isNull());
        QVERIFY(m_res->SmileyPicture(73).isNull());
    }

    void everyCountryOfTheDefaultTableHasItsFlag()
    {
        LocalTable countries = MakeCountryTable();
        // The country table bundled in the resources lists the numbers that must each have a flag.
        QVERIFY(LoadTableFile(countries, QStringLiteral(":/defaults/Data/country.dat")));
        QVERIFY(countries.RecordCount() > 200);
        // Number 0 and the unlisted 999 give the same unknown-flag picture, which no listed
        // country may show.
        const QImage unknown = m_res->FlagPicture(0).toImage();
        QVERIFY(!unknown.isNull());
        QCOMPARE(m_res->FlagPicture(999).toImage(), unknown);
        QSet<QByteArray> seen;
        for (int row = 0; row < countries.RecordCount(); ++row) {
            const QString number = countries.TextAt(row, u"N");
            const QImage flag = m_res->FlagPicture(number.toInt()).toImage();
            QCOMPARE(flag.size(), QSize(32, 24));
            QVERIFY2(flag != unknown, qPrintable(number));
            seen.insert(QByteArray(reinterpret_cast<const char *>(flag.constBits()), flag.sizeInBytes()));
        }
        // A few countries share a flag (Norway and its islands, France and its regions).
        QVERIFY(seen.size() > countries.RecordCount() - 15);
    }

    void eventSoundsNeverFailOrBlock()
    {
        // Real sound files, on a machine that may have no sound output at all: nothing
        // may fail, block or throw.
        const QDir sounds(QDir(m_folder.path()).filePath(QStringLiteral("Data/Sound")));
        // mkpath(".") creates Data/Sound itself and also succeeds when the folder already exists.
        QVERIFY(sounds.mkpath(QStringLiteral(".")));
        for (const QString &name : {QStringLiteral("ping.wav"), QStringLiteral("buzz.wav")})
            QVERIFY(QFile::copy(QStringLiteral(":/defaults/Data/Sound/") + name, sounds.filePath(name)));
        m_res->PlayEventSound(QStringLiteral("ping.wav"));
        m_res->PlayEventSound(QStringLiteral("buzz.wav")); // stops the first
        // A missing file and a path leading out of Data/Sound are passed too; these calls only
        // have to return.
        m_res->PlayEventSound(QStringLiteral("no such sound.wav"));
        m_res->PlayEventSound(QStringLiteral("../../Data/Lang/english.txt"));
        // Processing events lets any queued playback work run before the test ends.
        QCoreApplication::processEvents();
    }

    void hotKeyFile_data()
    {
        using M = HotKeySetting::Modifier;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifier");
        QTest::newRow("F12 with control") << QByteArray("123\r\nCTRL\r\n") << 123 << int(M::Control);
        QTest::newRow("alt") << QByteArray("65\r\nALT") << 65 << int(M::Alt);
        QTest::newRow("shift") << QByteArray("32\r\nSHIFT\r\n") << 32 << int(M::Shift);
        QTest::newRow("no second line") << QByteArray("120\r\n") << 120 << int(M::None);
        QTest::newRow("unknown word") << QByteArray("120\r\nWIN\r\n") << 120 << int(M::None);
        QTest::newRow("words are exact") << QByteArray("120\r\nctrl\r\n") << 120 << int(M::None);
        QTest::newRow("code not a number") << QByteArray("F5\r\nCTRL\r\n") << 0 << int(M::Control);
        QTest::newRow("no file") << QByteArray() << 0 << int(M::None);
    }

    void hotKeyFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(int, modifier);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hotkey.dat"));
        // A null byte array means no file is written, and reading a missing file gives code 0 with
        // no modifier.
        if (!file.isNull())
            QVERIFY(Write(path, file));
        const HotKeySetting setting = ReadHotKeyFile(path);
        QCOMPARE(setting.virtualKey, code);
        QCOMPARE(int(setting.modifier), modifier);
    }

    void withoutX11TheHotKeyIsQuietlyNotRegistered()
    {
        QTemporaryDir folder;
        TDM dm(folder.path());
        QVERIFY(Write(QDir(folder.path()).filePath(QStringLiteral("Data/hotkey.dat")), "123\r\nCTRL\r\n"));
        dm.HotKeyRegistered = true; // whatever it was, the resource window decides
        TResForm res(dm);
        // The offscreen platform provides no X11, so registration cannot succeed.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        // The window reports the failure and also writes it back into dm.HotKeyRegistered.
        QVERIFY(!res.HotKeyRegistered());
        QVERIFY(!dm.HotKeyRegistered);
    }
};

QTEST_MAIN(TestTResForm)
#include "tst_tresform.moc"
