// The splash: its easing and layout figures, its timeline driven through its animations, and its
// painting checked by pixel probes (fonts differ between machines, so no golden images).
#include "splash/splash.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

using namespace tirven::splash;
using tirven::testing::TempDir;

namespace {

// Paints one scene off screen and returns it as an image, so the painting tests need neither a
// window nor a running animation. They set the scene's figures by hand, render it and probe
// pixels, while the window tests drive a real Splash and read its scene back. The painter is ended
// before the image is converted, so that all drawing has reached it.
QImage render(const SplashScene& scene, int w = 640, int h = 360) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill the checks for alpha 0 would read
    // leftovers.
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint_splash(p, w, h, scene);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The defaults give a scene at rest: idle phase 0 and no fade-out, as out is 1 when fully shown
// and 0 when gone. Fields not set here, such as logo and status, keep the defaults of SplashScene.
SplashScene at(double t, double idle = 0.0, double out = 1.0) {
    SplashScene s;
    s.t = t;
    s.idle = idle;
    s.out = out;
    return s;
}

// Whether some pixel of `area` passes `test`.
bool any_pixel(const QImage& img, const QRect& area, const std::function<bool(QColor)>& test) {
    // QRect's bottom() and right() are the last row and column inside it, so the loops include
    // them. QRect(48, 186, 544, 52) covers x 48..591 and y 186..237. The area must lie within the
    // image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(img.pixelColor(x, y))) return true;
    return false;
}

// Text in white (the Turkish) and text in the English's pale blue, told apart by their blue cast:
// white blended over the dark band stays grey, ICE keeps its blue lead.
bool whitish(QColor c) {
    return c.red() >= 240 && c.green() >= 240 && c.blue() >= 240;
}
// No colour passes both tests: whitish needs red of at least 240, which leaves blue a lead of at
// most 15, and this one asks for more than 30.
bool icy(QColor c) {
    return c.blue() > 150 && c.blue() - c.red() > 30;
}

// Compares channel by channel and ignores alpha, so a caller that cares about transparency has to
// check it separately.
bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The path is relative to the working directory. A failed save does not fail the test, as the
// pictures are only for looking at.
void save_screenshot(const QImage& img, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    img.save(QStringLiteral("screenshots/") + name);
}

}  // namespace

