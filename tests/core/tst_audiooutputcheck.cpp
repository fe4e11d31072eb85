#include "AudioOutputCheck.h"

#include <QTest>

// The start-up audio check on the machine the tests run on.
class TestAudioOutputCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noOutputDeviceIsNotAFailure()
    {
        const std::optional<QString> problem = AudioOutputProblem();
        if (!HasAudioOutput()) {
            QVERIFY(!problem.has_value());
            return;
        }
        // With a device, either it opens or the user is told why.
        if (problem)
            QVERIFY(problem->startsWith(QStringLiteral("Can't initialize device\n(error code: ")));
    }
};

QTEST_MAIN(TestAudioOutputCheck)
#include "tst_audiooutputcheck.moc"
