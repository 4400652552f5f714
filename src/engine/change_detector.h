#pragma once
// Tells whether a frame differs from the last frame that counted as changed, over the text's area:
// block by block, so that a short line counts however little of the strip it covers, and, while the
// picture behind the text moves, by the text-like pixels alone (light strokes between dark edges),
// so that a moving backdrop under an unchanged line does not count.
#include <opencv2/core.hpp>

#include <optional>
#include <vector>

#include "engine/frame.h"

namespace tirven::engine {

class ChangeDetector {
public:
    // Side of a block of the reduced image, in samples (24 frame pixels).
    static constexpr int BLOCK = 8;

    explicit ChangeDetector(double threshold = 2.0) : threshold_(threshold) {}

    // True for the first frame and for a frame whose reduced size differs from the reference's.
    // Otherwise false when no block of the reduced image differs from the reference by a mean
    // absolute grey difference above the threshold. When some block does: true while the
    // reference holds no text (no `set_text` with boxes since it was taken) or the picture outside
    // its rows is still (no block there changed since the previous frame, or none at the frame
    // before: a line that comes or goes changes the picture at one frame). While the picture
    // moves, true only when the text-like pixels of a box lost their light strokes or dark edges
    // (the text changed or went), when many new ones appeared outside the boxes, or when ten moving
    // frames in a row have been let pass. A frame that counts as changed becomes the reference,
    // without text. Throws std::invalid_argument unless `bgr` is 8-bit, 3 channels.
    bool changed(const BgrFrame& bgr);

    // `bgr` was read and its text lies in `boxes` (frame pixels; none: nothing was read there): it
    // becomes the reference, and its text boxes are the area watched while the picture moves.
    void set_text(const BgrFrame& bgr, std::vector<cv::Rect> boxes);

    // Every third row and column from the first, each pixel the mean of its three channels (float).
    static cv::Mat reduce(const BgrFrame& bgr);

    // The text-like pixels of a frame: light (or strongly coloured) pixels with a dark pixel close
    // on both sides, horizontally or vertically, as an outlined or shadowed glyph's strokes have.
    struct Ink {
        cv::Mat light, dark, ink;  // 8-bit masks (0 or 255) of the frame's size
    };
    static Ink ink(const BgrFrame& bgr);

    const std::optional<cv::Mat>& prev() const { return prev_; }

private:
    // The text of the reference: its boxes and its text-like pixels.
    struct Text {
        std::vector<cv::Rect> boxes;
        cv::Mat ink;      // its text-like pixels, less those that moved since: the text's own
        cv::Mat edge;     // the dark pixels next to them: outlines, shadows, a dark box
        cv::Mat outside;  // 255 outside every box
        cv::Mat rows;     // 255 for each block of the reduced image in a row of blocks that meets a box
    };
    // Whether a block outside the text's rows of blocks (any block while no text is known) changed
    // since the previous frame.
    bool changed_outside_text(const cv::Mat& small) const;
    bool text_changed(const Ink& now);

    std::optional<cv::Mat> prev_;      // the reduced reference
    std::optional<Text> text_;         // the reference's text, once known
    std::optional<cv::Mat> last_;      // the reduced previous frame, changed or not
    std::optional<cv::Mat> last_ink_;  // its text-like pixels, when they were computed
    int passed_ = 0;                   // moving frames let pass since the reference
    bool moved_ = false;               // the previous frame changed outside the text
    double threshold_;
};

}  // namespace tirven::engine
