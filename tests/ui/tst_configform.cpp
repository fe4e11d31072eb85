/*
 * Drives the settings window's General and Hotkey & language pages and the setup window on a new
 * program folder for each test, then compares the files they leave in Data byte for byte. Each
 * test builds a TDM on the folder, usually a TResForm on that TDM, and a TConfigForm over both,
 * passing in ScriptedDialogs and RecordingShell so that shown dialogs and opened URLs can be
 * checked. Data-driven cases pair a file's bytes before a test with the state the controls show,
 * or with the bytes written after it. One case runs this same executable again as a child process
 * on a virtual X server, so that the hotkey can be taken and pressed on a real display. main sends
 * that child to RunSetupProgram by its argument count and flag.
 */
#include "FileHelpers.h"
#include "GeneralPage.h"
#include "HotkeyLanguagePage.h"
#include "ProgramFolder.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "TConfigForm.h"
#include "TDM.h"
#include "TResForm.h"
#include "TSetupForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file and
// an empty one compare alike. Tests that must tell them apart check QFile::exists instead.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates before writing, so a shorter array never leaves the tail of an earlier file behind.
// Returns true only when the open succeeds and every byte is written.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Page titles in list order, as generalPageFirstOnEveryOpening compares them.
QStringList Pages(const TConfigForm &form)
{
    QStringList titles;
    for (int i = 0; i < form.PageList->count(); ++i)
        titles << form.PageList->item(i)->text();
    return titles;
}

// The setup window on a real X server, run by the test as a program of its own
// ("--setup-program FOLDER CODE MODIFIER"): the key CODE is released in the window,
// MODIFIER ("none", "ctrl", "shift", "alt") ticked, "Save" pressed; it prints
// "registered 1" or "registered 0", then "pressed" on every push-to-talk press, and
// ends when its standard input closes.
int RunSetupProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    TDM dm(QString::fromLocal8Bit(argv[2]));
    TResForm res(dm);
    auto *setup = new TSetupForm(dm, res);
    setup->show();
    // argv[3] is the decimal code that savedKeyIsTakenOnTheDesktop passes, for example "116", the
    // key it later presses as F5.
    setup->KeyReleased(QByteArray(argv[3]).toInt());
    const QByteArray modifier(argv[4]);
    // Each radio button is set from the one word, so "none" leaves all three unticked.
    setup->rbCtrl->setChecked(modifier == "ctrl");
    setup->rbShift->setChecked(modifier == "shift");
    setup->rbAlt->setChecked(modifier == "alt");
    setup->SaveClick();
    // Flushed at once because stdout is a pipe to the parent, which blocks in NextLine until a
    // whole line arrives.
    std::printf("registered %d\n", res.HotKeyRegistered() ? 1 : 0);
    std::fflush(stdout);
    // Connected after the registration line is printed, so any "pressed" line can only follow it.
    QObject::connect(&res, &TResForm::PushToTalkPressed, [] {
        std::printf("pressed\n");
        std::fflush(stdout);
    });
    // Standard input is watched only to learn when the parent closes it. A read of 0 bytes (end of
    // file) or an error quits the event loop, and any data read is thrown away.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// Waits up to 20 seconds for each chunk of output until the child has printed a whole line, and
// returns that line trimmed. On a timeout it returns an empty string, which the caller's
// comparison then rejects.
QString NextLine(QProcess &program)
{
    while (!program.canReadLine()) {
        if (!program.waitForReadyRead(20000))
            return {};
    }
    return QString::fromLatin1(program.readLine()).trimmed();
}

} // namespace

