// The subtitle window's behaviour with a recording platform: animations, previous-line rules,
// styling at the first show, the topmost timer, painting and the mask without a compositor.
#include "overlay/overlay.h"
#include "overlay/recording_platform.h"
#include "platform/null_platform.h"
#include "support/subtitle_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace tirven::overlay {
namespace {

using testing::RecordingPlatform;

// The two lines differ in text and in having a speaker, so swapping one for the other counts as a
// change, and showing one twice is the case of equal segments.
const text::TranslatedSegments LINE_A{{.speaker = QString("Ayla"), .tr = "Kapıyı kapat."}};
const text::TranslatedSegments LINE_B{{.speaker = std::nullopt, .tr = "Soğuk giriyor."}};

class OverlayTest : public ::testing::Test {
protected:
    // The section starts from the defaults, and several tests lean on animations being on there:
    // they expect a running fade without turning it on first.
    OverlayTest() : settings_(config::Json{{"overlay", config::defaults()["overlay"]}}) {
        overlay_ = std::make_unique<Overlay>(settings_.section("overlay"), LayerDeps{platform_});
        // The strip covers x 100 to 699 and y 400 to 459. The position tests compute their
        // expected coordinates from these numbers.
        overlay_->set_capture(QRect(100, 400, 600, 60));
    }
    // Writes into the same section the overlay was built on, so a change made after construction
    // reaches it at the next show, clear or layout.
    void set(const char* key, config::Json v) { settings_.section("overlay").set(key, std::move(v)); }
    void animations(bool on) { set("animations", on); }

