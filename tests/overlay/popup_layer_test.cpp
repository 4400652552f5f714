// The popup layer: its boxes as a table, its lifecycle, the mask without a compositor, drawing
// order, and items arriving queued from another thread.
#include "overlay/popup_layer.h"
#include "overlay/popup_layout.h"
#include "overlay/recording_platform.h"
#include "support/subtitle_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace tirven::overlay {
namespace {

using text::TranslatedSegment;
using watcher::PopupItem;

const QRect GEO(0, 0, 1920, 1080);

// The four cases agree with a size of 0.62 times the height each segment gets, cut to a whole
// pixel and held between 15 and 46. A height of 60 shared by two segments gives 30 each, 18.6, so
// 18. With no segments the count acts as one, so a height of 40 gives 24.8 and then 24, with no
// division by zero.
TEST(PopupLayout, FontSize) {
    struct Case {
        const char* name;
        QRect rect;
        int segments;
        int want;
    };
    const Case cases[] = {
        {"62 capped at 46", {0, 0, 300, 100}, 1, 46},
        {"6.2 raised to 15", {0, 0, 300, 10}, 1, 15},
        {"two segments share the height: 18.6", {0, 0, 300, 60}, 2, 18},
        {"no segments: the full height", {0, 0, 300, 40}, 0, 24},
    };
    for (const Case& c : cases) EXPECT_EQ(popup_frame(c.rect, c.segments, GEO, 1.0).font_px, c.want) << c.name;
}

TEST(PopupLayout, Boxes) {
    struct Case {
        const char* name;
        QRect rect;
        double dpr;
        double doc_h;
        QRectF found;
        QRectF box;
    };
    // The expected boxes follow from a few numbers. The width is the larger of 280 and the found
    // width plus 24, centred on the found text. The top is 4 above it. The height is the larger of
    // the found height plus 8 and the document height plus 16. In the first case the found text is
    // centred on x 250, so the box starts at 250 - 140 = 110 and is 20 + 16 = 36 high.
    const Case cases[] = {
        {"ratio 1.5", {300, 600, 150, 30}, 1.5, 20, {200, 400, 100, 20}, {110, 396, 280, 36}},
        {"wide text: 12 px on each side", {500, 500, 600, 40}, 1.0, 20, {500, 500, 600, 40}, {488, 496, 624, 48}},
        {"near the left edge", {10, 500, 100, 40}, 1.0, 20, {10, 500, 100, 40}, {4, 496, 280, 48}},
        {"near the right edge: 4 px inside", {1850, 500, 60, 40}, 1.0, 20, {1850, 500, 60, 40}, {1636, 496, 280, 48}},
        {"wider than the screen: starts at 4", {0, 500, 1910, 40}, 1.0, 20, {0, 500, 1910, 40}, {4, 496, 1934, 48}},
        {"at the top of the screen", {800, 0, 200, 30}, 1.0, 20, {800, 0, 200, 30}, {760, -4, 280, 38}},
        {"a tall document grows the box downward", {800, 500, 200, 30}, 1.0, 90, {800, 500, 200, 30}, {760, 496, 280, 106}},
    };
    // Both steps are checked because the second takes the first's result: the frame turns physical
    // pixels into logical ones, 300 / 1.5 = 200, and the box is then clamped sideways only. A
    // right edge past 1916 moves the box back to 1920 - 4 - 280 = 1636, while the top may go to
    // -4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopupFrame f = popup_frame(c.rect, 1, GEO, c.dpr);
        EXPECT_EQ(f.found, c.found);
        EXPECT_EQ(popup_box(f, c.doc_h, GEO), c.box);
    }
}

// The default is one segment without a speaker, so tests that care only about position pass just a
// rectangle. An explicit empty list is different: it makes an item with nothing to write.
PopupItem item(QRect rect, QList<TranslatedSegment> segs = {{std::nullopt, "Open the door", "Kapıyı aç"}}) {
    // The leading 1 is the same for every item, so tests with two items also show that the layer
    // keeps both of them.
    return {1, rect, segs};
}

// Members are built in the order declared and destroyed in reverse, so platform_ exists before
// layer_ is given it and outlives it. Each test gets a new fixture, so the recorded calls start
// empty.
class PopupLayerTest : public ::testing::Test {
protected:
    testing::RecordingPlatform platform_;
    PopupLayer layer_{LayerDeps{platform_}};
};

// Walks one layer through empty, shown, replaced, hidden and shown again. The steps depend on each
// other: the last one can show that styling is not repeated only because the layer was styled
// earlier in the same test.
TEST_F(PopupLayerTest, Lifecycle) {
    layer_.set_items({});  // hidden: nothing happens
    EXPECT_FALSE(layer_.isVisible());
    EXPECT_TRUE(platform_.calls.empty());

    layer_.set_items({item({300, 600, 150, 30})});
    EXPECT_TRUE(layer_.isVisible());
    EXPECT_EQ(layer_.geometry(), QGuiApplication::primaryScreen()->geometry());
    // The order matters. Styling happens while the window is still hidden, and the raise comes
    // once it is visible, since the recorder would otherwise write "raise hidden". The recorder
    // answers false to the exclusion request, so this also shows that the layer appears regardless
    // of that answer.
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"style hidden topmost", "exclude", "raise"}));
    EXPECT_TRUE(layer_.topmost_timer().isActive());
    ASSERT_EQ(layer_.items().size(), 1u);
    EXPECT_EQ(layer_.items()[0].doc->toPlainText(), "Kapıyı aç");  // the English text is dropped

    // Emptied so that the next comparisons see only what the replacement does, not the calls of
    // the first show.
    platform_.calls.clear();
    layer_.set_items({item({100, 100, 200, 40}), item({900, 500, 200, 40})});  // replaced at once
    EXPECT_EQ(layer_.items().size(), 2u);
    EXPECT_TRUE(platform_.calls.empty());  // no raise outside the timer

    // An empty list is the way to hide the layer. It must also stop the timer that keeps the
    // window on top.
    layer_.set_items({});
    EXPECT_FALSE(layer_.isVisible());
    EXPECT_TRUE(layer_.items().empty());
    EXPECT_FALSE(layer_.topmost_timer().isActive());

    // The list was last cleared before the replacement, so an exact match on one "raise" also
    // proves that hiding the layer recorded nothing.
    layer_.set_items({item({300, 600, 150, 30})});  // styled once for the layer's life
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"raise"}));
}

