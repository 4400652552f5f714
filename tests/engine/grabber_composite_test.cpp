// The grabber leaves our own windows out: given a frame with a window of ours over known
// pictures, it returns the pictures beneath, pixel for pixel, with and without a compositing
// manager; and without the X Composite extension, or with it switched off, it reads the screen
// as it is and says so once.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "engine/grabber.h"
#include "platform/capture_exclusion.h"
#include "platform/xcb_reply.h"
#include "support/desktop_process.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "support/xvfb_server.h"

using tirven::engine::BgrFrame;
using tirven::engine::Grabber;
using tirven::platform::CaptureExclusion;
using tirven::testing::compositing;
using tirven::testing::DesktopProcess;
using tirven::testing::DisplayScope;
using tirven::testing::LogCapture;
using tirven::testing::pattern;
using tirven::testing::PixelWindow;
using tirven::testing::XvfbServer;

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;

// The screen that the windows make, painted lowest first: what a capture without ours shows.
class Picture {
public:
    Picture() : screen_(SCREEN_H, SCREEN_W, CV_8UC3, cv::Scalar::all(0)) {}
    Picture(const Picture& other) : screen_(other.screen_.clone()) {}
    void paint(int x, int y, const BgrFrame& pixels) {
        const cv::Rect r = cv::Rect(x, y, pixels.cols, pixels.rows) & cv::Rect(0, 0, SCREEN_W, SCREEN_H);
        pixels(r - cv::Point(x, y)).copyTo(screen_(r));
    }
    BgrFrame area(const cv::Rect& r) const { return screen_(r).clone(); }

private:
    BgrFrame screen_;
};

long differing(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size()) return -1;
    cv::Mat d;
    cv::absdiff(a, b, d);
    cv::Mat grey;
    cv::transform(d, grey, cv::Matx13f(1, 1, 1));
    return cv::countNonZero(grey);
}

// A desktop with a full-screen picture at the bottom; with a compositing manager when the
// parameter says so.
class ComposedGrab : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        server_ = std::make_unique<XvfbServer>(SCREEN_W, SCREEN_H);
        scope_ = std::make_unique<DisplayScope>(server_->display().c_str());
        conn_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(conn_), 0);
        if (GetParam()) {
            compositor_.emplace(std::vector<std::string>{"xcompmgr"}, DesktopProcess::Output::Discarded);
            ASSERT_TRUE(tirven::testing::wait_until([&] { return compositing(conn_); })) << "xcompmgr did not start";
        }
        desktop_ = std::make_unique<PixelWindow>(conn_, 0, 0, pattern(SCREEN_W, SCREEN_H, 1));
        picture_.paint(0, 0, pattern(SCREEN_W, SCREEN_H, 1));
    }
    void TearDown() override {
        for (const xcb_window_t id : mine_) CaptureExclusion::instance().remove(id);
        windows_.clear();
        desktop_.reset();
        compositor_.reset();
        if (conn_) xcb_disconnect(conn_);
        scope_.reset();
        server_.reset();
    }

    // A window of someone else's, painted into the expected picture too.
    PixelWindow& theirs(int x, int y, const BgrFrame& pixels) {
        picture_.paint(x, y, pixels);
        return *windows_.emplace_back(std::make_unique<PixelWindow>(conn_, x, y, pixels));
    }
    PixelWindow& ours(int x, int y, const BgrFrame& pixels) {
        auto& w = *windows_.emplace_back(std::make_unique<PixelWindow>(conn_, x, y, pixels));
        add_ours(w.id());
        return w;
    }

    void add_ours(xcb_window_t id) {
        CaptureExclusion::instance().add(id);
        mine_.push_back(id);
    }

    // The grab shows `want`; with a compositor the screen follows a change a little later.
    void expect_grab(Grabber& g, const BgrFrame& want, bool composed) {
        BgrFrame got;
        const auto same = [&] {
            got = g.grab();
            return differing(got, want) == 0;
        };
        if (GetParam()) tirven::testing::wait_until(same, std::chrono::seconds(10));
        else
            same();
        EXPECT_EQ(differing(got, want), 0);
        EXPECT_EQ(g.composed(), composed);
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<DisplayScope> scope_;
    xcb_connection_t* conn_ = nullptr;
    std::optional<DesktopProcess> compositor_;
    std::unique_ptr<PixelWindow> desktop_;
    std::vector<std::unique_ptr<PixelWindow>> windows_;
    std::vector<xcb_window_t> mine_;  // on the exclusion list, which outlives the server
    Picture picture_;
};

}  // namespace