    config::Settings settings_;
    RecordingPlatform platform_;
    // Declared last so that it is destroyed first: the overlay keeps using the settings section
    // and the platform, and both must outlive it.
    std::unique_ptr<Overlay> overlay_;
};

// One case of show_segments with its state right after the call: a is the expected opacity, tx the
// expected transition and also the start value of the slide, and fading tells whether a fade-in
// runs.
struct AnimationRow {
    const char* name;
    bool shown_before;
    bool soft;
    double a;
    bool fading;
    double tx;
    int slide_ms;
};

// Visibility decides the fade and softness decides the slide. A hidden window fades in from 0
// while a visible one stays at 1; a new line slides from 0 in 220 ms, a soft one from 0.55 in 260
// ms.
TEST_F(OverlayTest, AnimationValuesOfANewLine) {
    const AnimationRow rows[] = {
        {"new line, window hidden", false, false, 0.0, true, 0.0, 220},
        {"new line, window visible", true, false, 1.0, false, 0.0, 220},
        {"soft replacement, window hidden", false, true, 0.0, true, 0.55, 260},
        {"soft replacement, window visible", true, true, 1.0, false, 0.55, 260},
    };
    for (const AnimationRow& r : rows) {
        SCOPED_TRACE(r.name);
        // A new window for each row, since a visible window or segments left by the row before
        // would select another case.
        overlay_ = std::make_unique<Overlay>(settings_.section("overlay"), LayerDeps{platform_});
        if (r.shown_before) {
            // With animations off LINE_A stands at opacity 1 and nothing runs, so what is measured
            // below was started by LINE_B alone.
            animations(false);
            overlay_->show_segments(LINE_A);
            animations(true);
        }
        overlay_->show_segments(LINE_B, r.soft);
        EXPECT_TRUE(overlay_->isVisible());
        // Exact comparison works because no events are processed after show_segments: the
        // animations have started but not advanced from their first value.
        EXPECT_EQ(overlay_->opacity(), r.a);
        EXPECT_EQ(overlay_->transition(), r.tx);
        const QVariantAnimation& fade = overlay_->fade();
        EXPECT_EQ(fade.state() == QAbstractAnimation::Running, r.fading);
        if (r.fading) {
            EXPECT_EQ(fade.startValue().toDouble(), 0.0);
            EXPECT_EQ(fade.endValue().toDouble(), 1.0);
            EXPECT_EQ(fade.duration(), 180);
            EXPECT_EQ(fade.easingCurve().type(), QEasingCurve::OutCubic);
        }
        const QVariantAnimation& slide = overlay_->slide();
        EXPECT_EQ(slide.state(), QAbstractAnimation::Running);
        EXPECT_EQ(slide.startValue().toDouble(), r.tx);
        EXPECT_EQ(slide.endValue().toDouble(), 1.0);
        EXPECT_EQ(slide.duration(), r.slide_ms);
        EXPECT_EQ(slide.easingCurve().type(), QEasingCurve::OutCubic);
    }
}

// Two ways to skip the animation: repeating the segments already shown, which also ends a running
// one, and the setting turned off.
TEST_F(OverlayTest, SameSegmentsAgainOrAnimationsOffShowAtOnce) {
    overlay_->show_segments(LINE_A);
    overlay_->show_segments(LINE_B);
    ASSERT_EQ(overlay_->previous(), LINE_A);
    // LINE_B is still fading and sliding in at this point. The repeat has to finish both at once,
    // hence opacity and transition of 1 below, and must not push LINE_B into previous.
    overlay_->show_segments(LINE_B);  // the same again: no animation, prev unchanged
    EXPECT_EQ(overlay_->previous(), LINE_A);
    EXPECT_EQ(overlay_->opacity(), 1.0);
    EXPECT_EQ(overlay_->transition(), 1.0);
    EXPECT_NE(overlay_->fade().state(), QAbstractAnimation::Running);

    // A second window on the same section, with no segments yet, so an empty list equals what it
    // holds.
    Overlay fresh(settings_.section("overlay"), LayerDeps{platform_});
    fresh.show_segments({});  // nothing shown, nothing to show: unchanged
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_EQ(fresh.slide().state(), QAbstractAnimation::Stopped);

    animations(false);  // read at the next call
    fresh.show_segments(LINE_A);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_EQ(fresh.opacity(), 1.0);
    EXPECT_EQ(fresh.transition(), 1.0);
    EXPECT_EQ(fresh.fade().state(), QAbstractAnimation::Stopped);
}

// Follows one window through a chain of calls, so each expectation depends on the steps before it.
// The shown line moves to previous on a hard replacement or a clear, and an empty window has
// nothing to move.
TEST_F(OverlayTest, PreviousLineRules) {
    overlay_->show_segments(LINE_A);
    overlay_->show_segments(LINE_B, true);  // a soft replacement never moves the line into prev
    EXPECT_TRUE(overlay_->previous().isEmpty());
    overlay_->show_segments(LINE_A);
    EXPECT_EQ(overlay_->previous(), LINE_B);
    overlay_->clear();
    EXPECT_EQ(overlay_->previous(), LINE_A);
    EXPECT_TRUE(overlay_->segments().isEmpty());
    overlay_->show_segments(LINE_B);  // nothing was shown: prev stays
    EXPECT_EQ(overlay_->previous(), LINE_A);
    overlay_->reset();  // forgets prev, then clear makes the shown line prev again
    EXPECT_EQ(overlay_->previous(), LINE_B);
    // LINE_B was already moved to previous and nothing is shown now, so this reset forgets it and
    // the clear inside finds no line to put in its place.
    overlay_->reset();
    EXPECT_TRUE(overlay_->previous().isEmpty());
}

// The topmost timer runs while the window is shown, so hiding has to stop it too.
TEST_F(OverlayTest, ClearWithoutAnimationHidesAtOnce) {
    animations(false);
    overlay_->show_segments(LINE_A);
    ASSERT_TRUE(overlay_->topmost_timer().isActive());
    overlay_->clear();
    EXPECT_FALSE(overlay_->isVisible());
    EXPECT_FALSE(overlay_->topmost_timer().isActive());
    overlay_->clear();  // again: nothing changes, prev keeps the last line
    EXPECT_FALSE(overlay_->isVisible());
    EXPECT_EQ(overlay_->previous(), LINE_A);

    Overlay hidden(settings_.section("overlay"), LayerDeps{platform_});
    animations(true);
    hidden.clear();  // hidden: no fade even with animations on
    EXPECT_FALSE(hidden.closing());
    EXPECT_FALSE(hidden.isVisible());
}

// Clearing a visible window has two stages: closing() is true while the window fades, and the hide
// comes when the fade ends, driven by the event loop.
TEST_F(OverlayTest, FadeOutEndsHiddenWithItsTimerStopped) {
    overlay_->show_segments(LINE_A);
    overlay_->clear();
    EXPECT_TRUE(overlay_->closing());
    EXPECT_TRUE(overlay_->isVisible());
    const QVariantAnimation& fade = overlay_->fade();
    EXPECT_EQ(fade.duration(), 220);
    EXPECT_EQ(fade.easingCurve().type(), QEasingCurve::InCubic);
    EXPECT_EQ(fade.endValue().toDouble(), 0.0);
    // The show started the slide; the clear must stop it, or the text would go on moving while it
    // fades.
    EXPECT_EQ(overlay_->slide().state(), QAbstractAnimation::Stopped);
    // Waits for the window to hide and not for the fade to stop, because hiding at the end of the
    // fade is the behaviour under test.
    ASSERT_TRUE(testing::spin_until([&] { return !overlay_->isVisible(); }, 10000));
    EXPECT_FALSE(overlay_->closing());
    EXPECT_FALSE(overlay_->topmost_timer().isActive());
}

// The same animation object serves fade-in and fade-out, so reaching its end must hide the window
// after a clear but not after a show.
TEST_F(OverlayTest, FadeInEndLeavesTheWindowShown) {
    overlay_->show_segments(LINE_A);
    ASSERT_TRUE(testing::spin_until([&] { return overlay_->fade().state() == QAbstractAnimation::Stopped; }, 10000));
    EXPECT_TRUE(overlay_->isVisible());
    EXPECT_EQ(overlay_->opacity(), 1.0);
}

// The window is still visible while it closes, so the new line takes the visible case: opacity
// jumps to 1, the fade stops and just the slide runs.
TEST_F(OverlayTest, NewLineDuringAFadeOutKeepsTheWindow) {
    overlay_->show_segments(LINE_A);
    overlay_->clear();
    ASSERT_TRUE(overlay_->closing());
    overlay_->show_segments(LINE_B);
    EXPECT_TRUE(overlay_->isVisible());
    EXPECT_FALSE(overlay_->closing());
    EXPECT_EQ(overlay_->opacity(), 1.0);
    EXPECT_EQ(overlay_->fade().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(overlay_->slide().state(), QAbstractAnimation::Running);
    // The stopped fade-out never hides the window.
    testing::spin_until([&] { return overlay_->slide().state() == QAbstractAnimation::Stopped; }, 10000);
    // The slide takes 220 ms, as long as the stopped fade-out would have, so a hide left over from
    // it would have shown up by now.
    EXPECT_TRUE(overlay_->isVisible());
}

// A second clear restarts the fade from where the opacity stands. Starting from 1 again would make
// a half-faded window flash back.
TEST_F(OverlayTest, ClearDuringAFadeOutStartsFromTheCurrentOpacity) {
    overlay_->show_segments(LINE_A);
    ASSERT_TRUE(testing::spin_until([&] { return overlay_->fade().state() == QAbstractAnimation::Stopped; }, 10000));
    overlay_->clear();
    // InCubic starts slowly: opacity is 1 - t^3, which falls below 0.9 at t of about 0.46, some
    // 100 ms into the 220.
    ASSERT_TRUE(testing::spin_until([&] { return overlay_->opacity() < 0.9; }, 10000));
    overlay_->clear();
    const double a = overlay_->fade().startValue().toDouble();
    EXPECT_LT(a, 0.9);
    EXPECT_GT(a, 0.0);
    EXPECT_EQ(overlay_->fade().duration(), 220);
    EXPECT_TRUE(overlay_->closing());
}

// Styling belongs to the change from hidden to shown and is remembered by a flag; relayout of a
// visible window leaves the platform alone. Animations are off so that clear hides at once and the
// next show really starts from hidden.
TEST_F(OverlayTest, StyledOnceAtTheFirstShowThenOnlyRaisedByTheTimer) {
    animations(false);
    overlay_->show_segments(LINE_A);
    // The whole list is compared, which fixes the order as well: style first, then exclude, then
    // raise.
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"style hidden topmost", "exclude", "raise"}));
    EXPECT_TRUE(overlay_->styled());
    EXPECT_TRUE(overlay_->topmost_timer().isActive());
    EXPECT_EQ(overlay_->topmost_timer().interval(), 1500);

    platform_.calls.clear();
    const QRect before = overlay_->geometry();
    set("position", "bottom");
    overlay_->relayout();  // visible: moves and repaints, no styling, no raise
    EXPECT_NE(overlay_->geometry(), before);
    EXPECT_TRUE(platform_.calls.empty());

    overlay_->clear();
    overlay_->show_segments(LINE_B);  // styled already: raised only
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"raise"}));

    platform_.calls.clear();
    set("always_on_top", false);
    // Dropping the flag does not restyle by itself. The new always_on_top value takes effect after
    // the clear and show below, without the topmost word, the raise or the timer.
    overlay_->clear_styled();
    overlay_->relayout();  // still visible: nothing until the next show
    EXPECT_TRUE(platform_.calls.empty());
    overlay_->clear();
    overlay_->show_segments(LINE_A);
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"style hidden", "exclude"}));
    EXPECT_FALSE(overlay_->topmost_timer().isActive());
}