// The settings window's General and Hotkey & language pages and the setup window, on a
// real program folder: the files they write byte for byte, as the user drives them.
class TestConfigForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This test's own folder, ending in a slash so that Path can append names straight to it.
    QString m_folder;
    // Counts the calls to init. QtTest calls init before each test function and each data row, so
    // every run gets a new numbered subfolder in the one temporary directory.
    int m_round = 0;
    // Both record what the forms showed and opened. init clears them, so each test sees only its
    // own entries.
    ScriptedDialogs m_dialogs;
    RecordingShell m_shell;

    QString Path(const QString &name) const { return m_folder + name; }

    // The setup window as the settings window's "Hotkey Setup" opens it.
    static TSetupForm *OpenSetup(TConfigForm &config, QPushButton *button)
    {
        // Returns null when the click did not bring up a visible setup window, so callers QVERIFY
        // the result before using it.
        QTest::mouseClick(button, Qt::LeftButton);
        TSetupForm *setup = config.HotkeyLanguage()->SetupForm();
        return setup && setup->isVisible() ? setup : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = m_dir.path() + "/" + QString::number(++m_round) + "/";
        QVERIFY(PrepareProgramFolder(m_folder));
        // mkpath does nothing when Data already exists. It only makes sure that WriteAll into Data
        // can succeed.
        QDir().mkpath(Path("Data"));
        m_shell.opened.clear();
        m_dialogs.shown.clear();
    }

    void generalPageFirstOnEveryOpening()
    {
        TDM dm(m_folder);
        TResForm res(dm);
        auto *config = new TConfigForm(dm, m_dialogs, &res, &m_shell);
        QCOMPARE(Pages(*config), (QStringList{"General", "Audio Setup", "Hotkey & language Setup", "Privacy",
                                              "Notifications"}));
        // Row 3 is chosen before show, and the test expects show to bring the list back to General
        // anyway.
        config->PageList->setCurrentRow(3);
        config->show();
        QCOMPARE(config->CurrentPageTitle(), QString("General"));

        // The page opens its link through the recording shell, so the URL is checked from
        // m_shell.opened.
        config->General()->ChangePasswordClick();
        QCOMPARE(m_shell.opened, QList<QUrl>{QUrl("http://127.0.0.1/ForgetPassword.pmx")});
        delete config;

        // Without the resource window and the shell, their controls are offered disabled.
        TConfigForm bare(dm, m_dialogs);
        QVERIFY(!bare.General()->MLabel1->isEnabled());
        QVERIFY(!bare.HotkeyLanguage()->XiButton14->isEnabled());
        QVERIFY(!bare.HotkeyLanguage()->XiButton8->isEnabled());
    }

    void applyRewritesOnlyTheAutoLoginLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QByteArray>("after");
        // The lines after the first, including the non-ASCII byte and the CRLF endings, must come
        // back unchanged byte for byte.
        const QByteArray rooms = "ann\xe6General(Lobby)\r\nbob\xe6Music(Jazz)\r\n";
        QTest::newRow("unticked") << "1\r\n" + rooms << false << "0\r\n" + rooms;
        QTest::newRow("ticked") << "0\r\n" + rooms << true << "1\r\n" + rooms;
        // An empty file gains only the first line, with its CRLF.
        QTest::newRow("empty file") << QByteArray() << true << QByteArray("1\r\n");
    }

    void applyRewritesOnlyTheAutoLoginLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, tick);
        QFETCH(QByteArray, after);
        QVERIFY(WriteAll(Path("Data/favorite.dat"), before));
        TDM dm(m_folder);
        const QString atStart = dm.AutoLogin;
        TConfigForm config(dm, m_dialogs);
        config.show();
        // The box reflects only whether the file begins with '1', so the empty file shows it
        // unticked.
        QCOMPARE(config.General()->CheckBox1->isChecked(), before.startsWith('1'));
        config.General()->CheckBox1->setChecked(tick);
        // The file is read back right after the click, so the test expects SendBut to write it
        // before the click returns.
        QTest::mouseClick(config.SendBut, Qt::LeftButton);
        QCOMPARE(ReadAll(Path("Data/favorite.dat")), after);
        QCOMPARE(dm.AutoLogin, atStart); // read again at the next start
    }

    void hotKeyFileAsShown_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-" for no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("ticked");
        QTest::newRow("F12 with Ctrl") << QByteArray("123\r\nCTRL\r\n") << "F12" << 123 << "Ctrl";
        QTest::newRow("A with Alt") << QByteArray("65\r\nALT\r\n") << "A" << 65 << "Alt";
        // Without a trailing line break the modifier word is still read.
        QTest::newRow("keypad 3 with Shift") << QByteArray("99\r\nSHIFT") << "NUMPAD3" << 99 << "Shift";
        QTest::newRow("no modifier line") << QByteArray("32\r\n") << "SPACE" << 32 << "";
        QTest::newRow("an unknown word") << QByteArray("32\r\nWIN\r\n") << "SPACE" << 32 << "";
        // Code 0 shows no name and ticks no modifier, even when a modifier line follows.
        QTest::newRow("code 0 ticks nothing") << QByteArray("0\r\nCTRL\r\n") << "" << 0 << "";
        // A first line that is not a decimal number reads as code 0.
        QTest::newRow("not a number") << QByteArray("F5\r\n") << "" << 0 << "";
        // With no file the label still shows F12 while the code stays 0.
        QTest::newRow("no file: the form's F12") << QByteArray("-") << "F12" << 0 << "";
    }

    void hotKeyFileAsShown()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QString, ticked);
        // hotkey.dat is written only when the row gives bytes, so the "-" rows start without the
        // file.
        if (file != "-")
            QVERIFY(WriteAll(Path("Data/hotkey.dat"), file));
        TDM dm(m_folder);
        TResForm res(dm);
        TConfigForm config(dm, m_dialogs, &res, &m_shell);
        config.show();
        // XiButton14 opens the setup window on page 1, the hotkey page. XiButton8, used in
        // languageListAndSet, opens it on page 0.
        TSetupForm *setup = OpenSetup(config, config.HotkeyLanguage()->XiButton14);
        QVERIFY(setup);
        // Application modal: the settings window cannot be used while setup is open.
        QCOMPARE(setup->windowModality(), Qt::ApplicationModal);
        QCOMPARE(setup->windowTitle(), QString("Setup"));
        QCOMPARE(setup->Pages->currentIndex(), 1);
        QCOMPARE(setup->Label2->text(), name);
        QCOMPARE(setup->HotKeyCode(), code);
        QCOMPARE(setup->rbCtrl->isChecked(), ticked == u"Ctrl");
        QCOMPARE(setup->rbAlt->isChecked(), ticked == u"Alt");
        QCOMPARE(setup->rbShift->isChecked(), ticked == u"Shift");
        QVERIFY(setup->Label3->isVisible()); // "Press A Key!"
        setup->close();
    }

    void saveWritesTheHotKeyFile_data()
    {
        QTest::addColumn<QByteArray>("before"); // "-" for no file
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("after"); // "-" for no file
        // With no file and no key chosen, Save still writes a file that holds code 0 and no
        // modifier line.
        QTest::newRow("no file, Save: code 0") << QByteArray("-") << "" << QByteArray("0\r\n");
        QTest::newRow("Clear then Save deletes the file")
            << QByteArray("123\r\nCTRL\r\n") << "clear" << QByteArray("-");
        QTest::newRow("a key without a modifier") << QByteArray("-") << "F5" << QByteArray("116\r\n");
        QTest::newRow("a key with Shift")
            << QByteArray("123\r\nCTRL\r\n") << "A+Shift" << QByteArray("65\r\nSHIFT\r\n");
        // Choosing a new key keeps the modifier that the file had already ticked.
        QTest::newRow("the modifier kept")
            << QByteArray("123\r\nALT\r\n") << "F5" << QByteArray("116\r\nALT\r\n");
    }

    void saveWritesTheHotKeyFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, action);
        QFETCH(QByteArray, after);
        if (before != "-")
            QVERIFY(WriteAll(Path("Data/hotkey.dat"), before));
        TDM dm(m_folder);
        TResForm res(dm);
        TConfigForm config(dm, m_dialogs, &res, &m_shell);
        config.show();
        // A QPointer, because the window frees itself when Save closes it and a raw pointer would
        // then dangle.
        QPointer<TSetupForm> setup = OpenSetup(config, config.HotkeyLanguage()->XiButton14);
        QVERIFY(setup);
        if (action == u"clear") {
            QTest::mouseClick(setup->KeyClearBut, Qt::LeftButton);
            QCOMPARE(setup->Label2->text(), QString());
            QVERIFY(!setup->rbCtrl->isChecked());
        } else if (action == u"F5") {
            // The release goes to a child widget, not to the window itself, and the case still
            // expects the key to be chosen.
            QTest::keyRelease(setup->KeySaveBut, Qt::Key_F5);
        } else if (action == u"A+Shift") {
            QTest::keyRelease(setup->Pages, Qt::Key_A);
            setup->rbShift->setChecked(true);
        }
        // After a key is released the prompt label stays hidden until Set is clicked, which shows
        // it again. The clear row and the no-action row skip this step.
        if (!action.isEmpty() && action != u"clear") {
            QVERIFY(!setup->Label3->isVisible());
            QTest::mouseClick(setup->KeySetBut, Qt::LeftButton);
            QVERIFY(setup->Label3->isVisible());
        }
        QTest::mouseClick(setup->KeySaveBut, Qt::LeftButton);
        QTRY_VERIFY(setup.isNull()); // freed when closed
        if (after == "-")
            QVERIFY(!QFile::exists(Path("Data/hotkey.dat")));
        else
            QCOMPARE(ReadAll(Path("Data/hotkey.dat")), after);
        // Offscreen there is no system-wide key to take; code 0 never takes one.
        QVERIFY(!res.HotKeyRegistered());
    }

    void releasedKeyBecomesTheHotKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // Each case gives the code expected for a Qt key. For example, Key_Q maps to 81 and Key_7
        // to 55, while the keypad flag turns Key_5 into 101, named NUMPAD5.
        QTest::newRow("letter") << int(Qt::Key_Q) << 0 << 81 << "Q";
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << 55 << "7";
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 112 << "F1";
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 101 << "NUMPAD5";
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 107 << "ADD";
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << 45 << "INSERT";
        QTest::newRow("pause") << int(Qt::Key_Pause) << 0 << 19 << "PAUSE";
        QTest::newRow("control alone") << int(Qt::Key_Control) << 0 << 17 << "CONTROL";
    }

    void releasedKeyBecomesTheHotKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        QFETCH(QString, name);
        // The static mapping is checked first, then the same key through a real release event, so
        // both paths must agree.
        QCOMPARE(TSetupForm::VirtualKeyOf(key, Qt::KeyboardModifiers(modifiers)), code);
        TDM dm(m_folder);
        TResForm res(dm);
        auto *setup = new TSetupForm(dm, res);
        setup->show();
        // The release is sent to a radio button inside the window, and the window still takes it
        // as the new key.
        QTest::keyRelease(setup->rbAlt, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(setup->HotKeyCode(), code);
        QCOMPARE(setup->Label2->text(), name);
        // A key without a code leaves the choice as it was.
        QTest::keyRelease(setup->rbAlt, Qt::Key_VolumeUp);
        QCOMPARE(setup->HotKeyCode(), code);
        delete setup;
    }

    void savedKeyIsTakenOnTheDesktop_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("press"); // xdotool's name of the key to press
        QTest::newRow("a key without a modifier") << 116 << "none" << true << "F5";
        QTest::newRow("a key with Shift") << 65 << "shift" << true << "shift+a";
        // Code 0 is not registered, so no key is pressed and only the registration line is read.
        QTest::newRow("code 0 takes nothing") << 0 << "ctrl" << false << "";
    }

    void savedKeyIsTakenOnTheDesktop()
    {
        QFETCH(int, code);
        QFETCH(QString, modifier);
        QFETCH(bool, registered);
        QFETCH(QString, press);
        // Both programs must be on the PATH. The test fails, rather than being skipped, when
        // either is missing.
        const QString xvfbPath = QStandardPaths::findExecutable("Xvfb");
        const QString xdotool = QStandardPaths::findExecutable("xdotool");
        QVERIFY2(!xvfbPath.isEmpty() && !xdotool.isEmpty(), "Xvfb or xdotool missing: run scripts/setup");
        QProcess xvfb;
        // With -displayfd 1 the server writes its display number to standard output once it is
        // ready, so reading that line both waits for startup and gives the display. -nolisten tcp
        // keeps the server local.
        xvfb.start(xvfbPath, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        QVERIFY(xvfb.waitForStarted(10000));
        // An empty line after a timeout yields only ":", which the size check rejects.
        const QString display = ":" + NextLine(xvfb);
        QVERIFY(display.size() > 1);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child uses the xcb platform on that display, so its hotkey is taken on the virtual
        // server, not offscreen.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display);

        QProcess program;
        program.setProcessEnvironment(environment);
        // Forwarding the error channel keeps the child's diagnostics out of the stdout pipe that
        // NextLine parses.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs this very test binary. main sees five arguments and the flag, and goes to
        // RunSetupProgram.
        program.start(QCoreApplication::applicationFilePath(),
                      {"--setup-program", m_folder, QString::number(code), modifier});
        QVERIFY(program.waitForStarted(10000));
        QCOMPARE(NextLine(program), registered ? QString("registered 1") : QString("registered 0"));
        if (!press.isEmpty()) {
            QProcess keys;
            keys.setProcessEnvironment(environment);
            // The key is sent through the same display, and its exit status must be 0 before the
            // test waits for "pressed".
            keys.start(xdotool, {"key", press});
            QVERIFY(keys.waitForFinished(10000) && keys.exitCode() == 0);
            QCOMPARE(NextLine(program), QString("pressed"));
        }
        // Closing the child's stdin is its signal to quit. It is killed if it has not exited
        // within 10 seconds.
        program.closeWriteChannel();
        if (!program.waitForFinished(10000))
            program.kill();
        // The X server is stopped last, after the child has left its display.
        xvfb.terminate();
        xvfb.waitForFinished(10000);
    }

    void languageListAndSet()
    {
        // Only .txt files count as languages, and a name is cut at its first dot: pt.br.txt is
        // listed as pt, and notes.doc not at all.
        QVERIFY(WriteTextLines(Path("Data/Lang/german.txt"), {"Hallo", "Zwei"}));
        QVERIFY(WriteTextLines(Path("Data/Lang/pt.br.txt"), {"Ola"}));
        QVERIFY(WriteTextLines(Path("Data/Lang/notes.doc"), {"not a language"}));
        TDM dm(m_folder);
        QCOMPARE(dm.Language, QString("english"));
        // font.dat as seeded. After a language is set, only its first line may change.
        const QStringList fontBefore = ReadTextLines(Path("Data/font.dat")).value_or(QStringList());
        TResForm res(dm);
        TConfigForm config(dm, m_dialogs, &res, &m_shell);
        config.show();
        TSetupForm *setup = OpenSetup(config, config.HotkeyLanguage()->XiButton8);
        QVERIFY(setup);
        QCOMPARE(setup->Pages->currentIndex(), 0);
        QStringList names;
        for (int i = 0; i < setup->LangBox->count(); ++i)
            names << setup->LangBox->itemText(i);
        // The expected list is english, german, pt, with english current, as TDM reads the
        // language at start.
        QCOMPARE(names, (QStringList{"english", "german", "pt"}));
        QCOMPARE(setup->LangBox->currentText(), QString("english"));

        // Set switches dm's language at once, so Text(0) now gives the first line of german.txt.
        setup->LangBox->setCurrentIndex(1);
        QTest::mouseClick(setup->LangSetBut, Qt::LeftButton);
        QCOMPARE(dm.Language, QString("german"));
        QCOMPARE(dm.Text(0), QString("Hallo"));
        QStringList fontAfter = fontBefore;
        // The chosen language is stored as the first line of font.dat.
        fontAfter[0] = "german";
        QCOMPARE(ReadTextLines(Path("Data/font.dat")).value_or(QStringList()), fontAfter);
        setup->close();
    }
};

// Five arguments with the flag mean this is the child started by savedKeyIsTakenOnTheDesktop. Any
// other command line runs the tests.
int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--setup-program") == 0)
        return RunSetupProgram(argc, argv);
    QApplication app(argc, argv);
    TestConfigForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_configform.moc"
