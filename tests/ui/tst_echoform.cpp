/*
 * Qt Test suite that drives the echo setup window against a real preset file, with synthetic audio
 * devices and scripted dialogs in place of hardware and message boxes. Each test builds a TDM on
 * its own empty folder, attaches SyntheticAudioDevices, constructs and shows a TEchoForm, then
 * acts through widgets or the form's click handlers. It then checks the preset ini bytes, the
 * preset list, the Effect settings or the test loop output. init runs before every test and every
 * data row, so files written by one case never reach the next.
 */
#include "ProgramFolder.h"
#include "ReverbEditor.h"
#include "ReverbPreset.h"
#include "ReverbTestLoop.h"
#include "ScriptedDialogs.h"
#include "SyntheticAudio.h"
#include "TDM.h"
#include "TEchoForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to
// QByteArray().
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects the combo's texts in list order; the tests use it for both counts and membership.
QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The echo setup window on a real program folder.
class EchoFormTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Always ends with a slash, because paths such as LocalFile::EchoPreset are appended to it
    // directly.
    QString m_folder;

    QString Ini() const { return ReverbIniPath(m_folder); }

    // Picks a list entry as the user does.
    static void Choose(TEchoForm *form, const QString &name)
    {
        // findText matches the whole text exactly. A failing QVERIFY here only returns from this
        // helper, and the calling test goes on, already marked failed. Setting the index fires the
        // same change signals as a user's pick.
        const int index = form->comboPreset->findText(name);
        QVERIFY(index >= 0);
        form->comboPreset->setCurrentIndex(index);
    }

    // A missing section yields a default-constructed preset rather than an empty optional, so the
    // field comparisons that follow fail instead of dereferencing nothing.
    static ReverbPreset Section(const QString &folder, const QString &name)
    {
        const std::optional<ReverbPreset> preset = LoadReverbPreset(folder, name);
        return preset ? *preset : ReverbPreset{};
    }

