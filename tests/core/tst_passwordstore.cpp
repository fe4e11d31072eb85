#include "PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Remembered passwords: they survive a restart, the fallback file is the user's alone,
// and forgetting leaves nothing behind.
class TestPasswordStore : public QObject
{
    Q_OBJECT

private:
    // Each call builds a new store, as a new start of the program would.
    static QString ReadBack(const QString &folder, PasswordStore::Backend backend, const QString &name)
    {
        PasswordStore store(folder, backend);
        QString result = QStringLiteral("<no answer>");
        bool answered = false;
        store.Read(name, [&](const QString &password) {
            result = password;
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, 60000))
            return QStringLiteral("<no answer>");
        return result;
    }

    static bool Call(const QString &folder, PasswordStore::Backend backend,
                     const std::function<void(PasswordStore &, PasswordStore::Done)> &call)
    {
        PasswordStore store(folder, backend);
        bool ok = false;
        bool answered = false;
        call(store, [&](bool result) {
            ok = result;
            answered = true;
        });
        return QTest::qWaitFor([&] { return answered; }, 60000) && ok;
    }

    static bool Write(const QString &folder, PasswordStore::Backend backend, const QString &name,
                      const QString &password)
    {
        return Call(folder, backend, [&](PasswordStore &store, PasswordStore::Done done) {
            store.Write(name, password, done);
        });
    }

    static bool Forget(const QString &folder, PasswordStore::Backend backend, const QString &name)
    {
        return Call(folder, backend,
                    [&](PasswordStore &store, PasswordStore::Done done) { store.Forget(name, done); });
    }

    // Read and write for the owner, nothing for anyone else. (Qt also reports the
    // running user's own flags, which are the owner's here.)
    static QFile::Permissions OthersAndOwner(const QString &path)
    {
        return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Data")));
    }

    void survivesARestart_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("file") << static_cast<int>(PasswordStore::Backend::File);
        // Whichever answers on this machine: the keyring, or the file when there is none.
        QTest::newRow("keyring or file") << static_cast<int>(PasswordStore::Backend::Keyring);
    }

    void survivesARestart()
    {
        QFETCH(int, backend);
        const auto kind = static_cast<PasswordStore::Backend>(backend);
        const QString folder = m_dir->path();
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("alice")), QString());
        QVERIFY(Write(folder, kind, QStringLiteral("alice"), QStringLiteral("s3cret ü\"\\")));
        QVERIFY(Write(folder, kind, QStringLiteral("Bob"), QStringLiteral("other")));
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("alice")), QStringLiteral("s3cret ü\"\\"));
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("Bob")), QStringLiteral("other"));
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("bob")), QString());

        QVERIFY(Write(folder, kind, QStringLiteral("alice"), QStringLiteral("changed")));
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("alice")), QStringLiteral("changed"));

        QVERIFY(Forget(folder, kind, QStringLiteral("alice")));
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("alice")), QString());
        QCOMPARE(ReadBack(folder, kind, QStringLiteral("Bob")), QStringLiteral("other"));
        QVERIFY(Forget(folder, kind, QStringLiteral("Bob")));
        QVERIFY(Forget(folder, kind, QStringLiteral("never stored")));
        // Nothing left anywhere: the fallback file goes with its last name.
        QVERIFY(!QFile::exists(PasswordStore(folder, kind).FilePath()));
    }

    void theFileIsTheUsersAlone()
    {
        const QString folder = m_dir->path();
        const QString path = PasswordStore(folder, PasswordStore::Backend::File).FilePath();
        QCOMPARE(path, QDir(folder).filePath(QStringLiteral("Data/passwords.dat")));
        QVERIFY(Write(folder, PasswordStore::Backend::File, QStringLiteral("alice"), QStringLiteral("pw1")));
        QCOMPARE(OthersAndOwner(path), QFile::ReadOwner | QFile::WriteOwner);
        // Widened by someone else: the next write makes it the user's alone again.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ReadGroup));
        QVERIFY(Write(folder, PasswordStore::Backend::File, QStringLiteral("bob"), QStringLiteral("pw2")));
        QCOMPARE(OthersAndOwner(path), QFile::ReadOwner | QFile::WriteOwner);
    }

    void aDamagedFileRemembersNothingAndIsReplaced()
    {
        const QString folder = m_dir->path();
        const QString path = QDir(folder).filePath(QStringLiteral("Data/passwords.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"alice\": 12, broken");
        file.close();
        QCOMPARE(ReadBack(folder, PasswordStore::Backend::File, QStringLiteral("alice")), QString());
        QVERIFY(Write(folder, PasswordStore::Backend::File, QStringLiteral("alice"), QStringLiteral("pw")));
        QCOMPARE(ReadBack(folder, PasswordStore::Backend::File, QStringLiteral("alice")),
                 QStringLiteral("pw"));
    }

    void callbacksNeverRunInsideTheCall()
    {
        // The login panel may call from inside a slot of its own: the answer must come
        // from the event loop, not re-enter the caller.
        PasswordStore store(m_dir->path(), PasswordStore::Backend::File);
        bool answered = false;
        store.Read(QStringLiteral("alice"), [&](const QString &) { answered = true; });
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
    }

    void aStoreDestroyedFirstCallsNothing()
    {
        bool answered = false;
        {
            PasswordStore store(m_dir->path(), PasswordStore::Backend::File);
            store.Read(QStringLiteral("alice"), [&](const QString &) { answered = true; });
        }
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
