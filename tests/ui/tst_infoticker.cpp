#include "InfoTicker.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

const QString kText = QStringLiteral("Welcome to the service: rooms, contacts and conversations");
// Shorter than the ticker, and with ink up to its last pixels: a step that repainted
// too little would leave a trail behind it.
const QString kShortText = QStringLiteral("News HH");

// A top-level window holding a ticker, shown and exposed, as the main window holds it.
struct TickerWindow
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    InfoTicker *ticker = new InfoTicker(window.get());

    TickerWindow()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QWidget(window.get()), 1);
        layout->addWidget(ticker);
        window->resize(300, 120);
    }

    bool Show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Waits until the scroll has moved the text by more than `pixels`.
    bool WaitScrolled(int pixels)
    {
        const int from = ticker->Offset();
        return QTest::qWaitFor([&] { return ticker->Offset() < from - pixels; }, 10000);
    }

    // What the window's backing store holds where the ticker is: what the screen shows,
    // built up from the partial repaints.
    QImage OnScreen() const
    {
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        const QRect band(ticker->mapTo(window.get(), QPoint(0, 0)), ticker->size());
        return shot.copy(band).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

class TestInfoTicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing moves while the ticker cannot be seen; the pass waits and goes on from
    // where it was once it can.
    void pausesWhileUnseen_data()
    {
        using Act = std::function<void(TickerWindow &)>;
        QTest::addColumn<Act>("away");
        QTest::addColumn<Act>("back");
        QTest::newRow("ticker hidden") << Act([](TickerWindow &w) { w.ticker->hide(); })
                                       << Act([](TickerWindow &w) { w.ticker->show(); });
        QTest::newRow("window hidden") << Act([](TickerWindow &w) { w.window->hide(); })
                                       << Act([](TickerWindow &w) { w.window->show(); });
        QTest::newRow("window minimized") << Act([](TickerWindow &w) { w.window->showMinimized(); })
                                          << Act([](TickerWindow &w) { w.window->showNormal(); });
    }

    void pausesWhileUnseen()
    {
        QFETCH(std::function<void(TickerWindow &)>, away);
        QFETCH(std::function<void(TickerWindow &)>, back);
        TickerWindow w;
        QVERIFY(w.Show());
        w.ticker->Start(kText);
        QVERIFY(w.ticker->Ticking());
        QVERIFY(w.WaitScrolled(InfoTicker::StepPixels));

        away(w);
        QVERIFY(!w.ticker->Ticking());
        QTest::qWait(100); // the platform's own answer to the change arrives later
        QVERIFY(!w.ticker->Ticking());
        QVERIFY(w.ticker->Running()); // the pass is kept, so no new text is started over it
        const int paused = w.ticker->Offset();

        back(w);
        QVERIFY(QTest::qWaitFor([&] { return w.ticker->Ticking(); }));
        QCOMPARE(w.ticker->Offset(), paused);
        QVERIFY(w.WaitScrolled(InfoTicker::StepPixels));
    }

    // A text that arrives while the ticker is hidden waits for it to be shown.
    void startWhileHidden()
    {
        TickerWindow w;
        QVERIFY(w.Show());
        w.ticker->hide();
        w.ticker->Start(kText);
        QVERIFY(w.ticker->Running());
        QVERIFY(!w.ticker->Ticking());
        w.ticker->show();
        QVERIFY(w.ticker->Ticking());
        QVERIFY(w.WaitScrolled(InfoTicker::StepPixels));
    }

    // Each step moves the text left; the pass ends, once, when its last pixel has gone.
    void passEndsWhenTheTextHasGone()
    {
        TickerWindow w;
        QVERIFY(w.Show());
        QSignalSpy finished(w.ticker, &InfoTicker::PassFinished);
        // The steps are driven by hand: no events are handled, so the timer never fires.
        w.ticker->Start(kText);
        const int start = w.ticker->Offset();
        QCOMPARE(start, w.ticker->width());
        const int textWidth = w.ticker->fontMetrics().horizontalAdvance(kText);
        int steps = 0;
        while (w.ticker->Running() && steps < 10000) {
            w.ticker->Step();
            ++steps;
            QCOMPARE(w.ticker->Offset(), start - steps * InfoTicker::StepPixels);
        }
        QCOMPARE(finished.size(), 1);
        QVERIFY(!w.ticker->Ticking());
        QVERIFY(w.ticker->Offset() + textWidth < 0);
        QVERIFY(w.ticker->Offset() + textWidth >= -InfoTicker::StepPixels - 1);
    }

    // The partial repaints leave on screen exactly what a whole repaint draws: the text
    // at its place and no trail of earlier places.
    void screenMatchesAWholeRepaint()
    {
        TickerWindow w;
        QVERIFY(w.Show());
        w.ticker->Start(kShortText);
        QVERIFY(w.WaitScrolled(w.ticker->width() / 2));
        w.ticker->Stop();
        // The last step's repaint reaches the backing store.
        QVERIFY(QTest::qWaitFor([&] {
            return w.OnScreen() == w.ticker->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }));
        const QImage shown = w.OnScreen();
        // The band holds text, and only where the text is.
        const QRgb background = qRgb(255, 255, 225);
        int textPixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) == background)
                    continue;
                ++textPixels;
                QVERIFY2(x >= w.ticker->Offset(), qPrintable(QStringLiteral("ink at x=%1").arg(x)));
            }
        }
        QVERIFY(textPixels > 50);
    }
};

QTEST_MAIN(TestInfoTicker)
#include "tst_infoticker.moc"