// Turning enabled off hides the window but keeps its segments, so the relayout after turning it on
// again brings back the same line without another show_segments.
TEST_F(OverlayTest, EnabledOffHidesAtTheNextLayout) {
    animations(false);
    overlay_->show_segments(LINE_A);
    platform_.calls.clear();
    set("enabled", false);
    overlay_->relayout();
    EXPECT_FALSE(overlay_->isVisible());
    set("enabled", true);
    overlay_->relayout();
    EXPECT_TRUE(overlay_->isVisible());
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"raise"}));  // not styled again
}

TEST_F(OverlayTest, ForcedPositionAndText) {
    animations(false);
    set("position", "bottom");
    // The forced position wins over the "bottom" set just above; the coordinates below are those
    // of "over".
    overlay_->set_force_pos("over");
    overlay_->show_segments({{.speaker = QString("Ayla"), .tr = "A"}, {.speaker = std::nullopt, .tr = "B"}});
    // The segments' texts are joined with one space and the speaker is left out.
    EXPECT_EQ(overlay_->text(), "A B");
    // The strip's centre column is 100 + 300 - 1 = 399, as QRect::center rounds down between 100
    // and 699.
    EXPECT_EQ(overlay_->x(), 100 + 300 - 1 - overlay_->width() / 2);  // centred on the strip
    // The last row of the strip is 400 + 59 = 459, and the window's last row is 462, three rows
    // further down.
    EXPECT_EQ(overlay_->geometry().bottom(), 400 + 59 + 4 - 1);
    overlay_->clear();
    EXPECT_EQ(overlay_->text(), "");
}