TEST(SplashFigures, EasingAndSegments) {
    // The easing figures follow 1 - (1 - x)^3 with x clamped to 0..1: 0.25 gives 1 - 0.421875 =
    // 0.578125. seg is linear between its two bounds and clamped outside them: (0.5 - 0.34) /
    // (0.72 - 0.34) = 0.16 / 0.38 = 8/19.
    const struct {
        double got, want;
    } rows[] = {
        {ease(-0.5), 0.0},
        {ease(0.0), 0.0},
        {ease(0.25), 0.578125},
        {ease(0.5), 0.875},
        {ease(1.0), 1.0},
        {ease(2.0), 1.0},
        {seg(0.2, 0.34, 0.72), 0.0},
        {seg(0.5, 0.34, 0.72), 8.0 / 19},
        {seg(0.9, 0.34, 0.72), 1.0},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(r.got, r.want);
}

TEST(SplashFigures, IdlePhaseWrapsAsARemainder) {
    double idle = 0.0;
    // Each step adds 0.012, so 83 steps reach 0.996. The next would be 1.008 and must become
    // 0.008; a reset to 0 would make the motion jump slightly on each round.
    for (int i = 0; i < 83; ++i) idle = next_idle(idle);
    EXPECT_NEAR(idle, 0.996, 1e-9);
    idle = next_idle(idle);
    EXPECT_NEAR(idle, 0.008, 1e-9);
}

TEST(SplashFigures, CentredOnTheAvailableArea) {
    // Half of the space left over on each axis: (1920 - 640) / 2 = 640 and (1032 - 360) / 2 = 336.
    EXPECT_EQ(centred_position(QRect(0, 0, 1920, 1032)), QPoint(640, 336));
    EXPECT_EQ(centred_position(QRect(0, 0, 1920, 1080)), QPoint(640, 360));
    // On a second screen the area's own origin has to be added, here 1920 to the x.
    EXPECT_EQ(centred_position(QRect(1920, 0, 1280, 1024)), QPoint(1920 + 320, 332));
}

TEST(SplashFigures, LayoutOfThe640By360Scene) {
    // 0.53 is the middle of the sweep from 0.34 to 0.72, so the beam stands at 48 + 544 / 2 = 320.
    // The baseline comes from the band's centre, 186 + 26 = 212, plus half of 20 and minus half of
    // 5.
    const SceneLayout shown = scene_layout(640, 360, at(0.53), 20, 5);
    EXPECT_EQ(shown.band, QRectF(48, 186, 544, 52));
    EXPECT_DOUBLE_EQ(shown.sweep, 0.5);
    EXPECT_DOUBLE_EQ(shown.bx, 320);
    EXPECT_DOUBLE_EQ(shown.base_y, 212 + 10 - 2.5);
    EXPECT_DOUBLE_EQ(shown.scale, 1.0);

    const SceneLayout start = scene_layout(640, 360, at(0.0), 20, 5);
    EXPECT_DOUBLE_EQ(start.enter, 0.0);
    EXPECT_DOUBLE_EQ(start.scale, 0.97);
    EXPECT_EQ(start.band, QRectF(48, 196, 544, 52));  // 10 px lower before it fades in
    EXPECT_DOUBLE_EQ(start.bx, 48);

    // At idle 0 the moving segment ends exactly where the track begins: it is 0.28 of the track's
    // 256 px wide, 71.68, and starts that far left of 192.
    const SceneLayout end = scene_layout(640, 360, at(1.0), 20, 5);
    EXPECT_DOUBLE_EQ(end.bx, 592);
    EXPECT_DOUBLE_EQ(end.mk, 1.0);
    EXPECT_NEAR(end.wordmark_text.top(), 56.4, 1e-9);
    EXPECT_NEAR(end.tagline.top(), 116.4, 1e-9);
    EXPECT_EQ(end.track, QRectF(192, 308, 256, 2));
    EXPECT_NEAR(end.seg_w, 71.68, 1e-9);
    EXPECT_NEAR(end.x0, 192 - 71.68, 1e-9);
    EXPECT_DOUBLE_EQ(scene_layout(640, 360, at(0.7), 20, 5).mk, 0.0);

    // The status pulses around 120 by 40 either way over one idle round, with its peak at a
    // quarter and its low at three quarters.
    const struct {
        double idle;
        int alpha;
    } pulse[] = {{0.0, 120}, {0.25, 160}, {0.75, 80}};
    for (const auto& r : pulse) EXPECT_EQ(scene_layout(640, 360, at(1.0, r.idle), 20, 5).status_alpha, r.alpha) << r.idle;

    // The image is scaled to a height of 46 and keeps its proportions: 200 x 100 becomes 92 x 46.
    const QRectF mark = wordmark_rect(640, 360, QSize(200, 100), 1.0);
    EXPECT_DOUBLE_EQ(mark.width(), 92);
    EXPECT_DOUBLE_EQ(mark.height(), 46);
    EXPECT_DOUBLE_EQ(mark.center().x(), 320);
    // With the height taken as 1 the width is 46 * 200 = 9200: a useless size, but no division by
    // zero.
    EXPECT_DOUBLE_EQ(wordmark_rect(640, 360, QSize(200, 0), 1.0).width(), 9200);  // height 0 counts as 1
}

TEST(SplashPainting, NothingVisibleAtTheStartOrAfterTheFade) {
    const QRect all(0, 0, 640, 360);
    // Two separate ways to be invisible: the entrance has not begun at t 0, and in the next line
    // out is 0 although the intro is complete.
    EXPECT_FALSE(any_pixel(render(at(0.0)), all, [](QColor c) { return c.alpha() > 0; }));
    EXPECT_FALSE(any_pixel(render(at(1.0, 0.3, 0.0)), all, [](QColor c) { return c.alpha() > 0; }));
}

TEST(SplashPainting, CardGlowAndTransparentMargin) {
    const QImage img = render(at(1.0));
    EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);    // outside the card
    EXPECT_EQ(img.pixelColor(12, 12).alpha(), 0);  // outside the rounded corner
    EXPECT_EQ(img.pixelColor(320, 20).alpha(), 255);
    // The top left lies beyond the glow's reach: the gradient's upper colour alone.
    EXPECT_TRUE(near(img.pixelColor(40, 14), DEEP, 4)) << img.pixelColor(40, 14).name().toStdString();
    // The blue glow lifts the lower middle above the lower corners.
    const QColor middle = img.pixelColor(320, 340), corner = img.pixelColor(40, 340);
    EXPECT_GT(middle.blue(), corner.blue() + 20);
}

