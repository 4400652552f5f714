/*
 * Feeds made-up frames to a ChangeDetector and checks which of them count as a change. The plain
 * tests fix the basic rules: a coarse grid of grey means is compared with a kept reference, which
 * moves only when a frame counts. The last test draws subtitle lines over still and panning
 * backdrops through Scene, and after each counted frame hands the boxes of the lines back with
 * set_text. With these the detector can tell a new line from a backdrop that merely moves, so
 * changed and set_text have to alternate in that order.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

#include "engine/change_detector.h"
#include "engine/strip_render.h"

using tirven::engine::BgrFrame;
using tirven::engine::ChangeDetector;

namespace {

// All three channels get the same level, so the mean of each pixel is the level itself.
BgrFrame uniform(int rows, int cols, int level) {
    return BgrFrame(rows, cols, CV_8UC3, cv::Scalar::all(level));
}

}  // namespace

TEST(ChangeDetector, ReducesEveryThirdPixelToTheChannelMean) {
    // Rows 0, 3 and 6 and columns 0 and 3 are sampled, which makes 3 by 2. Pixel (6, 3) lands at
    // (2, 1) with the mean (30 + 60 + 90) / 3 = 60.
    BgrFrame f(7, 4, CV_8UC3, cv::Scalar::all(0));
    f.at<cv::Vec3b>(0, 0) = {1, 2, 4};
    f.at<cv::Vec3b>(6, 3) = {30, 60, 90};
    f.at<cv::Vec3b>(1, 1) = {255, 255, 255};  // not sampled
    const cv::Mat small = ChangeDetector::reduce(f);
    ASSERT_EQ(small.type(), CV_32F);
    ASSERT_EQ(small.rows, 3);
    ASSERT_EQ(small.cols, 2);
    EXPECT_FLOAT_EQ(small.at<float>(0, 0), 7.0f / 3.0f);
    EXPECT_FLOAT_EQ(small.at<float>(2, 1), 60.0f);
    // The white pixel would show up here if the reduction averaged neighbours instead of picking
    // single pixels.
    EXPECT_EQ(cv::countNonZero(small), 2);
}

TEST(ChangeDetector, FirstFrameCountsAndTheSameFrameDoesNot) {
    ChangeDetector d;
    const BgrFrame f = uniform(30, 40, 100);
    EXPECT_FALSE(d.prev().has_value());
    EXPECT_TRUE(d.changed(f));
    ASSERT_TRUE(d.prev().has_value());
    // cv::Size takes the width first: 40 columns give 14 samples and 30 rows give 10.
    EXPECT_EQ(d.prev()->size(), cv::Size(14, 10));
    EXPECT_FALSE(d.changed(f));
}

TEST(ChangeDetector, SlowBrighteningAddsUpAgainstTheReference) {
    ChangeDetector d;
    std::vector<bool> got;
    for (int level = 50; level <= 54; ++level) got.push_back(d.changed(uniform(30, 30, level)));
    // 0, 1, 2 (equal to the threshold: unchanged), 3 (changed, new reference at 53), then 1 against 53.
    EXPECT_EQ(got, (std::vector<bool>{true, false, false, true, false}));
    // The reference has stayed at the last frame that counted. If it followed each frame, every
    // step would be 1 and a slow fade would never be noticed.
    EXPECT_FLOAT_EQ(d.prev()->at<float>(0, 0), 53.0f);
}

TEST(ChangeDetector, ThresholdIsStrict) {
    struct Case {
        double threshold;
        int second_level;
        bool changed;
    };
    // On uniform frames the difference is simply the gap in level: from 10 to 15 is 5, which does
    // not exceed 5.0, while 16 does.
    for (const Case& c : {Case{0.0, 10, false}, Case{0.0, 11, true}, Case{5.0, 15, false}, Case{5.0, 16, true}}) {
        ChangeDetector d(c.threshold);
        ASSERT_TRUE(d.changed(uniform(9, 9, 10)));
        EXPECT_EQ(d.changed(uniform(9, 9, c.second_level)), c.changed) << c.threshold << " " << c.second_level;
    }
}

TEST(ChangeDetector, ChangeBetweenSampledPixelsIsNotSeen) {
    ChangeDetector d(0.0);
    BgrFrame f = uniform(12, 12, 0);
    ASSERT_TRUE(d.changed(f));
    for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c)
            if (r % 3 != 0 || c % 3 != 0) f.at<cv::Vec3b>(r, c) = {255, 255, 255};
    EXPECT_FALSE(d.changed(f));
    // Row 9 and column 3 lie on the grid. The mean rises by only 1 in one of 16 samples, which is
    // enough at threshold 0.
    f.at<cv::Vec3b>(9, 3) = {0, 0, 3};
    EXPECT_TRUE(d.changed(f));
}

TEST(ChangeDetector, OtherReducedSizeReplacesTheReferenceWithoutComparison) {
    ChangeDetector d;
    ASSERT_TRUE(d.changed(uniform(7, 9, 10)));
    EXPECT_FALSE(d.changed(uniform(8, 9, 10)));  // 7, 8 and 9 rows all reduce to 3
    EXPECT_FALSE(d.changed(uniform(9, 9, 10)));
    // The brightness is still 10, so the new size alone makes this frame count.
    EXPECT_TRUE(d.changed(uniform(10, 9, 10)));  // 4 rows
    EXPECT_EQ(d.prev()->rows, 4);
    EXPECT_FALSE(d.changed(uniform(10, 9, 10)));
}

TEST(ChangeDetector, RejectsFramesThatAreNotBgr) {
    ChangeDetector d;
    EXPECT_THROW(d.changed(cv::Mat(9, 9, CV_8UC4, cv::Scalar::all(0))), std::invalid_argument);
    EXPECT_THROW(d.changed(cv::Mat(9, 9, CV_8UC1, cv::Scalar::all(0))), std::invalid_argument);
    // A refused frame must leave no reference behind.
    EXPECT_FALSE(d.prev().has_value());
}

namespace {

using tirven::testing::Backdrop;

constexpr int W = 1280, H = 140;

// Subtitle lines drawn over a backdrop that pans `offset` pixels: the lines rendered over a plain
// dark strip, their pixels (glyphs and outlines) laid over the panned backdrop.
struct Scene {
    BgrFrame backdrop;  // wider than the strip, to pan over
    explicit Scene(Backdrop b) {
        tirven::testing::StripSpec spec;
        spec.backdrop = b;
        // The spare 400 pixels are the furthest a frame may pan; a larger offset would put the cut
        // outside the backdrop.
        spec.width = W + 400;
        spec.height = H;
        backdrop = tirven::testing::render_strip(spec);
    }
    // `typed` >= 0: only the first `typed` letters of a single line, standing where the whole line
    // stands, as a line typed letter by letter.
    BgrFrame frame(const QStringList& lines, int offset, std::vector<cv::Rect>* boxes = nullptr, int typed = -1) const {
        tirven::testing::StripSpec spec;
        spec.lines = lines;
        spec.width = W;
        spec.height = H;
        const BgrFrame text = tirven::testing::render_strip(spec);
        // The same strip without lines. The values spelt out here have to agree with the StripSpec
        // defaults used for `text`, or the difference would hold more than the letters.
        const BgrFrame empty = tirven::testing::render_strip(
            {{}, "DejaVu Sans", 32, tirven::testing::Style::Outline, Backdrop::Dark, false, W, H});
        cv::Mat diff, mask;
        cv::absdiff(text, empty, diff);
        cv::cvtColor(diff, mask, cv::COLOR_BGR2GRAY);
        mask = mask > 0;
        if (typed >= 0 && lines.size() == 1) {
            QFont font(spec.family);
            font.setPixelSize(spec.pixel_size);
            const QFontMetrics fm(font);
            const int end = (W - fm.horizontalAdvance(lines[0])) / 2 + fm.horizontalAdvance(lines[0].left(typed));
            mask(cv::Rect(std::clamp(end, 0, W), 0, W - std::clamp(end, 0, W), H)).setTo(0);
        }
        // The cut is only a view of the backdrop; without the clone the text would be drawn into
        // it and show up in later frames.
        BgrFrame out = backdrop(cv::Rect(offset, 0, W, H)).clone();
        text.copyTo(out, mask);
        if (boxes) {
            // One box per line: the bounds of its pixels' rows.
            boxes->clear();
            cv::Mat rows;
            // Leaves one value per row, non-zero where the row holds any text pixel.
            cv::reduce(mask, rows, 1, cv::REDUCE_MAX);
            for (int y = 0; y < H;) {
                if (!rows.at<uchar>(y)) {
                    ++y;
                    continue;
                }
                const int top = y;
                while (y < H && rows.at<uchar>(y)) ++y;
                // A run of rows with text counts as one line, so two lines need an empty row
                // between them to get separate boxes. boundingRect measures within the cut, hence
                // the shift by `top`.
                boxes->push_back(cv::boundingRect(mask(cv::Rect(0, top, W, y - top))) + cv::Point(0, top));
            }
        }
        return out;
    }
};

}  // namespace

TEST(ChangeDetector, DecidesOverTheTextsArea) {
    // Fonts and their metrics need a running Qt GUI application.
    tirven::testing::ensure_gui();
    const QString line = "Keep your voice down, they can hear everything.";
    struct Frame {
        QStringList lines;
        int offset;
        bool changed;
        // In the typed case the first frame shows "Keep", then 6 letters give "Keep y" and 11 give
        // "Keep your v"; repeating 11 is no change.
        int typed = -1;  // letters of the line on show; -1: all
    };
    struct Case {
        const char* name;
        Backdrop backdrop;
        std::vector<Frame> frames;  // after a first frame of `first` at offset 0, read
        // Left empty, the first frame is bare backdrop and set_text gets no boxes.
        QStringList first;
        int first_typed = -1;
    } cases[] = {
        {"a short line on a still strip counts, however little of it the line covers",
         Backdrop::Dark,
         {{{"Yes?"}, 0, true}, {{"Yes?"}, 0, false}, {{}, 0, true}},
         {}},
        {"on a still picture, a longer line in a short one's place counts at once",
         Backdrop::Leaves,
         {{{line}, 0, true}, {{line}, 0, false}},
         {"Yes?"}},
        {"on a still picture, a short line in a long one's place counts at once",
         Backdrop::Leaves,
         {{{"Yes?"}, 0, true}, {{"Yes?"}, 0, false}},
         {line}},
        {"on a still picture, a second row under the line counts at once",
         Backdrop::Leaves,
         {{{line, "Hey..."}, 0, true}},
         {line}},
        {"on a still picture, a line typed on in place counts at each frame",
         Backdrop::Leaves,
         {{{line}, 0, true, 6}, {{line}, 0, true, 11}, {{line}, 0, false, 11}},
         {line},
         4},
        {"a line over a panning backdrop: unchanged while it stays",
         Backdrop::Leaves,
         {{{line}, 6, false}, {{line}, 12, false}, {{line}, 18, false}, {{line}, 30, false}},
         {line}},
        {"over a panning backdrop, another line in its place counts",
         Backdrop::Leaves,
         {{{line}, 6, false}, {{"We have to leave before the storm."}, 12, true}},
         {line}},
        {"over a panning backdrop, the line gone counts", Backdrop::Leaves, {{{line}, 6, false}, {{}, 12, true}}, {line}},
        {"over a panning backdrop, a second row under the line counts",
         Backdrop::Leaves,
         {{{line}, 6, false}, {{line, "Hey..."}, 12, true}},
         {line}},
        {"over a panning backdrop, a line typed on counts at each word",
         Backdrop::Leaves,
         {{{"Keep your"}, 6, true}, {{"Keep your voice"}, 12, true}},
         {"Keep"}},
        {"over a busy backdrop, an unchanged line is not read again, another one is",
         Backdrop::Busy,
         {{{line}, 8, false}, {{line}, 16, false}, {{"Where did you find this map?"}, 24, true}},
         {line}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c.backdrop);
        ChangeDetector d;
        std::vector<cv::Rect> boxes;
        BgrFrame f = scene.frame(c.first, 0, &boxes, c.first_typed);
        ASSERT_TRUE(d.changed(f));
        d.set_text(f, c.first.isEmpty() ? std::vector<cv::Rect>{} : boxes);
        // A first offset of 0 marks the cases on a still picture, which skip this step. In the
        // panning cases the expected answers in the table begin after it.
        if (c.frames.front().offset > 0) {  // the picture starts to pan: its first step counts
            f = scene.frame(c.first, 3, &boxes, c.first_typed);
            ASSERT_TRUE(d.changed(f));
            d.set_text(f, c.first.isEmpty() ? std::vector<cv::Rect>{} : boxes);
        }
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& fr = c.frames[i];
            f = scene.frame(fr.lines, fr.offset, &boxes, fr.typed);
            const bool got = d.changed(f);
            EXPECT_EQ(got, fr.changed) << "frame " << i + 1;
            // Follows the detector's own answer and not the expected one, so after a mismatch the
            // later frames still run as they would in use.
            if (got) d.set_text(f, fr.lines.isEmpty() ? std::vector<cv::Rect>{} : boxes);  // read, as the worker does
        }
    }
}