TEST_P(ComposedGrab, OursOverAFullScreenWindowShowsThePictureBeneath) {
    const cv::Rect strip(100, 200, 400, 60);
    Grabber g({double(strip.x), double(strip.y), double(strip.width), double(strip.height)});
    PixelWindow& mine = ours(150, 180, pattern(200, 100, 50));
    expect_grab(g, picture_.area(strip), true);

    // Moved off the strip: the root is read again, and still nothing of ours is in it.
    mine.move_to(0, 380);
    expect_grab(g, picture_.area(strip), false);
    // Over the whole strip and beyond it.
    mine.move_to(90, 190);
    expect_grab(g, picture_.area(strip), true);
}

TEST_P(ComposedGrab, WindowsBeneathAndAboveOursAreComposedInTheirOrder) {
    const cv::Rect strip(60, 150, 480, 120);
    theirs(80, 160, pattern(160, 50, 7));
    PixelWindow& top = theirs(200, 140, pattern(150, 80, 13));  // overlaps the first
    ours(120, 170, pattern(300, 60, 90));
    top.raise();  // someone else's window above ours stays in the capture
    Grabber g({double(strip.x), double(strip.y), double(strip.width), double(strip.height)});
    expect_grab(g, picture_.area(strip), true);
}

TEST_P(ComposedGrab, FollowsAWindowThatMovesOrClosesBetweenCaptures) {
    const cv::Rect strip(50, 100, 500, 150);
    const BgrFrame a = pattern(120, 60, 21), b = pattern(100, 90, 33);
    PixelWindow& moving = *windows_.emplace_back(std::make_unique<PixelWindow>(conn_, 60, 120, a));
    auto closing = std::make_unique<PixelWindow>(conn_, 300, 130, b);
    ours(40, 110, pattern(520, 120, 70));
    Grabber g({double(strip.x), double(strip.y), double(strip.width), double(strip.height)});

    Picture before = picture_;
    before.paint(60, 120, a);
    before.paint(300, 130, b);
    expect_grab(g, before.area(strip), true);

    moving.move_to(150, 160);
    Picture moved = picture_;
    moved.paint(150, 160, a);
    moved.paint(300, 130, b);
    expect_grab(g, moved.area(strip), true);

    closing.reset();
    Picture closed = picture_;
    closed.paint(150, 160, a);
    expect_grab(g, closed.area(strip), true);
}

TEST_P(ComposedGrab, OursInsideAWindowManagersFrameLeavesTheFrameOut) {
    // A frame of someone else's making around a client window of ours, as window managers do.
    const cv::Rect strip(100, 100, 300, 100);
    PixelWindow& frame = *windows_.emplace_back(std::make_unique<PixelWindow>(conn_, 150, 80, pattern(200, 140, 60)));
    PixelWindow client(conn_, 0, 0, pattern(180, 110, 80));
    xcb_reparent_window(conn_, client.id(), frame.id(), 10, 20);
    tirven::platform::round_trip(conn_);
    add_ours(client.id());
    Grabber g({double(strip.x), double(strip.y), double(strip.width), double(strip.height)});
    expect_grab(g, picture_.area(strip), true);
}

INSTANTIATE_TEST_SUITE_P(Compositor, ComposedGrab, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "xcompmgr" : "none"; });

// Without the extension, or with it switched off, our window stays in the capture, and the log
// says so once however many grabbers there are.
TEST(ComposedGrabFallback, ReadsTheScreenAsItIsAndSaysSoOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> server_args;
        bool switched_off;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"switched off", {}, true, "TIRVEN_NO_COMPOSITE"},
        {"no extension", {"-extension", "Composite"}, false, "X Composite eklentisi yok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a process of its own: giving up holds for the rest of the process.
        const pid_t child = fork();
        if (child == 0) {
            if (c.switched_off) setenv(tirven::platform::NO_COMPOSITE_ENV, "1", 1);
            LogCapture log;
            XvfbServer server(SCREEN_W, SCREEN_H, c.server_args);
            DisplayScope scope(server.display().c_str());
            xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
            PixelWindow below(conn, 0, 0, pattern(SCREEN_W, SCREEN_H, 1));
            const BgrFrame mine = pattern(200, 100, 50);
            PixelWindow over(conn, 100, 100, mine);
            CaptureExclusion::instance().add(over.id());
            bool ok = true;
            for (int i = 0; i < 2; ++i) {
                Grabber g({100, 100, 200, 100});
                ok = ok && differing(g.grab(), mine) == 0 && !g.composed();
            }
            ok = ok && !CaptureExclusion::instance().working() && log.count(c.reason) == 1 &&
                 log.count("ekran yakalamasının dışında tutulamıyor") == 1;
            xcb_disconnect(conn);
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}