TEST(SplashPainting, BeamDividesTurkishFromEnglish) {
    // Before the sweep: the English alone, no beam.
    const QImage before = render(at(0.34));
    // The band of the settled layout. The painting tests look for text only inside it.
    const QRect band_area(48, 186, 544, 52);
    EXPECT_TRUE(any_pixel(before, band_area, icy));
    EXPECT_FALSE(any_pixel(before, band_area, whitish));
    // Rows 176..184 lie just above the band, where the beam reaches but no text does, so white
    // here could only be the beam.
    EXPECT_FALSE(any_pixel(before, QRect(48, 176, 544, 9), whitish));

    // Half way: the core at x 319..321, Turkish to the left of the glow, English to the right.
    const QImage half = render(at(0.53));
    // A lower limit than whitish uses, so that a core slightly tinted by blending still counts.
    const auto core = [](QColor c) { return c.red() >= 225 && c.green() >= 225 && c.blue() >= 225; };
    // These rows are above and below the band's 186..237, so no letter can supply the light.
    for (int y : {177, 182, 245}) EXPECT_TRUE(core(half.pixelColor(320, y))) << y;
    EXPECT_FALSE(whitish(half.pixelColor(317, 180)));
    EXPECT_FALSE(whitish(half.pixelColor(323, 180)));
    // The areas stop at x 277 and resume at 328. The gap keeps the beam's core and glow out of the
    // colour tests for either language.
    EXPECT_TRUE(any_pixel(half, QRect(48, 186, 230, 52), whitish));
    EXPECT_FALSE(any_pixel(half, QRect(48, 186, 230, 52), icy));
    EXPECT_TRUE(any_pixel(half, QRect(328, 186, 264, 52), icy));
    EXPECT_FALSE(any_pixel(half, QRect(328, 186, 264, 52), whitish));
    save_screenshot(half, QStringLiteral("splash_sweep.png"));

    // After the sweep: the Turkish alone, no beam.
    const QImage after = render(at(0.8));
    EXPECT_TRUE(any_pixel(after, band_area, whitish));
    EXPECT_FALSE(any_pixel(after, band_area, icy));
    EXPECT_FALSE(any_pixel(after, QRect(48, 176, 544, 9), whitish));
}

TEST(SplashPainting, NameOrWordmarkAppearsLate) {
    // Rows 50..119, around the name's text box, which starts at 56.4 in the final layout.
    const QRect name_area(0, 50, 640, 70);
    EXPECT_FALSE(any_pixel(render(at(0.7)), name_area, whitish));
    const QImage named = render(at(1.0));
    EXPECT_TRUE(any_pixel(named, name_area, whitish));
    save_screenshot(named, QStringLiteral("splash_ready.png"));

    SplashScene with_logo = at(1.0);
    QImage logo(200, 100, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 0));
    with_logo.logo = logo;
    const QImage img = render(with_logo);
    // The 200 x 100 image is drawn 92 px wide around x 320, so it spans 274 to 366.
    EXPECT_TRUE(near(img.pixelColor(320, 86), QColor(255, 0, 0)));
    EXPECT_TRUE(near(img.pixelColor(276, 86), QColor(255, 0, 0)));
    // 271 is 3 px outside the left edge. The wide tolerance of 60 makes the check stricter here,
    // because the pixel must be clearly different from red.
    EXPECT_FALSE(near(img.pixelColor(271, 86), QColor(255, 0, 0), 60));
    EXPECT_FALSE(any_pixel(img, name_area, whitish));  // no name beside the image

    // The optional now holds a null image, which is not the same as holding none. The painter has
    // to fall back to the name in this case as well.
    with_logo.logo = QImage();  // a file that did not decode
    EXPECT_TRUE(any_pixel(render(with_logo), name_area, whitish));
}

