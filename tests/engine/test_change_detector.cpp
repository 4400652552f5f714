/*
 * Feeds small frames with known grey levels to the change detector and pins down which pixels it
 * samples, when a difference counts as a change and when its stored reference moves. The frames of
 * one test go through the same detector in order, so each expected answer depends on the frames
 * before it.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "engine/change_detector.h"

using tirven::engine::BgrFrame;
using tirven::engine::ChangeDetector;

namespace {

// Equal channels make the mean equal to `level`, so differences between frames can be read off
// directly.
BgrFrame uniform(int rows, int cols, int level) { return BgrFrame(rows, cols, CV_8UC3, cv::Scalar::all(level)); }

}  // namespace

TEST(ChangeDetector, ReducesEveryThirdPixelToTheChannelMean) {
    // Rows 0, 3 and 6 and columns 0 and 3 are sampled, giving 3 by 2. Pixel (6, 3) lands at (2, 1)
    // with (30 + 60 + 90) / 3 = 60.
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
    EXPECT_EQ(cv::countNonZero(small), 2);
}

TEST(ChangeDetector, FirstFrameCountsAndTheSameFrameDoesNot) {
    ChangeDetector d;
    const BgrFrame f = uniform(30, 40, 100);
    EXPECT_FALSE(d.prev().has_value());
    EXPECT_TRUE(d.changed(f));
    ASSERT_TRUE(d.prev().has_value());
    // Columns 0 to 39 in steps of 3 make 14, and 30 rows make 10; the width comes first.
    EXPECT_EQ(d.prev()->size(), cv::Size(14, 10));
    EXPECT_FALSE(d.changed(f));
}

// The reference moves only when a change is reported. If it followed each frame, steps of 1 would
// never pass the threshold of 2.
TEST(ChangeDetector, SlowBrighteningAddsUpAgainstTheReference) {
    ChangeDetector d;
    std::vector<bool> got;
    for (int level = 50; level <= 54; ++level) got.push_back(d.changed(uniform(30, 30, level)));
    // 0, 1, 2 (equal to the threshold: unchanged), 3 (changed, new reference at 53), then 1 against 53.
    EXPECT_EQ(got, (std::vector<bool>{true, false, false, true, false}));
    EXPECT_FLOAT_EQ(d.prev()->at<float>(0, 0), 53.0f);
}

TEST(ChangeDetector, ThresholdIsStrict) {
    struct Case {
        double threshold;
        int second_level;
        bool changed;
    };
    // From level 10 with threshold 5, level 15 differs by exactly 5 and is unchanged, while 16
    // differs by 6 and counts.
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
    // Row 9 and column 3 are both sampled, and a single channel of 3 raises the mean by 1, enough
    // for threshold 0.
    f.at<cv::Vec3b>(9, 3) = {0, 0, 3};
    EXPECT_TRUE(d.changed(f));
}

TEST(ChangeDetector, OtherReducedSizeReplacesTheReferenceWithoutComparison) {
    ChangeDetector d;
    // The level stays at 10 throughout, so only the reduced size can cause the later change.
    ASSERT_TRUE(d.changed(uniform(7, 9, 10)));
    EXPECT_FALSE(d.changed(uniform(8, 9, 10)));  // 7, 8 and 9 rows all reduce to 3
    EXPECT_FALSE(d.changed(uniform(9, 9, 10)));
    EXPECT_TRUE(d.changed(uniform(10, 9, 10)));  // 4 rows
    EXPECT_EQ(d.prev()->rows, 4);
    EXPECT_FALSE(d.changed(uniform(10, 9, 10)));
}

TEST(ChangeDetector, RejectsFramesThatAreNotBgr) {
    ChangeDetector d;
    EXPECT_THROW(d.changed(cv::Mat(9, 9, CV_8UC4, cv::Scalar::all(0))), std::invalid_argument);
    EXPECT_THROW(d.changed(cv::Mat(9, 9, CV_8UC1, cv::Scalar::all(0))), std::invalid_argument);
    // A refused frame leaves no reference behind.
    EXPECT_FALSE(d.prev().has_value());
}
