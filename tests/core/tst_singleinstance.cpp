/*
 * Checks that one folder admits a single running claim: a second claim on the same folder fails
 * and makes the first instance emit ActivationRequested. Different folders get different server
 * names and can both be claimed, and a claim ends with its object, so the folder can be claimed
 * again.
 */
#include "SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsOverAndEnds();
    void twoFoldersRunSideBySide();
    void releasedFolderCanBeClaimedAgain();
};

void TestSingleInstance::secondStartHandsOverAndEnds()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QVERIFY(first.Claim());
    // The spy is set up after the first claim and before the second instance exists, so it counts
    // only the activation the second start causes.
    QSignalSpy activations(&first, &SingleInstance::ActivationRequested);

    SingleInstance second(folder.path());
    QVERIFY(!second.Claim());
    // The request reaches the first instance through the event loop, so QTRY_COMPARE keeps
    // processing events until the count reaches one or it times out.
    QTRY_COMPARE(activations.size(), 1);
}

void TestSingleInstance::twoFoldersRunSideBySide()
{
    QTemporaryDir one;
    QTemporaryDir two;
    SingleInstance first(one.path());
    SingleInstance second(two.path());
    QVERIFY(first.Claim());
    QVERIFY(second.Claim());
    QVERIFY(SingleInstance::ServerName(one.path()) != SingleInstance::ServerName(two.path()));
}

void TestSingleInstance::releasedFolderCanBeClaimedAgain()
{
    QTemporaryDir folder;
    {
        SingleInstance first(folder.path());
        // The inner block destroys this instance before the next claim, which is what frees the
        // folder.
        QVERIFY(first.Claim());
    }
    SingleInstance again(folder.path());
    QVERIFY(again.Claim());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