TEST(SplashPainting, PreparationSegmentRunsAlongTheTrack) {
    const QImage centred = render(at(1.0, 0.5));
    // Half way through the idle round the segment covers the middle of the track.
    const QColor mid = centred.pixelColor(320, 308);
    EXPECT_GT(mid.blue(), 200);
    EXPECT_GT(mid.red(), 90);
    const QImage off = render(at(1.0, 0.0));  // the segment lies left of the track
    EXPECT_LT(off.pixelColor(320, 308).blue(), 120);
    // x 100..179 is left of the track, which starts at 192, so nothing bright may show there.
    EXPECT_FALSE(any_pixel(centred, QRect(100, 300, 80, 12), [](QColor c) { return c.blue() > 200 && c.red() > 90; }));
}

TEST(SplashPainting, OnlyTheNameAndTaglineFadeInLate) {
    // While they fade in, the band, the line below and the status are drawn at full strength.
    const QImage fading = render(at(0.8, 0.5)), shown = render(at(1.0, 0.5));
    // Both scenes use idle 0.5. The segment and the status change with the idle phase, so an exact
    // comparison needs the same value in both.
    EXPECT_EQ(fading.copy(0, 150, 640, 210), shown.copy(0, 150, 640, 210));
    EXPECT_NE(fading.copy(0, 40, 640, 100), shown.copy(0, 40, 640, 100));
}

class SplashWindow : public ::testing::Test {
protected:
    // Each test gets its own folder. Until a test writes an assets folder into it there is no
    // wordmark, and the scene's logo stays empty.
    TempDir root;
};

