// Start-up work left until the strip's first frame: never before the window
// is exposed, always from the event loop, never after its context has gone.
#include "platform/firstFrame.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

class tst_firstFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsAfterTheFirstFrame_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden") << false;
    }

    void runsAfterTheFirstFrame()
    {
        QFETCH(bool, shown);
        QWidget window;
        window.resize(200, 20);
        QObject context;
        bool exposedThen = false;
        int runs = 0;
        platform::afterFirstFrame(&window, &context, [&] {
            exposedThen = window.windowHandle() && window.windowHandle()->isExposed();
            ++runs;
        });
        if (shown)
            window.show();
        // Asked for inside a start, so never at once.
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QCOMPARE(exposedThen, shown);
        QTest::qWait(0);
        QCOMPARE(runs, 1);
    }

    void nothingRunsOnceTheContextIsGone()
    {
        QWidget window;
        window.resize(200, 20);
        auto context = std::make_unique<QObject>();
        bool ran = false;
        platform::afterFirstFrame(&window, context.get(), [&] { ran = true; });
        window.show();
        context.reset();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(tst_firstFrame)
#include "tst_firstFrame.moc"
