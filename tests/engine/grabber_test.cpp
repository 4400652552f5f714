/*
 * Puts windows of known pixels on a private X server and checks that frames read from the screen
 * match them exactly. Each fixture test runs twice, once with the MIT-SHM extension and once
 * without, so both ways of reading must give the same pixels. The fixture starts the server,
 * points the display at it and only then connects; a test then draws its windows over that
 * connection before it grabs. The grabber gets nothing but a rectangle, so it depends on the
 * display scope still being in place.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>

#include "engine/grabber.h"
#include "support/xvfb_server.h"

using tirven::engine::BgrFrame;
using tirven::engine::CaptureError;
using tirven::engine::Grabber;
using tirven::testing::DisplayScope;
using tirven::testing::pattern;
using tirven::testing::PixelWindow;
using tirven::testing::XvfbServer;

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;

// Size and type are compared first because cv::norm fails on matrices that differ in either.
// NORM_INF is the largest single difference, so 0 means that each channel of each pixel agrees.
bool equal(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Each case runs against its own server: one with the shared-memory extension, one without.
class GrabberTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::vector<std::string> extra;
        if (!GetParam()) extra = {"-extension", "MIT-SHM"};
        server_ = std::make_unique<XvfbServer>(SCREEN_W, SCREEN_H, extra);
        scope_ = std::make_unique<DisplayScope>(server_->display().c_str());
        // A null name makes xcb read DISPLAY, so the scope above has to exist by now.
        conn_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(conn_), 0);
    }
    // This runs even when SetUp stopped half-way, hence the null check. The connection is closed
    // while its server still lives.
    void TearDown() override {
        if (conn_) xcb_disconnect(conn_);
        scope_.reset();
        server_.reset();
    }
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<DisplayScope> scope_;
    xcb_connection_t* conn_ = nullptr;
};

}  // namespace

TEST_P(GrabberTest, CapturesAWindowOfKnownPixelsExactly) {
    const BgrFrame want = pattern(64, 40, 3);
    PixelWindow window(conn_, 100, 50, want);
    Grabber g({100, 50, 64, 40});
    const BgrFrame got = g.grab();
    EXPECT_EQ(g.uses_shm(), GetParam());
    ASSERT_EQ(got.type(), CV_8UC3);
    ASSERT_TRUE(got.isContinuous());
    // 3 bytes times 64 pixels is 192 with no padding, so a caller may read the frame as one block.
    EXPECT_EQ(got.step[0], 3u * 64u);
    EXPECT_TRUE(equal(got, want));

    // A sub-rectangle, with a fractional left truncated toward zero.
    Grabber part({110.7, 60.2, 20.9, 10});
    EXPECT_EQ(part.mon().left, 110);
    EXPECT_EQ(part.mon().width, 20);
    // Left 110 and top 60 lie 10 pixels inside the window placed at (100, 50), hence the offset
    // (10, 10).
    EXPECT_TRUE(equal(part.grab(), want(cv::Rect(10, 10, 20, 10))));
}

TEST_P(GrabberTest, FramesShareNoPixels) {
    const BgrFrame want = pattern(32, 16, 9);
    PixelWindow window(conn_, 0, 0, want);
    Grabber g({0, 0, 32, 16});
    BgrFrame first = g.grab();
    first.setTo(cv::Scalar::all(1));
    const BgrFrame second = g.grab();
    EXPECT_TRUE(equal(second, want));
    // The first frame is still held here, so its memory cannot have been handed out again and the
    // addresses can be compared.
    EXPECT_NE(first.data, second.data);
}

TEST_P(GrabberTest, ClipsAtTheScreenEdgesAndFillsTheRestBlack) {
    const BgrFrame corner = pattern(32, 20, 1);
    const BgrFrame origin = pattern(16, 8, 2);
    PixelWindow a(conn_, SCREEN_W - 32, SCREEN_H - 20, corner);
    PixelWindow b(conn_, 0, 0, origin);

    struct Case {
        std::vector<double> rect;
        cv::Rect on_screen;  // where the captured part lies in the frame
        BgrFrame expected;   // its pixels
    };
    // In the second case 10 columns and 5 rows lie off the screen, which leaves 26 - 10 = 16 by 13
    // - 5 = 8 pixels, starting at (10, 5) in the frame. An empty on_screen means that no part of
    // the rectangle meets the screen.
    const std::vector<Case> cases = {
        {{SCREEN_W - 32, SCREEN_H - 20, 64, 40}, {0, 0, 32, 20}, corner},
        {{-10, -5, 26, 13}, {10, 5, 16, 8}, origin},
        {{-100, -100, 50, 50}, {}, {}},
        {{SCREEN_W + 5, 0, 30, 30}, {}, {}},
    };
    for (const Case& c : cases) {
        Grabber g(c.rect);
        const BgrFrame got = g.grab();
        ASSERT_EQ(got.rows, static_cast<int>(c.rect[3]));
        ASSERT_EQ(got.cols, static_cast<int>(c.rect[2]));
        // 255 marks where the frame must be black. The captured part is cut out below; with
        // nothing on the screen the whole frame stays marked.
        cv::Mat mask(got.size(), CV_8U, cv::Scalar(255));
        if (!c.on_screen.empty()) {
            EXPECT_TRUE(equal(got(c.on_screen), c.expected)) << c.rect[0] << "," << c.rect[1];
            mask(c.on_screen).setTo(0);
        }
        cv::Mat grey;
        cv::extractChannel(got, grey, 0);
        EXPECT_EQ(cv::countNonZero(grey & mask), 0) << c.rect[0] << "," << c.rect[1];
    }
}

TEST_P(GrabberTest, EmptyRectangleConstructsButFailsEachGrab) {
    for (const std::vector<double>& rect : {std::vector<double>{0, 0, 0, 10}, std::vector<double>{0, 0, 10, -1}}) {
        // The constructor has to accept the rectangle: an exception here would escape the test,
        // since only the grabs expect one.
        Grabber g(rect);
        EXPECT_THROW(g.grab(), CaptureError);
        EXPECT_THROW(g.grab(), CaptureError);
    }
}

TEST_P(GrabberTest, CloseIsIdempotentAndEndsCapture) {
    Grabber g({0, 0, 8, 8});
    // A grab that works first shows that the later failure comes from closing.
    EXPECT_EQ(g.grab().rows, 8);
    g.close();
    g.close();
    EXPECT_THROW(g.grab(), CaptureError);
}

TEST_P(GrabberTest, RectMustHaveFourValues) {
    EXPECT_THROW(Grabber({0, 0, 10}), std::invalid_argument);
    EXPECT_THROW(Grabber({0, 0, 10, 10, 1}), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, GrabberTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "shm" : "plain"; });

TEST(Grabber, NoDisplayIsAClearError) {
    // The cast gives both list elements one type; nullptr and a literal could not be deduced
    // together.
    for (const char* display : {static_cast<const char*>(nullptr), ":4711"}) {
        DisplayScope scope(display);
        try {
            Grabber g({0, 0, 10, 10});
            ADD_FAILURE() << "no error without a display";
        } catch (const CaptureError& e) {
            EXPECT_NE(std::string(e.what()).find("X ekranına bağlanılamadı"), std::string::npos);
        }
    }
}