private Q_SLOTS:
    void init()
    {
        // The counter survives between calls, giving p1, p2, … so each test and data row gets a
        // fresh, empty folder.
        static int n = 0;
        m_folder = m_dir.path() + "/p" + QString::number(++n) + "/";
        QVERIFY(QDir().mkpath(m_folder));
    }

    void firstOpeningWritesDefaults()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        // Checked before the form exists, to prove that constructing or showing it is what writes
        // the defaults file.
        QVERIFY(!QFile::exists(Ini()));
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        QCOMPARE(ReadAll(Ini()), ReverbPresetFile::Defaults().ToBytes());
        QCOMPARE(form->windowTitle(), QString("Echo Setup"));
        const QStringList items = Items(form->comboPreset);
        // The default file lists 24 presets, with "Distance Echo" first; later tests rely on this
        // count.
        QCOMPARE(items.size(), 24);
        QCOMPARE(items.first(), QString("Distance Echo"));
        // The start-up name "Reverb.Distance Echo" is not listed as such: nothing chosen.
        QCOMPARE(form->comboPreset->currentIndex(), -1);
        // With nothing chosen, the window still starts from non-empty values: input gain 80 and an
        // empty first reflection.
        QCOMPARE(form->sliderInputGain->value(), 80);
        QCOMPARE(form->Effect().Settings().reflections[0], ReverbReflection{});
        // Microphone and speakers run together: the test loop is offered.
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(form->btnStart->isEnabled());
        QVERIFY(form->btnStop->isEnabled());
        form->close();
    }

    void currentPresetIsChosenAndLoaded()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        dm.EchoPresetName = "Simple Echo";
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        QCOMPARE(form->comboPreset->currentText(), QString("Simple Echo"));
        // {150, 63} are the delay and gain of Simple Echo's first reflection. The loop test uses
        // them: 150 × 44.1 = 6615 frames and a gain of 0.63.
        QCOMPARE(form->Effect().Settings().reflections[0], (ReverbReflection{150, 63}));

        Choose(form, "Hall Reverb Big");
        // One choice updates the effect, the slider and the spin box together.
        QCOMPARE(form->Effect().Settings().feedback, 86);
        QCOMPARE(form->sliderFeedBack->value(), 86);
        QCOMPARE(form->edFeedBack->value(), 86);
        QCOMPARE(form->Effect().Settings().reflections[4], (ReverbReflection{163, -28}));
        form->close();
    }

    void slidersAndFieldsDriveTheReverb()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        Choose(form, "Long Echo");

        form->sliderInputGain->setValue(55);
        form->sliderFeedBack->setValue(-20);
        QCOMPARE(form->edInputGain->value(), 55);
        QCOMPARE(form->edFeedBack->value(), -20);
        QCOMPARE(form->Effect().Settings().inputGain, 55);
        QCOMPARE(form->Effect().Settings().feedback, -20);
        // The reflections of the preset stay.
        QCOMPARE(form->Effect().Settings().reflections[0], (ReverbReflection{350, -50}));

        form->edOutputGain->setValue(30);
        // A spin box change alone is not applied. Emitting editingFinished does what leaving the
        // field would, and only then do the slider and the effect follow.
        QCOMPARE(form->Effect().Settings().outputGain, 100); // not until the field is left
        Q_EMIT form->edOutputGain->editingFinished();
        QCOMPARE(form->sliderOutputGain->value(), 30);
        QCOMPARE(form->Effect().Settings().outputGain, 30);
        form->close();
    }

    void saveAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        // answers scripts the dialog replies in order, false meaning Cancel. A new name asks
        // nothing, so no answers are needed.
        QTest::newRow("listed, Cancel") << "Distance Echo" << QList<bool>{false} << true << false;
        QTest::newRow("listed, OK") << "Distance Echo" << QList<bool>{true} << true << true;
        QTest::newRow("new name") << "Mine" << QList<bool>{} << false << true;
    }

    void saveAsksBeforeOverwriting()
    {
        QFETCH(QString, name);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        dialogs.answers = answers;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        Choose(form, "Simple Echo");
        form->sliderFeedBack->setValue(12);
        // Snapshot taken after the slider change, so the Cancel row shows that nothing at all
        // reached the file.
        const QByteArray before = ReadAll(Ini());

        form->comboPreset->setEditText(name);
        form->btnSaveClick();
        QCOMPARE(dialogs.Texts(), asked ? QStringList{"Overwrite existing preset ?"} : QStringList{});
        if (!saved) {
            QCOMPARE(ReadAll(Ini()), before);
        } else {
            const ReverbPreset written = Section(m_folder, name);
            QCOMPARE(written.feedback, 12);
            // The saved preset merges the slider's feedback with the chosen preset's reflections.
            QCOMPARE(written.reflections[0], (ReverbReflection{150, 63}));
            QVERIFY(Items(form->comboPreset).contains(name));
            // Overwriting keeps 24 entries; a new name adds one, making 25.
            QCOMPARE(Items(form->comboPreset).size(), name == "Mine" ? 25 : 24);
            QCOMPARE(form->comboPreset->currentText(), name);
        }
        form->close();
    }

    // The editor's silent second reflection leaves no gap in the saved numbers.
    void editedPresetSavesWithoutGaps()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        Choose(form, "Alien 1");

        bool edited = false;
        // The timer fires only once an event loop runs. edited being true right after
        // btnSetupClick returns shows the editor was open inside that call.
        QTimer::singleShot(0, form, [&] {
            auto *editor = form->findChild<ReverbEditor *>();
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), QString("Reverb Editor"));
            // Gain 0 silences the second reflection, which is what the saved numbering must skip.
            editor->edGain[1]->setValue(0);
            editor->edFeedBack->setValue(-5);
            // Preview: the window follows while the editor is open.
            QCOMPARE(form->sliderFeedBack->value(), -5);
            editor->accept();
            edited = true;
        });
        form->btnSetupClick();
        QVERIFY(edited);

        form->comboPreset->setEditText("Thin Alien");
        form->btnSaveClick();
        const QByteArray bytes = ReadAll(Ini());
        // Lines end in CRLF and a blank line precedes the section. Only Delay0/Gain0 and
        // Delay1/Gain1 follow, numbered without a gap.
        QVERIFY(bytes.endsWith("\r\n\r\n[Reverb.Thin Alien]\r\nMaxDelay=1000\r\nInputGain=80\r\nInputPan=0\r\n"
                               "OutputGain=100\r\nFeedBack=-5\r\nFilter=0\r\nDelay0=10\r\nGain0=47\r\n"
                               "Delay1=55\r\nGain1=42\r\n"));
        form->close();
    }

    void editorCancelRestores()
    {
        ReverbPreset start;
        start.feedback = 40;
        start.reflections[0] = {100, 50};
        ReverbPreset previewed;
        // The callback receives every preview. After reject it must receive the start preset
        // again.
        ReverbEditor editor(start, [&](const ReverbPreset &p) { previewed = p; });
        editor.edDelay[0]->setValue(250);
        QCOMPARE(previewed.reflections[0], (ReverbReflection{250, 50}));
        QCOMPARE(previewed.feedback, 40);
        editor.reject();
        QCOMPARE(previewed, start);
    }

    void defaultPresetErases()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        Choose(form, "Simple Echo");
        form->btnDeleteClick();
        // After deletion the edit text is empty and the list drops to 23.
        QCOMPARE(form->comboPreset->currentText(), QString());
        QVERIFY(!Items(form->comboPreset).contains("Simple Echo"));
        QCOMPARE(Items(form->comboPreset).size(), 23);
        QVERIFY(!LoadReverbPreset(m_folder, "Simple Echo"));
        QVERIFY(!ReadAll(Ini()).contains("[Reverb.Simple Echo]"));
        form->close();
    }

    void okStoresTheChosenName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("current");
        // Only a listed preset stores its bare name, with CRLF, in the EchoPreset file. Otherwise
        // the file stays absent and dm keeps its start-up name "Reverb.Distance Echo".
        QTest::newRow("a preset chosen") << "Simple Echo" << QByteArray("Simple Echo\r\n") << "Simple Echo";
        QTest::newRow("nothing chosen") << "" << QByteArray() << "Reverb.Distance Echo";
        QTest::newRow("a name that is no preset") << "Nowhere" << QByteArray() << "Reverb.Distance Echo";
    }

    void okStoresTheChosenName()
    {
        QFETCH(QString, chosen);
        QFETCH(QByteArray, file);
        QFETCH(QString, current);
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        // QPointer turns null once the form is deleted, which lets the test see the deletion
        // without touching a dangling pointer.
        QPointer<TEchoForm> form = new TEchoForm(dm, dialogs);
        form->show();
        if (chosen == "Simple Echo")
            Choose(form, chosen);
        else
            form->comboPreset->setEditText(chosen);
        form->btnOk->click();
        QCOMPARE(ReadAll(m_folder + LocalFile::EchoPreset), file);
        QCOMPARE(dm.EchoPresetName, current);
        QVERIFY(!form->isVisible());
        // qWait(0) processes pending events, and the explicit DeferredDelete flush runs any
        // deleteLater queued by OK.
        QTest::qWait(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }

    void volumeWheelKeys()
    {
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        // 16384 is the unity volume. Each arrow key moves it by 1: Up and Right raise it, Down and
        // Left lower it.
        QCOMPARE(form->VolumeMaster->value(), 16384);
        const QList<QPair<Qt::Key, int>> steps{
            {Qt::Key_Up, 16385}, {Qt::Key_Right, 16386}, {Qt::Key_Down, 16385}, {Qt::Key_Left, 16384}};
        for (const auto &step : steps) {
            QTest::keyClick(form->VolumeMaster, step.first);
            QCOMPARE(form->VolumeMaster->value(), step.second);
        }
        form->close();
    }

    // The microphone's tone comes out of the speakers through the volume and the
    // reverb, sample for sample.
    void testLoopPlaysThroughTheEffect_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("delayFrames"); // the reflection's delay at 44.1 kHz
        QTest::addColumn<double>("gain");     // the reflection's gain
        QTest::addColumn<bool>("clips");
        // An empty preset means nothing is chosen, and gain 0.0 removes the delayed term from the
        // expected sum.
        QTest::newRow("untouched") << "" << 16384 << 0 << 0.0 << false;
        QTest::newRow("half volume") << "" << 8192 << 0 << 0.0 << false;
        QTest::newRow("simple echo") << "Simple Echo" << 16384 << 6615 << 0.63 << false;
        // Volume 32768 doubles every sample before the reflection, so loud peaks pass the 16-bit
        // range and the overflow LED must light.
        QTest::newRow("loud boost clips") << "Heavy Bass Boost" << 32768 << 0 << 1.5 << true;
    }

    void testLoopPlaysThroughTheEffect()
    {
        QFETCH(QString, preset);
        QFETCH(int, volume);
        QFETCH(int, delayFrames);
        QFETCH(double, gain);
        QFETCH(bool, clips);
        TDM dm(m_folder);
        SyntheticAudioDevices audio(false);
        dm.Audio = &audio;
        ScriptedDialogs dialogs;
        auto *form = new TEchoForm(dm, dialogs);
        form->show();
        if (!preset.isEmpty())
            Choose(form, preset);
        // Both gains are set to 100, so the expected formula needs only the volume and the one
        // reflection.
        form->sliderInputGain->setValue(100);
        form->sliderOutputGain->setValue(100);
        form->VolumeMaster->setValue(volume);

        form->btnStart->click();
        QVERIFY(form->TestLoop().Running());
        QVERIFY(form->OverflowTimer->isActive());
        ToneCapture *mic = audio.LastCapture();
        QVERIFY(mic);
        // The reference below produces the same amount, so the played and reference byte counts
        // must match.
        mic->Produce(200);
        RecordingPlayback *speaker = audio.LastPlayback();
        QVERIFY(speaker && speaker->Running());
        QCOMPARE(speaker->SampleRate(), 44100);
        // Pulls until the speaker returns nothing, draining everything the loop has queued.
        while (!speaker->Pull(4096).isEmpty()) {
        }
        const QByteArray played = speaker->Recorded();

        // The same tone, from a microphone of its own.
        ToneCapture reference(440.0, false);
        QByteArray tone;
        connect(&reference, &AudioCapture::PcmReady, this, [&](const QByteArray &pcm) { tone += pcm; });
        reference.Start(44100);
        reference.Produce(200);
        QCOMPARE(played.size(), tone.size());
        const auto *out = reinterpret_cast<const qint16 *>(played.constData());
        const auto *in = reinterpret_cast<const qint16 *>(tone.constData());
        // Two bytes per 16-bit mono sample.
        const int frames = int(tone.size() / 2);
        for (int n = 0; n < frames; ++n) {
            // Each input sample is scaled by volume/16384 and clipped to int16. For example, 20000
            // at volume 32768 gives 40000, which clips to 32767. The delayed sample is scaled the
            // same way, added at the reflection's gain, and the sum is clipped again; a difference
            // of 1 is allowed for rounding.
            const double x = double(qBound(-32768, in[n] * volume / 16384, 32767));
            const double delayed = n >= delayFrames ? double(qBound(-32768, in[n - delayFrames] * volume / 16384, 32767)) : 0.0;
            const double expected = qBound(-32768.0, x + gain * delayed, 32767.0);
            QVERIFY2(qAbs(out[n] - expected) <= 1.0, qPrintable(QStringLiteral("frame %1: %2 for %3").arg(n).arg(out[n]).arg(expected)));
        }
        // The LED is lit only in the clipping row, and a single timer tick clears it.
        QCOMPARE(form->LEDOver->property("lit").toBool(), clips);
        form->OverflowTimerTick();
        QVERIFY(!form->LEDOver->property("lit").toBool());

        // Stop must end both the loop and the overflow timer.
        form->btnStop->click();
        QVERIFY(!form->TestLoop().Running());
        QVERIFY(!form->OverflowTimer->isActive());
        form->close();
    }
};

// QTEST_MAIN creates the QApplication the widgets need, and the moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EchoFormTest)
#include "tst_echoform.moc"
