/*
 * Runs the built client program as a separate process, using Qt's offscreen platform, and checks
 * its start-up from outside. A fresh data folder must be seeded while the program keeps running. A
 * malformed server option must make it exit with an error. Run starts the program, waits, and
 * turns a timeout or crash into -1. The seeding test drives its own QProcess because the program
 * does not exit on its own.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The client program itself, started as a user would.
class TestProgramEntry : public QObject
{
    Q_OBJECT

private:
    static int Run(const QStringList &arguments, QByteArray *errors = nullptr)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program start without a display, as on a headless
        // test machine.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PARLOMEX_PATH), arguments);
        // A program still running after 60 seconds yields -1, so a hang fails the comparison
        // instead of blocking the test.
        if (!program.waitForFinished(60000))
            return -1;
        if (errors)
            *errors = program.readAllStandardError();
        // A crash also gives -1; only a normal exit reports the program's own code, such as 2 for
        // a refused option.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

private Q_SLOTS:
    void freshFolderIsPreparedAndSeeded()
    {
        // The program keeps running with its main window; start-up is done once the folder
        // is seeded, and the program is then ended from outside.
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/profile");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        // The server option only has to parse here; success is judged by files in the folder, not
        // by any connection.
        program.start(QStringLiteral(PARLOMEX_PATH),
                      {QStringLiteral("--data-dir"), folder, QStringLiteral("--server"),
                       QStringLiteral("127.0.0.1:1")});
        QVERIFY(program.waitForStarted());
        const QStringList paths{"Data/opt.dat",     "Data/font.dat",         "Data/favorite.dat",
                                "Data/country.dat", "Data/Lang/english.txt", "Data/Sound/Connect.wav",
                                "WebPages/Images"};
        const auto seeded = [&] {
            for (const QString &path : paths)
                if (!QFileInfo::exists(folder + QLatin1Char('/') + path))
                    return false;
            return true;
        };
        // Polls for up to a minute until every listed path exists, the Images folder included.
        QVERIFY(QTest::qWaitFor(seeded, 60000));
        // Still running shows seeding finished without the program quitting; it is killed because
        // it never ends by itself.
        QVERIFY(program.state() == QProcess::Running);
        program.kill();
        program.waitForFinished();
    }

    void badServerOptionIsRefused()
    {
        QTemporaryDir dir;
        QByteArray errors;
        // Port 99999 is above 65535, so the option is malformed; the test expects exit code 2 and
        // standard-error text naming the option.
        QCOMPARE(Run({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                      QStringLiteral("host:99999")},
                     &errors),
                 2);
        QVERIFY(errors.contains("parlomex: --server"));
    }
};

QTEST_GUILESS_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
