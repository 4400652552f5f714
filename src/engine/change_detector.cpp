#include "engine/change_detector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <stdexcept>

namespace tirven::engine {
namespace {

constexpr int LIGHT = 170;           // grey level of a light stroke
constexpr int COLOURED_MAX = 150;    // or a coloured one: its strongest channel at least this
constexpr int COLOURED_SPREAD = 90;  // and this far above its weakest
constexpr int DARK = 70;             // grey level of an outline, a shadow or a dark box
constexpr int EDGE_REACH = 5;        // pixels from a stroke's pixel to the dark edge on either side
constexpr double KEPT_LIGHT = 0.7;   // of a box's text-like pixels still light
constexpr double KEPT_DARK = 0.8;    // of their dark edges still dark
constexpr int MIN_BOX_INK = 20;      // fewer text-like pixels in a box: no test possible, read
constexpr int NEW_INK = 150;         // new text-like pixels in a block since the previous frame
constexpr int MAX_PASSED = 10;       // moving frames let pass in a row, at most

void require_bgr(const BgrFrame& bgr) {
    if (bgr.type() != CV_8UC3) throw std::invalid_argument("BGR karesi 8 bit, 3 kanal olmalı");
}

// The mean absolute difference of `a` and `b` (reduced images) in each block of BLOCK × BLOCK.
cv::Mat block_means(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const int block = ChangeDetector::BLOCK;
    cv::Mat means((diff.rows + block - 1) / block, (diff.cols + block - 1) / block, CV_64F);
    for (int bi = 0; bi < means.rows; ++bi)
        for (int bj = 0; bj < means.cols; ++bj) {
            const cv::Rect r(bj * block, bi * block, std::min(block, diff.cols - bj * block),
                             std::min(block, diff.rows - bi * block));
            means.at<double>(bi, bj) = cv::mean(diff(r))[0];
        }
    return means;
}

// Whether `mask` holds one of the EDGE_REACH pixels before (step -1) or after (+1) each pixel,
// along a row (horizontal) or a column.
cv::Mat near_side(const cv::Mat& mask, bool horizontal, int step) {
    const int n = EDGE_REACH + 1;
    cv::Mat kernel = horizontal ? cv::Mat::ones(1, n, CV_8U) : cv::Mat::ones(n, 1, CV_8U);
    const int self = step < 0 ? EDGE_REACH : 0;  // the kernel's cell of the pixel itself, its anchor
    kernel.at<uchar>(horizontal ? 0 : self, horizontal ? self : 0) = 0;
    const cv::Point anchor = horizontal ? cv::Point(self, 0) : cv::Point(0, self);
    cv::Mat grown;
    cv::dilate(mask, grown, kernel, anchor, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    return grown;
}

cv::Mat grow(const cv::Mat& mask, int pixels) {
    cv::Mat grown;
    cv::dilate(mask, grown, cv::Mat::ones(2 * pixels + 1, 2 * pixels + 1, CV_8U));
    return grown;
}

int count_in(const cv::Mat& mask, const cv::Rect& r) {
    return cv::countNonZero(mask(r));
}

}  // namespace

cv::Mat ChangeDetector::reduce(const BgrFrame& bgr) {
    require_bgr(bgr);
    const int rows = (bgr.rows + 2) / 3, cols = (bgr.cols + 2) / 3;
    cv::Mat small(rows, cols, CV_32F);
    for (int i = 0; i < rows; ++i) {
        const uchar* p = bgr.ptr<uchar>(3 * i);
        float* out = small.ptr<float>(i);
        for (int j = 0; j < cols; ++j, p += 9)
            out[j] = (static_cast<float>(p[0]) + static_cast<float>(p[1]) + static_cast<float>(p[2])) / 3.0f;
    }
    return small;
}

ChangeDetector::Ink ChangeDetector::ink(const BgrFrame& bgr) {
    require_bgr(bgr);
    Ink out;
    cv::Mat grey, hi, lo;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Mat> ch;
    cv::split(bgr, ch);
    hi = cv::max(cv::max(ch[0], ch[1]), ch[2]);
    lo = cv::min(cv::min(ch[0], ch[1]), ch[2]);
    cv::Mat spread;
    cv::subtract(hi, lo, spread);
    out.light = (grey >= LIGHT) | ((hi >= COLOURED_MAX) & (spread >= COLOURED_SPREAD));
    out.dark = grey <= DARK;
    const cv::Mat across = near_side(out.dark, true, -1) & near_side(out.dark, true, 1);
    const cv::Mat down = near_side(out.dark, false, -1) & near_side(out.dark, false, 1);
    out.ink = out.light & (across | down);
    return out;
}

void ChangeDetector::set_text(const BgrFrame& bgr, std::vector<cv::Rect> boxes) {
    prev_ = reduce(bgr);
    last_ = *prev_;
    passed_ = 0;
    const cv::Rect frame(0, 0, bgr.cols, bgr.rows);
    std::vector<cv::Rect> kept;
    for (const cv::Rect& b : boxes) {
        const int margin = std::max(4, b.height / 3);
        const cv::Rect r = cv::Rect(b.x - margin, b.y - margin, b.width + 2 * margin, b.height + 2 * margin) & frame;
        if (!r.empty()) kept.push_back(r);
    }
    if (kept.empty()) {
        text_.reset();
        last_ink_.reset();
        return;
    }
    const Ink seen = ink(bgr);
    Text t{std::move(kept),
           seen.ink.clone(),
           seen.dark & grow(seen.ink, 2),
           cv::Mat(bgr.rows, bgr.cols, CV_8U, cv::Scalar(255)),
           {}};
    const int block = 3 * BLOCK;
    t.rows = cv::Mat::zeros((prev_->rows + BLOCK - 1) / BLOCK, (prev_->cols + BLOCK - 1) / BLOCK, CV_8U);
    for (const cv::Rect& r : t.boxes) {
        t.outside(r).setTo(0);
        t.rows.rowRange(r.y / block, (r.br().y - 1) / block + 1).setTo(255);
    }
    last_ink_ = seen.ink;
    text_ = std::move(t);
}

bool ChangeDetector::changed_outside_text(const cv::Mat& small) const {
    if (!last_ || last_->size() != small.size()) return true;
    const cv::Mat since_last = block_means(small, *last_) > threshold_;
    return cv::countNonZero(text_ ? since_last & ~text_->rows : since_last) > 0;
}

namespace {

// The most pixels of `mask` in one block of BLOCK × BLOCK samples (3 × BLOCK frame pixels).
int most_in_a_block(const cv::Mat& mask) {
    const int block = 3 * ChangeDetector::BLOCK;
    int most = 0;
    for (int y = 0; y < mask.rows; y += block)
        for (int x = 0; x < mask.cols; x += block)
            most = std::max(most, count_in(mask, cv::Rect(x, y, std::min(block, mask.cols - x), std::min(block, mask.rows - y))));
    return most;
}

}  // namespace

bool ChangeDetector::text_changed(const Ink& now) {
    Text& ref = *text_;
    for (const cv::Rect& r : ref.boxes) {
        const cv::Mat had_ink = ref.ink(r);
        const int had = cv::countNonZero(had_ink);
        if (had < MIN_BOX_INK) return true;
        const int lit = cv::countNonZero(had_ink & now.light(r));
        const int edges = count_in(ref.edge, r);
        const int dark = cv::countNonZero(ref.edge(r) & now.dark(r));
        if (lit < KEPT_LIGHT * had || dark < KEPT_DARK * edges) return true;
    }
    if (!last_ink_) return true;
    // New text-like pixels outside the boxes, against the previous frame. (Inside a box the moving
    // picture shows between the strokes.)
    const cv::Mat fresh = now.ink & ~grow(*last_ink_, 1) & ref.outside;
    if (most_in_a_block(fresh) >= NEW_INK) return true;
    // The text stays: what stayed of its pixels is the text, the rest was the moving picture.
    ref.ink &= now.ink;
    ref.edge &= now.dark;
    return false;
}

bool ChangeDetector::changed(const BgrFrame& bgr) {
    cv::Mat small = reduce(bgr);
    if (!prev_ || prev_->size() != small.size()) {
        prev_ = small;
        last_ = std::move(small);
        text_.reset();
        last_ink_.reset();
        moved_ = false;
        return true;
    }
    // The picture moves when it changed outside the text's rows at this frame and at the one before:
    // a line that comes or goes over a still picture changes it at one frame only, a line typed on
    // changes its own rows.
    const bool moved = !small.empty() && changed_outside_text(small);
    const bool moving = moved && moved_;
    moved_ = moved;
    bool is_changed = false;
    if (!small.empty() && cv::countNonZero(block_means(small, *prev_) > threshold_) > 0) {
        if (!text_ || !moving) {
            is_changed = true;
        } else {
            Ink now = ink(bgr);
            is_changed = text_changed(now) || ++passed_ > MAX_PASSED;
            last_ink_ = std::move(now.ink);
        }
    }
    if (is_changed) {
        prev_ = small;
        passed_ = 0;
        text_.reset();
        last_ink_.reset();
    }
    last_ = std::move(small);
    return is_changed;
}

}  // namespace tirven::engine
