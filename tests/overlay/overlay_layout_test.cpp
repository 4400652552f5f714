// Placement of the subtitle window, as tables: one row per example of the placement rules.
#include "overlay/overlay_layout.h"
#include "overlay/overlay_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace tirven::overlay {
namespace {

const QRect SCREEN(0, 0, 1920, 1080);
const QRect STRIP(560, 900, 800, 60);
const TextBlock TEXT{39, 300, std::nullopt};  // a main document 39 px high, widest line 300 px

// One example: the plan and text that go in, then the expected width, window and top. window is in
// screen coordinates, box is relative to the window.
struct Row {
    std::string name;
    OverlayPlan plan;
    TextBlock text;
    bool cover;
    int width;
    QRect window;
    int top;
    QRectF box;  // null: not checked
};

// The numbers follow from QRect's integer centre. The strip covers columns 560 to 1359, centre
// 959, so a window 800 wide starts at 959 - 400 = 559 and one 816 wide at 551. The height is the
// text plus the padding on both sides, 39 + 2 * 14 = 67, and one row more in the "over" position.
// The box is the widest line plus padding, 300 + 28 = 328, centred in the window.
TEST(OverlayLayout, PlacementRules) {
    const auto custom = [](QRect r) { return OverlayPlan{SCREEN, STRIP, "custom", r}; };
    // Further values in the table: "over" adds 16 to the strip's width and ends 3 rows below it
    // (962). "bottom" ends at row 992, which is 1079 - 86 - 1 with 86 the whole part of 8 % of
    // 1080. Without a strip the width is 60 % of the screen, 1152. Windows that would leave the
    // screen are moved back in: above the strip at row 20 the top would be -55 and becomes 0, over
    // the strip at the left edge x would be -9 and becomes 0.
    const std::vector<Row> rows = {
        {"over", {SCREEN, STRIP, "over", {}}, TEXT, false, 816, {551, 895, 816, 68}, 15, {244, 1, 328, 67}},
        {"over, cover box", {SCREEN, STRIP, "over", {}}, TEXT, true, 816, {551, 895, 816, 68}, 15, {0, 0, 816, 68}},
        // 8 free rows between the window's last row (892 - 1) and the strip's first (900)
        {"above", {SCREEN, STRIP, "above", {}}, TEXT, false, 800, {559, 825, 800, 67}, 14, {236, 0, 328, 67}},
        {"bottom", {SCREEN, STRIP, "bottom", {}}, TEXT, false, 800, {559, 926, 800, 67}, 14, {}},
        {"any other position", {SCREEN, STRIP, "elsewhere", {}}, TEXT, false, 800, {559, 926, 800, 67}, 14, {}},
        {"no strip, over", {SCREEN, {}, "over", {}}, TEXT, false, 1152, {383, 926, 1152, 67}, 14, {}},
        {"no strip, above", {SCREEN, {}, "above", {}}, TEXT, false, 1152, {383, 926, 1152, 67}, 14, {}},
        // one pixel left of the area; its last row one above the area's last row
        {"custom", custom({100, 200, 600, 150}), TEXT, false, 600, {99, 282, 600, 67}, 14, {}},
        {"custom without an area is bottom", {SCREEN, STRIP, "custom", {}}, TEXT, false, 800, {559, 926, 800, 67}, 14, {}},
        {"wide strip capped", {SCREEN, {5, 900, 1910, 60}, "over", {}}, TEXT, false, 1900, {9, 895, 1900, 68}, 15, {}},
        {"above a strip at the top", {SCREEN, {560, 20, 800, 60}, "above", {}}, TEXT, false, 800, {559, 0, 800, 67}, 14, {}},
        {"over a strip at the left edge", {SCREEN, {0, 900, 400, 60}, "over", {}}, TEXT, false, 416, {0, 895, 416, 68}, 15, {}},
        {"above a narrow strip", {SCREEN, {560, 900, 300, 60}, "above", {}}, TEXT, false, 560, {429, 825, 560, 67}, 14, {}},
        // previous line 26 px high, 400 px wide: content 39 + 26 + 6 = 71
        {"with a previous line",
         {SCREEN, STRIP, "above", {}},
         {39, 300, QSizeF(400, 26)},
         false,
         800,
         {559, 793, 800, 99},
         14,
         {186, 0, 428, 99}},
        {"custom area on a second monitor",
         {{1920, 0, 1280, 1024}, STRIP, "custom", QRect(2000, 100, 600, 150)},
         TEXT,
         false,
         600,
         {1999, 182, 600, 67},
         14,
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int width = overlay_width(r.plan);
        EXPECT_EQ(width, r.width);
        // The geometry is computed from the width returned above, so a wrong width also shows up
        // as a wrong window.
        const OverlayGeometry g = overlay_geometry(r.plan, width, 14, r.cover, r.text);
        EXPECT_EQ(g.window, r.window);
        EXPECT_EQ(g.top, r.top);
        if (!r.box.isNull()) {
            EXPECT_EQ(g.box, r.box);
        }
    }
}

// The custom area decides first, then the strip. The second argument is the answer when there is
// no strip or it lies on no screen; it is passed once as the right screen to show that the first
// of the list is not simply taken.
TEST(OverlayLayout, ScreenHoldsTheCustomAreaOrTheStrip) {
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    const QList<QRect> screens{left, right};
    EXPECT_EQ(overlay_screen(screens, left, STRIP, std::nullopt), left);
    // the custom area's monitor, not the strip's
    EXPECT_EQ(overlay_screen(screens, left, STRIP, QRect(2000, 100, 600, 150)), right);
    EXPECT_EQ(overlay_screen(screens, left, QRect(2200, 500, 400, 60), std::nullopt), right);
    EXPECT_EQ(overlay_screen(screens, right, QRect(), std::nullopt), right);
    EXPECT_EQ(overlay_screen(screens, left, QRect(5000, 5000, 100, 40), std::nullopt), left);  // on no screen
}

// The automatic size is text height / ratio * 0.92 with the fraction cut off, held within 16 to
// 72: 40 / 1.25 = 32 gives 29.44 and so 29, while 100 gives 92 and so 72.
TEST(OverlayLayout, FontSize) {
    struct Case {
        bool font_auto;
        double text_h;
        double dpr;
        int fixed;
        int want;
    };
    const Case cases[] = {
        {true, 40, 1.25, 30, 29},   {true, 12, 1.0, 30, 16},  // 11.04 raised to the minimum
        {true, 100, 1.0, 30, 72},   {true, 0, 1.0, 30, 30},   // no height yet: the fixed size
        {false, 40, 1.0, 100, 100},                           // the fixed size is not limited to 16..72
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlay_font_px(c.font_auto, c.text_h, c.dpr, c.fixed), c.want) << c.text_h << " at " << c.dpr;
}

// Percent is held within 0 to 100 and cut to a whole number before it is scaled by 2.55. That is
// why 95.9 gives 242 like 95; scaled directly it would be 244. The result is cut as well: 50 gives
// 127.5 and so 127.
TEST(OverlayLayout, BackgroundAlpha) {
    const std::pair<double, int> cases[] = {{95, 242}, {100, 255}, {50, 127}, {1, 2}, {0, 0}, {150, 255}, {-10, 0}, {95.9, 242}};
    for (const auto& [percent, alpha] : cases) EXPECT_EQ(background_alpha(percent), alpha) << percent;
}

config::SettingsSection section_of(config::Json overlay) {
    // Static, so that the settings outlive the section that is returned. Each call replaces the
    // whole document, and the tests read a section before they ask for the next.
    static config::Settings settings(config::Json::object());
    settings.doc() = config::Json{{"overlay", std::move(overlay)}};
    return settings.section("overlay");
}

// These defaults come back in the table of the next test, where each row changes one or two keys
// and expects the others as they are here.
TEST(OverlaySettings, MissingKeysReadAsTheDefaults) {
    const OverlaySettings o = read_overlay_settings(section_of(config::Json::object()));
    EXPECT_TRUE(o.enabled);
    EXPECT_EQ(o.position, "over");
    EXPECT_FALSE(o.custom_rect);
    EXPECT_EQ(o.padding, 14);
    EXPECT_EQ(o.color, QColor("#FFFFFF"));
    EXPECT_FALSE(o.show_previous);
    EXPECT_FALSE(o.cover);
    EXPECT_TRUE(o.always_on_top);
    EXPECT_TRUE(o.font_auto);
    EXPECT_EQ(o.font_px, 30);
    EXPECT_EQ(o.background, 95);
    EXPECT_EQ(o.bg_color, QColor("#0A0A0E"));
    EXPECT_EQ(o.radius, 12);
    EXPECT_TRUE(o.animations);
}

// Padding is held within 0 to 100, the fixed font size within 8 to 200 and the radius at 0 or
// more; a value of the wrong kind gives the default instead. The limit has to apply before the
// conversion to int, since 1e12 does not fit one and converting it would be undefined.
TEST(OverlaySettings, HandEditedValuesAreKeptDrawable) {
    using config::Json;
    struct Case {
        const char* name;
        Json overlay;
        int padding;
        int font_px;
        int radius;
    };
    const Case cases[] = {
        {"huge padding", {{"padding", 5000}}, 100, 30, 12},
        {"negative padding", {{"padding", -3}}, 0, 30, 12},
        {"padding of the wrong kind", {{"padding", "wide"}}, 14, 30, 12},
        {"fractions truncate", {{"padding", 9.8}, {"radius", 12.7}}, 9, 30, 12},
        {"font size zero", {{"font_px", 0}}, 14, 8, 12},
        {"font size huge", {{"font_px", 1e12}}, 14, 200, 12},
        {"font size as in the settings page", {{"font_px", 100}}, 14, 100, 12},
        {"negative radius", {{"radius", -4}}, 14, 30, 0},
    };
    for (const Case& c : cases) {
        const OverlaySettings o = read_overlay_settings(section_of(c.overlay));
        EXPECT_EQ(o.padding, c.padding) << c.name;
        EXPECT_EQ(o.font_px, c.font_px) << c.name;
        EXPECT_EQ(o.radius, c.radius) << c.name;
    }
}

TEST(OverlaySettings, CustomRectMustBeFourIntegersWithASize) {
    using config::Json;
    EXPECT_EQ(custom_rect_of(Json::array({100, 200, 600, 150})), QRect(100, 200, 600, 150));
    // A negative origin is valid: a monitor left of or above the primary one has such coordinates.
    EXPECT_EQ(custom_rect_of(Json::array({-900, -20, 600, 150})), QRect(-900, -20, 600, 150));
    // Stricter than the padding above: a fraction is refused here, not cut. So are a size of zero
    // or less, a number too large for an int, and the right numbers written as a string.
    const Json bad[] = {nullptr,
                        Json::array(),
                        Json::array({1, 2, 3}),
                        Json::array({1, 2, 3, 4, 5}),
                        Json::array({1, 2, "3", 4}),
                        Json::array({1.5, 2, 3, 4}),
                        Json::array({0, 0, 0, 10}),
                        Json::array({0, 0, 10, -1}),
                        Json::array({0, 0, 10000000000LL, 10}),
                        Json("100,200,600,150")};
    for (const Json& v : bad) EXPECT_FALSE(custom_rect_of(v)) << v.dump();
}

TEST(OverlaySettings, UnreadableColoursFallBackToTheDefaults) {
    using config::Json;
    // Neither value is a colour to QColor: the first is more than a name, the second has five hex
    // digits, which matches none of its # forms. Names such as navy are accepted.
    const OverlaySettings bad = read_overlay_settings(section_of({{"color", "white\" onload=\"x"}, {"bg_color", "#12345"}}));
    EXPECT_EQ(bad.color, QColor("#FFFFFF"));
    EXPECT_EQ(bad.bg_color, QColor("#0A0A0E"));
    const OverlaySettings good = read_overlay_settings(section_of({{"color", "#FFD700"}, {"bg_color", "navy"}}));
    EXPECT_EQ(good.color, QColor("#FFD700"));
    EXPECT_EQ(good.bg_color, QColor("navy"));
}

}  // namespace
}  // namespace tirven::overlay