// An item without segments still takes its place in the list, with an empty document, so positions
// in items() match those in the list passed in.
TEST_F(PopupLayerTest, SpeakersAndAnEmptyItem) {
    layer_.set_items({item({300, 600, 400, 60}, {{QString("Ayla"), "Wait", "Bekle"}, {std::nullopt, "Go", "Git"}}),
                      item({300, 800, 400, 30}, {})});
    ASSERT_EQ(layer_.items().size(), 2u);
    // The gap after the name is two non-breaking spaces in the markup, and toPlainText() turns
    // them into ordinary ones. The line break between segments comes back as a newline.
    EXPECT_EQ(layer_.items()[0].doc->toPlainText(), "Ayla  Bekle\nGit");
    EXPECT_EQ(layer_.items()[0].doc->defaultFont().pixelSize(), 18);
    EXPECT_EQ(layer_.items()[1].doc->toPlainText(), "");
}

TEST_F(PopupLayerTest, WithoutACompositorOnlyTheBoxesAreDrawn) {
    // Set before the first set_items(), so the layer meets a platform without compositing from its
    // first show.
    platform_.compositing = false;
    layer_.set_items({item({100, 100, 200, 40}), item({900, 500, 200, 40})});
    const QRegion mask = layer_.mask();
    for (const auto& it : layer_.items()) {
        EXPECT_TRUE(mask.contains(it.box.center().toPoint()));
        // The box has fractional coordinates and the mask whole ones, so the masked part may reach
        // past the box by at most one pixel on each side.
        EXPECT_TRUE(it.box.adjusted(-1, -1, 1, 1).contains(QRectF(mask.intersected(it.box.toAlignedRect()).boundingRect())));
    }
    // One item spans y 100 to 140 and the other y 500 to 540, so this point would be inside a
    // single rectangle drawn round both. It fails unless each box is masked on its own.
    EXPECT_FALSE(mask.contains(QPoint(600, 300)));  // between the boxes
}

TEST_F(PopupLayerTest, LaterItemIsDrawnOnTop) {
    // Both items have no segments, so no glyph can fall on the sampled pixels. Only fill and frame
    // colours are compared.
    layer_.set_items({item({100, 100, 300, 40}, {}), item({300, 110, 300, 40}, {})});
    const QRectF first = layer_.items()[0].box, second = layer_.items()[1].box;
    // Guards the test's own setup: if the boxes did not overlap at this point, the colour check
    // below would say nothing about drawing order.
    ASSERT_TRUE(second.contains(QPointF(first.right(), second.center().y())));
    // The boxes are in the layer's logical coordinates and pixelColor() takes image pixels, so the
    // two match at a screen ratio of 1.
    const QImage img = layer_.grab().toImage();
    // The first box's right frame line lies inside the second box: covered by its fill.
    const QColor at_edge = img.pixelColor(int(first.right()), int(second.center().y()));
    // Blue tells the two apart: the fill stays below 60 and an uncovered frame line is above 100.
    // The second sample proves that the first threshold is not met simply because no frame is
    // drawn.
    EXPECT_LT(at_edge.blue(), 60);
    const QColor own_edge = img.pixelColor(int(first.left()), int(first.center().y()));
    EXPECT_GT(own_edge.blue(), 100);  // an uncovered frame line
}

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of the same file, or the
// signal has no definition at link time.
class Watcher : public QObject {
    Q_OBJECT
signals:
    void show(const QList<tirven::watcher::PopupItem>& items);
};

TEST_F(PopupLayerTest, ItemsArriveQueuedFromAnotherThread) {
    QThread thread;
    Watcher watcher;
    // Must happen while the watcher still belongs to the calling thread, because an object can be
    // pushed to another thread but not pulled from one.
    watcher.moveToThread(&thread);
    // A queued connection copies the list into an event for the layer's thread, so the temporary
    // list in the emitting lambda may die at once and set_items() still touches the widget on its
    // own thread.
    QObject::connect(&watcher, &Watcher::show, &layer_, &PopupLayer::set_items, Qt::QueuedConnection);
    thread.start();
    // The watcher lives in the other thread, so the lambda is queued there and the signal is
    // emitted from that thread, not from the test's.
    QMetaObject::invokeMethod(&watcher, [&] { emit watcher.show({item({300, 600, 150, 30})}); });
    // The queued call runs only when this thread handles its events, so the wait has to process
    // them. It is an EXPECT so that a failure still reaches the shutdown below.
    EXPECT_TRUE(testing::spin_until([&] { return layer_.isVisible(); }, 10000));
    EXPECT_EQ(layer_.items().size(), 1u);
    // Destroying a running QThread aborts the program, so its loop is ended and joined before the
    // locals go out of scope.
    thread.quit();
    thread.wait();
}

}  // namespace
}  // namespace tirven::overlay

#include "popup_layer_test.moc"
