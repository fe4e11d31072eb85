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
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PARLOMEX_PATH), arguments);
        if (!program.waitForFinished(60000))
            return -1;
        if (errors)
            *errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

private Q_SLOTS:
    void freshFolderIsPreparedAndSeeded()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/profile");
        QCOMPARE(Run({QStringLiteral("--data-dir"), folder}), 0);
        for (const char *path : {"Data/opt.dat", "Data/font.dat", "Data/favorite.dat", "Data/country.dat",
                                 "Data/Lang/english.txt", "Data/Sound/Connect.wav", "WebPages/Images"})
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(path)), path);
    }

    void badServerOptionIsRefused()
    {
        QTemporaryDir dir;
        QByteArray errors;
        QCOMPARE(Run({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--server"),
                      QStringLiteral("host:99999")},
                     &errors),
                 2);
        QVERIFY(errors.contains("parlomex: --server"));
    }
};

QTEST_GUILESS_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
