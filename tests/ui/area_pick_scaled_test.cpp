// Picking the strip with the mouse on a screen scaled to 150 %: the stored and logged logical and
// physical rectangles, and the overlay placed by the logical one.
#include "main_window_fixture.h"

#include "overlay/overlay.h"
#include "overlay/region_picker.h"
#include "support/log_capture.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QScreen>
#include <QTest>

using namespace tirven;
namespace tt = tirven::testing;

// The picker works in logical pixels, while the capture and the worker take physical ones. At
// ratio 1.5 the logical strip 0, 900, 1920, 140 becomes 0, 1350, 2880, 210.
TEST(AreaPickScaled, TheStripIsStoredInBothFormsAndLogged) {
    tt::LogCapture log;
    tt::Fakes f;
    tirven::testing::TestWindow w(tt::settings_with({{"rect", nullptr}}), f.deps());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.models_ready(); }, 20000));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each expected number below rests on this ratio and screen size, so a differently configured
    // display stops the test here.
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));

    // No strip is stored yet ("rect" is null), so this toggle brings up the picker.
    w.toggle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.picker()->isVisible(); }, 5000));
    // With the picker at the origin, widget-local mouse positions equal screen positions.
    ASSERT_EQ(w.picker()->geometry().topLeft(), QPoint(0, 0));
    // Both end pixels count: 0 to 1919 gives width 1920, and 900 to 1039 gives height 140.
    QTest::mousePress(w.picker(), Qt::LeftButton, {}, {0, 900});
    QTest::mouseMove(w.picker(), {1919, 1039});  // corners included
    QTest::mouseRelease(w.picker(), Qt::LeftButton, {}, {1919, 1039});

    EXPECT_TRUE(log.contains("INFO ui: alan seçildi mantıksal=[0, 900, 1920, 140] fiziksel=[0, 1350, 2880, 210]"));
    EXPECT_EQ(w.s().top().get("rect"), config::Json({0, 1350, 2880, 210}));
    EXPECT_EQ(w.s().top().get("rect_logical"), config::Json({0, 900, 1920, 140}));
    ASSERT_TRUE(w.running());
    EXPECT_EQ(w.worker()->rect_phys.load(), (loop::Rect{0, 1350, 2880, 210}));
    EXPECT_EQ(w.overlay()->capture(), QRect(0, 900, 1920, 140));
    w.toggle();
}