// Where the platform captures our own windows, "over" falls back to the geometry of "above", since
// a subtitle on the strip would be read back as game text.
TEST_F(OverlayTest, OverTheEnglishStandsAboveTheStripWhereOurWindowsAreCaptured) {
    animations(false);
    set("position", "above");
    overlay_->show_segments(LINE_A);
    const QRect above = overlay_->geometry();
    set("position", "over");
    overlay_->relayout();
    const QRect over = overlay_->geometry();
    EXPECT_NE(over, above);
    EXPECT_GT(over.bottom(), 400);  // over the strip while the capture leaves our windows out

    // Changed after the window is shown: relayout asks the platform again and does not keep an
    // earlier answer.
    platform_.captures_own = true;
    overlay_->relayout();
    EXPECT_EQ(overlay_->geometry(), above);
    EXPECT_LT(overlay_->geometry().bottom(), 400);  // clear of the captured strip
    // The fallback also holds against a forced "over", not just against the setting.
    overlay_->set_force_pos("over");
    overlay_->relayout();
    EXPECT_EQ(overlay_->geometry(), above);
}

// The height follows the number of lines drawn. LINE_A and LINE_B each take one line, so one_line
// can be compared across both, with or without a speaker.
TEST_F(OverlayTest, PreviousLineShownOnlyWhenAsked) {
    animations(false);
    set("show_previous", true);
    overlay_->show_segments(LINE_A);  // no prev yet: the text starts at the top of the block
    const int one_line = overlay_->height();
    overlay_->show_segments(LINE_B);
    EXPECT_GT(overlay_->height(), one_line);  // both lines now
    set("show_previous", false);
    overlay_->relayout();
    EXPECT_EQ(overlay_->height(), one_line);
}

// Pixels of the window as painting draws them, alpha included.
QImage painted(QWidget& w) {
    // ARGB32 keeps colour unmultiplied by alpha, so a faded white pixel still reads as bright and
    // just its alpha tells the fade. Callers therefore have to look at alpha as well.
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Returns the lowest row on screen that has a bright and nearly opaque pixel, or -1 when there is
// none; later rows overwrite earlier ones.
int brightest_row(const QImage& img) {
    int last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 200 && qAlpha(img.pixel(x, y)) > 200) last = y;
    return last;
}

