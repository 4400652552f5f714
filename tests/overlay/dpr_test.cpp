// The windows at a device pixel ratio of 1.5 (QT_SCREEN_SCALE_FACTORS) on a private X server:
// logical pixels for windows, physical ones for capture rectangles and popup items.
#include "overlay/overlay.h"
#include "overlay/popup_layer.h"
#include "overlay/recording_platform.h"
#include "overlay/region_picker.h"
#include "support/subtitle_window.h"
#include "support/x11_client.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace tirven::overlay {
namespace {

using testing::xid;

TEST(Ratio15, ScreenIsScaled) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
    // The server's 1920 x 1080 pixels divided by 1.5.
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 720));
}

TEST(Ratio15, PickerReportsPhysicalPixels) {
    testing::RecordingPlatform platform;
    RegionPicker picker(LayerDeps{platform});
    QSignalSpy picked(&picker, &RegionPicker::picked);
    picker.start("Altyazının çıktığı şeridi seç");
    QTest::mousePress(&picker, Qt::LeftButton, {}, {100, 200});
    QTest::mouseMove(&picker, {500, 250});
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, {500, 250});
    ASSERT_EQ(picked.size(), 1);
    // Both end points belong to the selection: 500 - 100 + 1 = 401 and 250 - 200 + 1 = 51.
    EXPECT_EQ(picked.at(0).at(0).toRect(), QRect(100, 200, 401, 51));
    // The corner is multiplied by 1.5. The size would be 601.5 x 76.5 and is reported as whole
    // pixels, 601 x 76.
    EXPECT_EQ(picked.at(0).at(1).value<QList<int>>(), (QList<int>{150, 300, 601, 76}));
}

TEST(Ratio15, PopupBoxesFromPhysicalPixels) {
    testing::RecordingPlatform platform;
    PopupLayer layer(LayerDeps{platform});
    layer.set_items({{1, {300, 600, 150, 30}, {{std::nullopt, "Exit", "Çıkış"}}}});
    ASSERT_EQ(layer.items().size(), 1u);
    // The item is 200, 400, 100 x 20 in logical pixels. The box is wider than the item and centred
    // on it, 250 - 280 / 2 = 110, and starts 4 px above it.
    const QRectF box = layer.items()[0].box;
    EXPECT_EQ(box.left(), 110);
    EXPECT_EQ(box.top(), 396);
    EXPECT_EQ(box.width(), 280);
}

TEST(Ratio15, OverlayFontAndNativeGeometry) {
    config::Settings settings(config::Json{{"overlay", {{"animations", false}}}});
    testing::RecordingPlatform platform;
    Overlay overlay(settings.section("overlay"), LayerDeps{platform});
    overlay.set_text_h(45);  // physical: 30 logical, 27.6 at 92 %
    // The fraction is cut off, not rounded: 27.6 gives 27.
    EXPECT_EQ(overlay.font_px(), 27);
    overlay.set_capture({100, 500, 800, 60});
    overlay.show_segments({{.speaker = std::nullopt, .tr = "Merhaba"}});
    testing::X11Client x;
    testing::sync_display();
    auto* geo = xcb_get_geometry_reply(x.connection(), xcb_get_geometry(x.connection(), xid(overlay)), nullptr);
    ASSERT_NE(geo, nullptr);
    // The 800 px strip gives a window 816 logical pixels wide, which is 1224 physical ones.
    EXPECT_EQ(geo->width, 816 * 3 / 2);  // the X window is in physical pixels
    EXPECT_EQ(geo->x, qRound(overlay.x() * 1.5));
    // xcb replies are allocated with malloc and belong to the caller.
    std::free(geo);
}

}  // namespace
}  // namespace tirven::overlay

#include "overlay/app_main.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // Qt reads the variable while QApplication is constructed, so it is set in the callback that
    // runs before that.
    return tirven::testing::run_gui_tests_on_own_server(argc, argv, [] { setenv("QT_SCREEN_SCALE_FACTORS", "1.5", 1); });
}