TEST_F(SplashWindow, HiddenAndStillUntilStarted) {
    Splash s(root.path());
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.size(), QSize(640, 360));
    EXPECT_TRUE(s.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(s.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(s.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(s.windowType(), Qt::SplashScreen);
    EXPECT_FALSE(s.scene().logo.has_value());
    // Runs the event loop for a while, so a timer started by mistake in the constructor would have
    // had time to move idle.
    QTest::qWait(100);
    EXPECT_FALSE(s.idle_timer().isActive());
    EXPECT_EQ(s.scene().idle, 0.0);
    EXPECT_EQ(s.scene().status, QStringLiteral("Hazırlanıyor"));
}

TEST_F(SplashWindow, ReadyDuringTheIntroFadesWhenTheIntroEnds) {
    Splash s(root.path());
    QSignalSpy finished(&s, &Splash::finished);
    // Both start at the opposite of what is expected, so the test also fails if the signal never
    // comes.
    bool hidden_at_finish = false, ticking_at_finish = true;
    // The state is recorded inside the signal. Whoever reacts to finished may rely on the window
    // being hidden and the idle timer stopped by then, which a check after the event could not
    // show.
    QObject::connect(&s, &Splash::finished, [&] {
        hidden_at_finish = !s.isVisible();
        ticking_at_finish = s.idle_timer().isActive();
    });
    s.start();
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.intro().state(), QAbstractAnimation::Running);
    EXPECT_TRUE(s.idle_timer().isActive());

    // During the intro ready() is only remembered, and the fade waits for the intro to end.
    s.ready();
    EXPECT_NE(s.fade().state(), QAbstractAnimation::Running);
    // Moving the animation to its last moment ends it at once, without waiting. The end of the
    // intro starts the remembered fade within this same call.
    s.intro().setCurrentTime(INTRO_MS);
    EXPECT_EQ(s.scene().t, 1.0);
    ASSERT_EQ(s.fade().state(), QAbstractAnimation::Running);

    s.fade().setCurrentTime(160);
    // The fade starts slowly: half way through its 320 ms out is 1 - 0.5^3 = 0.875.
    EXPECT_NEAR(s.scene().out, 0.875, 1e-9);
    s.ready();  // changes nothing while fading
    // A second ready() that restarted the fade would put this back to 0.
    EXPECT_EQ(s.fade().currentTime(), 160);
    s.fade().setCurrentTime(320);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(hidden_at_finish);
    EXPECT_FALSE(ticking_at_finish);
    EXPECT_EQ(s.scene().out, 0.0);
}

TEST_F(SplashWindow, IntroEndingWithoutReadyWaits) {
    Splash s(root.path());
    QSignalSpy finished(&s, &Splash::finished);
    s.start();
    s.intro().setCurrentTime(INTRO_MS);
    EXPECT_EQ(s.scene().t, 1.0);
    EXPECT_NE(s.fade().state(), QAbstractAnimation::Running);
    const double idle = s.scene().idle;
    // Waits for a different value, not a larger one, since the phase wraps. A change shows that
    // the idle motion goes on after the intro while the window waits for ready().
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.scene().idle != idle; }, 5000));
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(finished.count(), 0);

    s.set_status(QStringLiteral("Hazır"));
    EXPECT_EQ(s.scene().status, QStringLiteral("Hazır"));
    s.ready();  // after the intro: the fade starts at once
    EXPECT_EQ(s.fade().state(), QAbstractAnimation::Running);
    // The spy waits for a new signal. That works because ready() only starts the fade, and
    // finished comes later from the event loop.
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_FALSE(s.isVisible());
}

TEST_F(SplashWindow, InRealTimeTheFadeFollowsTheWholeIntro) {
    Splash s(root.path());
    QSignalSpy finished(&s, &Splash::finished);
    QElapsedTimer clock;
    clock.start();
    s.start();
    QTest::qWait(1000);
    // One second in, the intro is still running, so the fade must not begin yet.
    s.ready();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 30000));
    // Qt's animations follow the wall clock: 2600 ms of intro, then 320 ms of fade.
    EXPECT_GE(clock.elapsed(), 2900);
    // The exact sum is 2920 ms; the bound above leaves 20 ms for timer rounding.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SplashWindow, WordmarkFromTheAssetsFolder) {
    QImage mark(120, 40, QImage::Format_ARGB32);
    mark.fill(Qt::white);
    // Folder and image must exist before the Splash is built, because its scene is expected to
    // hold the logo straight after construction.
    QDir().mkpath(QString::fromStdString((root / "assets").string()));
    ASSERT_TRUE(mark.save(QString::fromStdString((root / "assets" / "wordmark_white.png").string())));
    Splash with(root.path());
    ASSERT_TRUE(with.scene().logo.has_value());
    // The scene keeps the image at its own size; scaling belongs to the layout.
    EXPECT_EQ(with.scene().logo->size(), QSize(120, 40));

    // Overwrites the same file with text, so it exists but cannot be decoded. The logo is then
    // present but null, and the painter shows the name instead.
    tirven::testing::write_file(root / "assets" / "wordmark_white.png", "not a png");
    Splash broken(root.path());
    ASSERT_TRUE(broken.scene().logo.has_value());
    EXPECT_TRUE(broken.scene().logo->isNull());
}

// gtest reads its arguments first and removes the ones it knows, so QApplication sees only the
// rest.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    std::optional<QApplication> app;
    // A QApplication that cannot reach a display ends the process. The optional lets it be
    // skipped, and when it is created keeps it alive until main returns, after all tests.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) app.emplace(argc, argv);
    // The theme's substitute for the missing family; the start-up installs it before the splash.
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"));
    return RUN_ALL_TESTS();
}
