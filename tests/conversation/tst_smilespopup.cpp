/*
 * Drives the smiley picker as a real window beside a small composer, checking its placement and
 * look, its grid of pictures, the code a click appends to the send box and the picker's deletion
 * of itself. One TDM over a temporary folder and one TResForm built from it serve every test. Each
 * test builds its own Composer and opens the picker through TFrmSmilesPopup::Open with that send
 * box and button. Because the picker is freed by deferred deletion, tests flush those events
 * before checking that their QPointer has gone null.
 */
#include "TDM.h"
#include "TFrmSmilesPopup.h"
#include "TResForm.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The smiley picker: where it opens, what a click puts into the send box, and that it
// goes away by itself.
class TestSmilesPopup : public QObject
{
    Q_OBJECT

private:
    // A window with a send box and the smiley button below it, as the conversation
    // window has them.
    struct Composer
    {
        // The window sits well down the screen so that a 250-pixel-high picker opened above the
        // button has room there.
        Composer()
        {
            auto *layout = new QVBoxLayout(&window);
            sendBox = new QTextEdit(&window);
            button = new QPushButton(QStringLiteral(":-)"), &window);
            layout->addWidget(sendBox);
            layout->addWidget(button);
            window.setGeometry(300, 400, 320, 200);
            window.show();
        }
        QWidget window;
        QTextEdit *sendBox = nullptr;
        QPushButton *button = nullptr;
    };

    // Objects handed to deleteLater die only when DeferredDelete events are processed; sending
    // them here lets a QPointer turn null without running an event loop.
    static void FreeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir m_folder;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TResForm> m_res;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_dm = std::make_unique<TDM>(m_folder.path() + u'/');
        m_res = std::make_unique<TResForm>(*m_dm);
    }

    void cleanupTestCase()
    {
        // The form goes before the TDM it was constructed from, the reverse of the order in
        // initTestCase.
        m_res.reset();
        m_dm.reset();
    }

    void opensAboveTheButton()
    {
        Composer composer;
        QPointer<TFrmSmilesPopup> picker = TFrmSmilesPopup::Open(*m_res, composer.sendBox, composer.button);
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->size(), QSize(232, 250));
        const QPoint buttonTop = composer.button->mapToGlobal(QPoint(0, 0));
        QCOMPARE(picker->geometry().left(), buttonTop.x());
        // The picker's bottom edge meets the button's top; geometry().bottom() is top + height -
        // 1, so top + height is what is compared with the button's top y.
        QCOMPARE(picker->geometry().top() + picker->height(), buttonTop.y());
        QVERIFY(picker->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(picker->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(picker->palette().color(QPalette::Window), QColor(0xC1, 0xDA, 0xF2));
        picker->close();
    }

    void picturesInNineRowsOfEight()
    {
        Composer composer;
        QPointer<TFrmSmilesPopup> picker = TFrmSmilesPopup::Open(*m_res, composer.sendBox, composer.button);
        const auto images = picker->findChildren<QToolButton *>();
        // 72 pictures, nine rows of eight.
        QCOMPARE(images.size(), 72);
        const auto at = [&](int n) {
            // Buttons are found by name, Image01 to Image72 with two zero-padded digits; a missing
            // name gives an empty rect, which fails the size check.
            auto *image = picker->findChild<QToolButton *>(QStringLiteral("Image%1").arg(n, 2, 10, QLatin1Char('0')));
            return image ? image->geometry() : QRect();
        };
        for (int n = 1; n <= 72; ++n) {
            const QRect place = at(n);
            QCOMPARE(place.size(), QSize(24, 24));
            QVERIFY(picker->rect().contains(place));
            // Numbered row by row from the top left.
            QCOMPARE(place.left(), at(1 + (n - 1) % 8).left());
            QCOMPARE(place.top(), at(1 + 8 * ((n - 1) / 8)).top());
            // Neighbours never overlap: each picture starts right of the one before it in its row
            // and below the one above it.
            if (n % 8 != 1)
                QVERIFY(place.left() > at(n - 1).right());
            if (n > 8)
                QVERIFY(place.top() > at(n - 8).bottom());
        }
        // Picture 7's icon must equal the resource's smiley 7; both are converted to ARGB32 so
        // that only their pixels are compared.
        const QImage shown = picker->findChild<QToolButton *>(QStringLiteral("Image07"))->icon().pixmap(24, 24).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 m_res->SmileyPicture(7).convertToFormat(QImage::Format_ARGB32));
        picker->close();
    }

    void clickPutsTheCodeAtTheEndOfTheSendBox_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("code");
        // The inserted code is a bar followed by the picture's two-digit number.
        QTest::newRow("first") << QStringLiteral("Image01") << QStringLiteral("|01");
        QTest::newRow("seventh") << QStringLiteral("Image07") << QStringLiteral("|07");
        QTest::newRow("last") << QStringLiteral("Image72") << QStringLiteral("|72");
    }

    void clickPutsTheCodeAtTheEndOfTheSendBox()
    {
        QFETCH(QString, image);
        QFETCH(QString, code);
        Composer composer;
        // Focus starts on the button, so the check below shows the click handing focus back to the
        // send box.
        composer.button->setFocus();
        composer.sendBox->setPlainText(QStringLiteral("see\nyou"));
        QTextCursor start(composer.sendBox->document());
        composer.sendBox->setTextCursor(start); // the caret elsewhere than at the end
        QPointer<TFrmSmilesPopup> picker = TFrmSmilesPopup::Open(*m_res, composer.sendBox, composer.button);
        auto *picture = picker->findChild<QToolButton *>(image);
        QVERIFY(picture);
        QTest::mouseClick(picture, Qt::LeftButton);

        // The code goes after the last character, not at the caret left at the start.
        QCOMPARE(composer.sendBox->toPlainText(), QStringLiteral("see\nyou") + code);
        // characterCount includes the document's closing paragraph separator, so minus one is the
        // end of the text, where the caret must finish.
        QCOMPARE(composer.sendBox->textCursor().position(), composer.sendBox->document()->characterCount() - 1);
        // Right after the click the picker is either already gone or hidden, since its deletion is
        // deferred.
        QVERIFY(!picker || !picker->isVisible());
        // The send box is its window's focus widget, whichever window the system
        // activates next.
        QCOMPARE(composer.window.focusWidget(), composer.sendBox);
        FreeClosedWindows();
        QVERIFY(!picker);
    }

    void losingActivationFreesThePicker()
    {
        Composer composer;
        QPointer<TFrmSmilesPopup> picker = TFrmSmilesPopup::Open(*m_res, composer.sendBox, composer.button);
        // The event is sent directly, so the test does not depend on the window system activating
        // another window.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(picker, &deactivate);
        FreeClosedWindows();
        QVERIFY(!picker);
        // Losing activation inserts nothing.
        QCOMPARE(composer.sendBox->toPlainText(), QString());
    }

    void sendBoxGoneFirst()
    {
        auto composer = std::make_unique<Composer>();
        // Opened with no button at all, showing that Open accepts a null one.
        QPointer<TFrmSmilesPopup> picker = TFrmSmilesPopup::Open(*m_res, composer->sendBox, nullptr);
        // Deleting the QTextEdit removes it from its parent, so the later destruction of the
        // window does not delete it a second time.
        delete composer->sendBox;
        picker->ImageClick(3); // nothing to write into; no crash
        FreeClosedWindows();
        // The click still frees the picker, even with no send box to write into.
        QVERIFY(!picker);
    }
};

QTEST_MAIN(TestSmilesPopup)
#include "tst_smilespopup.moc"