TEST_F(OverlayTest, PaintsTheBoxAndTheTextUnderTheFade) {
    animations(false);
    set("bg_mode", "cover");
    overlay_->show_segments(LINE_A);
    QImage img = painted(*overlay_);
    const QRgb corner_in = img.pixel(img.width() / 2, 2);  // inside the box, above the text
    EXPECT_EQ(qAlpha(corner_in), 242);
    EXPECT_GE(brightest_row(img), 0);  // white text

    set("background", 0);
    overlay_->update();
    img = painted(*overlay_);
    EXPECT_EQ(qAlpha(img.pixel(img.width() / 2, 2)), 0);  // no box: the text stands on its shadow
    EXPECT_GE(brightest_row(img), 0);

    // Cleared while animations are still off, so the window hides at once. The next show then
    // starts a fade at 0, and painting before any event is processed must leave every pixel
    // transparent.
    overlay_->clear();
    animations(true);
    overlay_->show_segments(LINE_B);  // hidden before: the fade starts at 0
    img = painted(*overlay_);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);
}

TEST_F(OverlayTest, NewLineRisesFromTenPixelsBelow) {
    animations(false);
    set("background", 0);
    overlay_->show_segments(LINE_A);
    // Shows that the scan finds the text of a settled window, so the -1 expected later comes from
    // the dimmed text and not from a scan that finds nothing.
    const int settled = brightest_row(painted(*overlay_));
    animations(true);
    overlay_->show_segments(LINE_B);  // visible: opacity 1, transition 0
    ASSERT_EQ(overlay_->transition(), 0.0);
    const QImage rising = painted(*overlay_);
    animations(false);
    // Repeating the segments ends the slide at transition 1, which gives the same line in its
    // final place to measure against.
    overlay_->show_segments(LINE_B);
    const QImage in_place = painted(*overlay_);
    // A quarter of the opacity: no pixel reaches full white, and the text sits 10 px lower.
    EXPECT_EQ(brightest_row(rising), -1);
    // The limits 40 here and 160 below stand in the same 1 to 4 ratio as the opacities, so both
    // scans stop at the same edge of the drawn text and the difference is pure movement.
    int lowest_rising = -1;
    for (int y = 0; y < rising.height(); ++y)
        for (int x = 0; x < rising.width(); ++x)
            if (qAlpha(rising.pixel(x, y)) > 40) lowest_rising = y;
    int lowest_in_place = -1;
    for (int y = 0; y < in_place.height(); ++y)
        for (int x = 0; x < in_place.width(); ++x)
            if (qAlpha(in_place.pixel(x, y)) > 160) lowest_in_place = y;
    EXPECT_GE(settled, 0);
    EXPECT_NEAR(lowest_rising - lowest_in_place, 10, 2);
}

// Without blending, transparent pixels cannot show what lies beneath, so the window is shaped by a
// mask that follows the rounded box.
TEST_F(OverlayTest, WithoutACompositorTheWindowIsCutToItsBox) {
    animations(false);
    platform_.compositing = false;
    overlay_->show_segments(LINE_A);
    ASSERT_TRUE(overlay_->box());
    const QRect box = overlay_->box()->toAlignedRect();
    const QRegion mask = overlay_->mask();
    // The aligned rectangle is the box rounded outwards, so the mask must fit inside it and may
    // fall short by up to 2 px in each direction.
    EXPECT_TRUE(box.contains(mask.boundingRect()));
    EXPECT_GE(mask.boundingRect().width(), box.width() - 2);
    EXPECT_GE(mask.boundingRect().height(), box.height() - 2);
    EXPECT_FALSE(mask.contains(box.topLeft()));  // rounded corner
    EXPECT_TRUE(mask.contains(box.center()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    platform_.compositing = true;
    // With compositing back, a relayout has to remove the mask; an empty region means that the
    // widget is not cut.
    overlay_->relayout();
    EXPECT_TRUE(overlay_->mask().isEmpty());
}

}  // namespace
}  // namespace tirven::overlay

namespace tirven::overlay {
namespace {

TEST(OverlayOffscreen, DesktopServicesMakeNoNativeCall) {
    // Offscreen runs get the do-nothing platform: the overlay shows and hides without any
    // native request (the X11 one would need an xcb connection, which does not exist here).
    ASSERT_NE(dynamic_cast<platform::NullPlatform*>(&desktop_deps().platform), nullptr);
    // Animations are off so that show and clear take full effect within the call, with no event
    // loop running here.
    config::Settings settings(config::Json{{"overlay", {{"animations", false}}}});
    Overlay overlay(settings.section("overlay"));
    overlay.show_segments(LINE_A);
    EXPECT_TRUE(overlay.isVisible());
    // The flag records that styling was requested, even from a platform that does nothing.
    EXPECT_TRUE(overlay.styled());
    EXPECT_TRUE(overlay.mask().isEmpty());
    overlay.clear();
    EXPECT_FALSE(overlay.isVisible());
}

}  // namespace
}  // namespace tirven::overlay
