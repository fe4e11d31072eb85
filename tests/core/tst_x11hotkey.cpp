#include "TDM.h"
#include "TResForm.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

// The push-to-talk hot key on a real X server (Xvfb), with key presses sent by xdotool.
// The test program runs itself a second time as the program under test ("--hotkey-
// program FOLDER"), on the xcb platform of that server, because a program's platform is
// fixed when it starts and the test itself runs offscreen.

namespace {

// The program under test: creates the data module and the resource window on FOLDER,
// prints "registered 1" or "registered 0", then "pressed" on every push-to-talk press,
// and ends when its standard input closes.
int RunHotKeyProgram(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TDM dm(QString::fromLocal8Bit(argv[2]));
    TResForm res(dm);
    std::printf("registered %d\n", dm.HotKeyRegistered ? 1 : 0);
    std::fflush(stdout);
    QObject::connect(&res, &TResForm::PushToTalkPressed, [] {
        std::printf("pressed\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

} // namespace

class TestX11HotKey : public QObject
{
    Q_OBJECT

private:
    QProcess m_xvfb;
    QString m_display;
    QString m_xdotool;

    // Starts the program under test on a program folder whose hotkey.dat says `hotKey`.
    std::unique_ptr<QProcess> StartProgram(const QTemporaryDir &folder, const QByteArray &hotKey)
    {
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        QFile file(QDir(folder.path()).filePath(QStringLiteral("Data/hotkey.dat")));
        if (!file.open(QIODevice::WriteOnly) || file.write(hotKey) != hotKey.size())
            return nullptr;
        file.close();
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--hotkey-program"), folder.path()});
        if (!program->waitForStarted(10000))
            return nullptr;
        return program;
    }

    // The next line the program prints (without the line end); empty when it printed
    // nothing more or ended.
    static QString NextLine(QProcess &program)
    {
        while (!program.canReadLine()) {
            if (!program.waitForReadyRead(20000))
                return {};
        }
        return QString::fromLatin1(program.readLine()).trimmed();
    }

    static void Stop(QProcess &program)
    {
        program.closeWriteChannel();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    bool Keys(const QStringList &keys)
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        xdotool.setProcessEnvironment(environment);
        xdotool.start(m_xdotool, QStringList{QStringLiteral("key")} + keys);
        return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xvfb.isEmpty() && !m_xdotool.isEmpty(), "Xvfb or xdotool missing: run scripts/setup");
        // Xvfb picks a free display number and writes it to standard output.
        m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("640x480x24")});
        QVERIFY(m_xvfb.waitForStarted(10000));
        const QString number = NextLine(m_xvfb);
        QVERIFY2(!number.isEmpty(), "Xvfb did not start");
        m_display = u':' + number;
    }

    void cleanupTestCase()
    {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }

    void aPressAnywhereReachesTheProgram()
    {
        QTemporaryDir folder;
        auto program = StartProgram(folder, "123\r\nCTRL\r\n"); // Ctrl+F12
        QVERIFY(program);
        QCOMPARE(NextLine(*program), QStringLiteral("registered 1"));
        QVERIFY(Keys({QStringLiteral("ctrl+F12")}));
        QCOMPARE(NextLine(*program), QStringLiteral("pressed"));
        // With Num Lock on the key still works (the grab covers the lock states).
        QVERIFY(Keys({QStringLiteral("Num_Lock"), QStringLiteral("ctrl+F12"), QStringLiteral("Num_Lock")}));
        QCOMPARE(NextLine(*program), QStringLiteral("pressed"));
        Stop(*program);
        QCOMPARE(program->exitCode(), 0);
    }

    void aKeyAnotherProgramHoldsIsNotRegistered()
    {
        QTemporaryDir first, second;
        auto holder = StartProgram(first, "65\r\nALT\r\n"); // Alt+A
        QVERIFY(holder);
        QCOMPARE(NextLine(*holder), QStringLiteral("registered 1"));

        auto late = StartProgram(second, "65\r\nALT\r\n");
        QVERIFY(late);
        QCOMPARE(NextLine(*late), QStringLiteral("registered 0"));
        Stop(*late);

        // The holder keeps its key; once it ends, the key is free again.
        QVERIFY(Keys({QStringLiteral("alt+a")}));
        QCOMPARE(NextLine(*holder), QStringLiteral("pressed"));
        Stop(*holder);
        auto again = StartProgram(second, "65\r\nALT\r\n");
        QVERIFY(again);
        QCOMPARE(NextLine(*again), QStringLiteral("registered 1"));
        Stop(*again);
    }

    void keysWithoutAnX11KeyAreNotRegistered_data()
    {
        QTest::addColumn<QByteArray>("hotKey");
        QTest::newRow("code 0") << QByteArray("0\r\nCTRL\r\n");
        QTest::newRow("no key with that code") << QByteArray("255\r\n");
    }

    void keysWithoutAnX11KeyAreNotRegistered()
    {
        QFETCH(QByteArray, hotKey);
        QTemporaryDir folder;
        auto program = StartProgram(folder, hotKey);
        QVERIFY(program);
        QCOMPARE(NextLine(*program), QStringLiteral("registered 0"));
        Stop(*program);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hotkey-program") == 0)
        return RunHotKeyProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestX11HotKey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11hotkey.moc"
