#include "MessageBoxDialogs.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A plain top-level window at a place, shown.
std::unique_ptr<QWidget> ShownWindow(const QRect &geometry)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setGeometry(geometry);
    window->show();
    return window;
}

} // namespace

// Windows kept on the screen, boxes over the window that asks, places kept between runs.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 800, 600);
        QTest::newRow("inside stays") << QRect(100, 100, 200, 150) << QRect(100, 100, 200, 150);
        QTest::newRow("left of the screen") << QRect(-150, 40, 200, 150) << QRect(0, 40, 200, 150);
        QTest::newRow("past the right edge") << QRect(700, 40, 200, 150) << QRect(600, 40, 200, 150);
        QTest::newRow("below the bottom") << QRect(100, 500, 200, 150) << QRect(100, 450, 200, 150);
        QTest::newRow("above the top") << QRect(100, -30, 200, 150) << QRect(100, 0, 200, 150);
        QTest::newRow("far away") << QRect(5000, 4000, 200, 150) << QRect(600, 450, 200, 150);
        // Too big to fit: the title bar's corner stays reachable.
        QTest::newRow("larger than the screen") << QRect(-50, -50, 900, 700) << QRect(0, 0, 900, 700);
        QTest::newRow("larger, past the bottom right") << QRect(300, 300, 900, 700) << QRect(0, 0, 900, 700);
    }

    void fitInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, fitted);
        QCOMPARE(FitInside(frame, QRect(0, 0, 800, 600)), fitted);
    }

    // A shown window placed partly off the screen comes back whole, keeping its size.
    void keepOnScreenMovesAShownWindowBack()
    {
        const QRect available = Available();
        const auto window = ShownWindow(QRect(available.left() - 120, available.bottom() - 40, 300, 200));
        KeepOnScreen(*window);
        QVERIFY(available.contains(window->frameGeometry()));
        QCOMPARE(window->size(), QSize(300, 200));
        QCOMPARE(window->frameGeometry().left(), available.left());
    }

    // A window just shown is kept on the screen while the window manager settles it (a
    // title bar added above it pushes it up); once settled, where the user puts it is
    // the user's choice.
    void aWindowJustShownIsKeptOnTheScreenWhileItSettles()
    {
        const QRect available = Available();
        const auto window = ShownWindow(QRect(available.left() + 100, available.top() + 100, 300, 200));
        KeepOnScreenAfterShow(*window);
        window->move(available.left() + 100, available.top() - 40);
        QVERIFY(QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }));
        QVERIFY(QTest::qWaitFor(
            [&] { return !window->findChild<QObject *>(QStringLiteral("FrameSettleWatcher")); }));
        window->move(available.left() - 50, available.top() + 100);
        QCoreApplication::processEvents();
        QVERIFY2(window->frameGeometry().left() < available.left(), qPrintable(QDebug::toString(window->pos())));
    }

    // A window too narrow for its title grows until the title fits beside the frame's
    // buttons; a wide one keeps its width.
    void narrowWindowsGrowForTheirTitle()
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Parlomex"));
        QWidget narrow(nullptr, Qt::Window);
        narrow.setWindowTitle(QStringLiteral("Create Custom Message For Buddy List"));
        narrow.resize(200, 120);
        WidenForTitle(narrow);
        QFont bold = narrow.font();
        bold.setBold(true);
        const int title =
            QFontMetrics(bold).horizontalAdvance(narrow.windowTitle() + QStringLiteral(" \u2014 Parlomex"));
        QVERIFY2(narrow.width() > title, qPrintable(QStringLiteral("%1 for %2").arg(narrow.width()).arg(title)));
        QCOMPARE(narrow.height(), 120);

        QWidget wide(nullptr, Qt::Window);
        wide.setWindowTitle(QStringLiteral("Profile..."));
        wide.resize(700, 500);
        WidenForTitle(wide);
        QCOMPARE(wide.size(), QSize(700, 500));
    }

    // Places survive the program (a new reader sees them); a peer's name is a key of
    // its own whatever it holds; nothing kept, or something unreadable, is no place.
    void positionsAreKeptBetweenRuns()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Data")));
        QCOMPARE(WindowPositions(folder).Read(QStringLiteral("main")), std::nullopt);

        const auto first = ShownWindow(QRect(120, 80, 300, 200));
        const auto second = ShownWindow(QRect(200, 150, 320, 240));
        {
            WindowPositions positions(folder);
            positions.Write(QStringLiteral("conversation"), QStringLiteral("a/b%c"), *first);
            positions.Write(QStringLiteral("conversation"), QStringLiteral("a"), *second);
        }
        const WindowPositions again(folder);
        const std::optional<WindowPositions::Place> slash = again.Read(QStringLiteral("conversation"), QStringLiteral("a/b%c"));
        QVERIFY(slash);
        QCOMPARE(slash->position, first->pos());
        QCOMPARE(slash->size, QSize(300, 200));
        const std::optional<WindowPositions::Place> plain = again.Read(QStringLiteral("conversation"), QStringLiteral("a"));
        QVERIFY(plain);
        QCOMPARE(plain->position, second->pos());
        QCOMPARE(plain->size, QSize(320, 240));

        QWidget restored(nullptr, Qt::Window);
        QVERIFY(again.Restore(restored, QStringLiteral("conversation"), QStringLiteral("a")));
        QCOMPARE(restored.pos(), second->pos());
        QCOMPARE(restored.size(), QSize(320, 240));
        QVERIFY(!again.Restore(restored, QStringLiteral("conversation"), QStringLiteral("nobody")));

        {
            QSettings ini(folder + QStringLiteral("Data/windows.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("main/position"), QStringLiteral("nowhere"));
            ini.setValue(QStringLiteral("main/size"), QStringLiteral("huge"));
        }
        QCOMPARE(WindowPositions(folder).Read(QStringLiteral("main")), std::nullopt);
    }

    // The real boxes belong to the window that asks and are centred over it; without a
    // window that asks they belong to the main window; a hidden main window owns none.
    void boxesCentreOverTheWindowThatAsks_data()
    {
        QTest::addColumn<bool>("askedByTheOther");
        QTest::addColumn<bool>("mainVisible");
        QTest::addColumn<QString>("owner");
        QTest::newRow("the window that asks") << true << true << QStringLiteral("other");
        QTest::newRow("nobody asks: the main window") << false << true << QStringLiteral("main");
        QTest::newRow("the main window hidden") << false << false << QString();
    }

    void boxesCentreOverTheWindowThatAsks()
    {
        QFETCH(bool, askedByTheOther);
        QFETCH(bool, mainVisible);
        QFETCH(QString, owner);
        const QRect available = Available();
        const auto main = ShownWindow(QRect(available.left() + 20, available.top() + 20, 200, 300));
        main->setObjectName(QStringLiteral("main"));
        if (!mainVisible)
            main->hide();
        const auto other = ShownWindow(QRect(available.center() - QPoint(150, 100), QSize(300, 200)));
        other->setObjectName(QStringLiteral("other"));
        MessageBoxDialogs dialogs;
        dialogs.SetMainWindow(main.get());

        QRect boxFrame;
        QString boxOwner = QStringLiteral("(not shown)");
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxFrame = box->frameGeometry();
            boxOwner = box->parentWidget() ? box->parentWidget()->objectName() : QString();
            box->done(QMessageBox::Yes);
        });
        QVERIFY(dialogs.AskYesNo(Dialogs::Kind::Message, QStringLiteral("Leave?"),
                                 askedByTheOther ? other.get() : nullptr));
        QCOMPARE(boxOwner, owner);
        QVERIFY(available.contains(boxFrame));
        if (!owner.isEmpty()) {
            const QWidget *ownerWindow = owner == u"main" ? main.get() : other.get();
            const QPoint offset = boxFrame.center() - ownerWindow->frameGeometry().center();
            // Centred where the screen leaves room (the main window is at the screen's
            // corner: the box is kept inside the screen there).
            if (ownerWindow == other.get())
                QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QDebug::toString(offset)));
            else
                QVERIFY(boxFrame.intersects(ownerWindow->frameGeometry()));
        }
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
