/*
 * Finds text lines by turning an image into a text-probability map and that map into quads. The
 * call operator scales the image to input_size, normalises it, runs the model and hands the map to
 * boxes_from_map, which thresholds it, traces the regions, then scores, grows and maps a box for
 * each before sorting. Levelling, joining and widening are separate static steps on finished
 * boxes, which the call operator does not apply itself. They all rely on the corner order
 * top-left, top-right, bottom-right, bottom-left.
 */
#include "engine/text_detector.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

namespace tirven::engine {
namespace {

// Input normalisation of the detection model as its ONNX release (RapidOCR) feeds it: BGR order,
// (x / 255 - 0.5) / 0.5; on rendered subtitle strips it finds line ends better than ImageNet's.
constexpr float MEAN[3] = {0.5f, 0.5f, 0.5f};
constexpr float STD[3] = {0.5f, 0.5f, 0.5f};
// In pixels of the probability map, not of the image: the shorter side must reach 3 before a box
// is grown and 5 afterwards.
constexpr float MIN_SIZE = 3;

// Corners of the smallest rotated rectangle around `points`, ordered as a Quad, and its shorter side.
std::pair<std::array<cv::Point2f, 4>, float> mini_box(const std::vector<cv::Point2f>& points) {
    const cv::RotatedRect rect = cv::minAreaRect(points);
    std::array<cv::Point2f, 4> p;
    rect.points(p.data());
    // After sorting by x, the first two corners are the left pair and the last two the right pair;
    // comparing y within each pair then tells top from bottom.
    std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const auto [tl, bl] = p[1].y > p[0].y ? std::pair{p[0], p[1]} : std::pair{p[1], p[0]};
    const auto [tr, br] = p[3].y > p[2].y ? std::pair{p[2], p[3]} : std::pair{p[3], p[2]};
    return {{tl, tr, br, bl}, std::min(rect.size.width, rect.size.height)};
}

// Mean of `pred` inside the polygon `box`, over the box's bounding rectangle.
double box_score(const cv::Mat& pred, const Quad& box) {
    const QuadBounds b = bounds(box);
    // Clamping to the map keeps the rectangle below inside pred even for corners lying outside it;
    // both ends are inclusive, hence the + 1 in the mask's size.
    const int xmin = std::clamp(static_cast<int>(std::floor(b.x0)), 0, pred.cols - 1);
    const int xmax = std::clamp(static_cast<int>(std::ceil(b.x1)), 0, pred.cols - 1);
    const int ymin = std::clamp(static_cast<int>(std::floor(b.y0)), 0, pred.rows - 1);
    const int ymax = std::clamp(static_cast<int>(std::ceil(b.y1)), 0, pred.rows - 1);
    cv::Mat mask(ymax - ymin + 1, xmax - xmin + 1, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> poly;
    for (const auto& p : box)
        poly.emplace_back(static_cast<int>(p.x - static_cast<float>(xmin)), static_cast<int>(p.y - static_cast<float>(ymin)));
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1));
    return cv::mean(pred(cv::Rect(xmin, ymin, mask.cols, mask.rows)), mask)[0];
}

// The rectangle around both quads along the longer one's direction (axis-aligned for upright boxes).
Quad around(const Quad& a, const Quad& b) {
    const Quad& longer = cv::norm(a[1] - a[0]) >= cv::norm(b[1] - b[0]) ? a : b;
    const cv::Point2f along = longer[1] - longer[0];
    const float length = static_cast<float>(cv::norm(along));
    // u runs along the line and v at a right angle to it. A quad whose top edge has no length
    // falls back to the x axis, which avoids dividing by zero.
    const cv::Point2f u = length > 0 ? along / length : cv::Point2f(1, 0), v(-u.y, u.x);
    float s0 = std::numeric_limits<float>::max(), t0 = s0, s1 = -s0, t1 = -s0;
    for (const Quad* q : {&a, &b})
        for (const cv::Point2f& p : *q) {
            // Projects each corner onto both axes; the extremes of s and t are the sides of the
            // enclosing rectangle, turned back into x and y at the end.
            const float s = p.dot(u), t = p.dot(v);
            s0 = std::min(s0, s), s1 = std::max(s1, s), t0 = std::min(t0, t), t1 = std::max(t1, t);
        }
    return {s0 * u + t0 * v, s1 * u + t0 * v, s1 * u + t1 * v, s0 * u + t1 * v};
}

}  // namespace

// The GEOS context is created last: if loading the model throws, no context exists yet that the
// destructor, which then does not run, would have to release.
TextDetector::TextDetector(const OcrSettings& settings, const std::filesystem::path& model)
    : settings_(settings), model_(model, settings.intra_op_num_threads, settings.use_dml), geos_(GEOS_init_r()) {}

TextDetector::~TextDetector() {
    GEOS_finish_r(geos_);
}

cv::Size TextDetector::input_size(cv::Size image, const std::string& limit_type, int limit_side_len) {
    const int h = image.height, w = image.width;
    double ratio = 1.0;
    if (limit_type == "max") {
        // The limit grows with the image as in RapidOCR: a longer side of 960 px or more is
        // detected at up to 1500 px, of 1500 px or more at up to 2000 px, so a full-HD subtitle
        // strip keeps its text size (halved, 24 px letters fall apart over busy scenery).
        const int longer = std::max(h, w);
        const int step = longer < 960 ? 960 : longer < 1500 ? 1500 : 2000;
        // The configured limit can only raise this bound. For a 2560 × 400 image and a limit of
        // 960 the step is 2000, so the ratio is 0.78125.
        const double max_side = std::max(limit_side_len, step);
        if (longer > max_side) ratio = max_side / longer;
    } else if (std::min(h, w) < limit_side_len) {
        ratio = static_cast<double>(limit_side_len) / std::min(h, w);
    }
    // Python's int() and round(): truncation, then the nearest multiple of 32 (ties to even).
    auto side = [ratio](int n) { return static_cast<int>(std::nearbyint(std::trunc(n * ratio) / 32.0) * 32); };
    const cv::Size size(side(w), side(h));
    // An unscaled side of 16 px is half a step and rounds to 0, so such an image gets no detection
    // at all; 17 px gives 32.
    return size.width > 0 && size.height > 0 ? size : cv::Size();
}

std::vector<Quad> TextDetector::operator()(const cv::Mat& bgr) {
    if (bgr.empty()) return {};
    if (bgr.type() != CV_8UC3) throw std::invalid_argument("BGR görüntüsü 8 bit, 3 kanal olmalı");
    const cv::Size size = input_size(bgr.size(), settings_.limit_type, settings_.limit_side_len);
    if (size.empty()) return {};
    // Shrinking by area: a linear shrink aliases thin strokes, and the text map then breaks lines
    // apart at word gaps.
    cv::Mat resized;
    cv::resize(bgr, resized, size, 0, 0, size.width < bgr.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    const int h = size.height, w = size.width;
    std::vector<float> input(static_cast<std::size_t>(3 * h * w));
    const std::size_t plane = static_cast<std::size_t>(h * w);
    float scale[3], shift[3];
    // Folds the division by 255, the mean and the deviation into one multiplication and one
    // subtraction: byte 0 becomes -1 and byte 255 becomes 1.
    for (int c = 0; c < 3; ++c) scale[c] = 1.0f / (255.0f * STD[c]), shift[c] = MEAN[c] / STD[c];
    for (int y = 0; y < h; ++y) {
        const uchar* p = resized.ptr<uchar>(y);
        const std::size_t row = static_cast<std::size_t>(y * w);
        // The image stores its three channels side by side per pixel, while the model takes one
        // whole plane per channel, so channel c starts at c * plane.
        for (int x = 0; x < w; ++x, p += 3)
            for (int c = 0; c < 3; ++c) input[c * plane + row + x] = static_cast<float>(p[c]) * scale[c] - shift[c];
    }
    Ort::Value out = model_.run(input, {1, 3, h, w});
    const auto shape = out.GetTensorTypeAndShapeInfo().GetShape();
    // The map is about to be wrapped with the input's height and width, so any other output shape
    // has to be refused first.
    if (shape.size() != 4 || shape[2] != h || shape[3] != w) throw OcrError("tespit modelinin çıktı biçimi beklenmiyor");
    // Wraps the output's memory without copying, so out must outlive pred.
    const cv::Mat pred(h, w, CV_32F, out.GetTensorMutableData<float>());
    std::vector<Quad> boxes = boxes_from_map(pred, bgr.size());
    sort_boxes(boxes);
    return boxes;
}

std::vector<Quad> TextDetector::boxes_from_map(const cv::Mat& pred, cv::Size dest) const {
    cv::Mat mask;
    cv::compare(pred, settings_.det_thresh, mask, cv::CMP_GT);
    // Grows the regions by one pixel in each direction of the axes' extent, which closes one-pixel
    // breaks between neighbouring letters.
    if (settings_.use_dilation) cv::dilate(mask, mask, cv::Mat::ones(2, 2, CV_8U));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    // The cap takes contours in the order findContours returns them, not by score.
    const auto count = std::min(contours.size(), static_cast<std::size_t>(settings_.max_candidates));
    const auto map_w = static_cast<float>(pred.cols), map_h = static_cast<float>(pred.rows);
    const auto dest_w = static_cast<float>(dest.width), dest_h = static_cast<float>(dest.height);
    std::vector<Quad> boxes;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<cv::Point2f> contour(contours[i].begin(), contours[i].end());
        const auto [points, sside] = mini_box(contour);
        if (sside < MIN_SIZE) continue;
        if (box_score(pred, points) < settings_.box_thresh) continue;
        // The score is taken on the box before growth, since the added margin lies mostly outside
        // the text and would pull the mean down.
        const std::vector<cv::Point2f> expanded = unclip(points);
        if (expanded.empty()) continue;
        auto [box, side] = mini_box(expanded);
        if (side < MIN_SIZE + 2) continue;
        // To the destination's pixels (rounded, ties to even), then clipped to the image.
        Quad q;
        for (int k = 0; k < 4; ++k) {
            // Dividing by the map's size and multiplying by the image's undoes the separate
            // scaling of each axis: x = 992 on a map 1984 wide lands at 1280 in a 2560 px image.
            const float x = std::clamp(std::nearbyint(box[k].x / map_w * dest_w), 0.0f, dest_w);
            const float y = std::clamp(std::nearbyint(box[k].y / map_h * dest_h), 0.0f, dest_h);
            q[k] = {x, y};
        }
        // Corners clockwise from the top-left, inside the image, integral.
        std::array<cv::Point2f, 4> byx = q;
        std::stable_sort(byx.begin(), byx.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        auto by_y = [](const auto& a, const auto& b) { return a.y < b.y; };
        std::stable_sort(byx.begin(), byx.begin() + 2, by_y);
        std::stable_sort(byx.begin() + 2, byx.end(), by_y);
        // The left pair is now at 0 and 1 and the right pair at 2 and 3, each with the upper
        // corner first, so this picks top-left, top-right, bottom-right, bottom-left.
        q = {byx[0], byx[2], byx[3], byx[1]};
        for (auto& p : q) {
            p.x = std::trunc(std::clamp(p.x, 0.0f, dest_w - 1));
            p.y = std::trunc(std::clamp(p.y, 0.0f, dest_h - 1));
        }
        // The lengths are truncated before the comparison, so a side of 3.9 px still counts as 3
        // and the box is dropped.
        if (static_cast<int>(cv::norm(q[0] - q[1])) <= 3 || static_cast<int>(cv::norm(q[0] - q[3])) <= 3) continue;
        boxes.push_back(q);
    }
    return boxes;
}

// The box grown by area × ratio ÷ perimeter, with round corners.
std::vector<cv::Point2f> TextDetector::unclip(const std::array<cv::Point2f, 4>& box) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos_, 5, 2);
    // The fifth point repeats the first, because a GEOS ring must be closed.
    for (unsigned k = 0; k < 5; ++k) GEOSCoordSeq_setXY_r(geos_, seq, k, box[k % 4].x, box[k % 4].y);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon releases all three.
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(geos_, GEOSGeom_createLinearRing_r(geos_, seq), nullptr, 0);
    double area = 0, length = 0;
    const bool measured = poly && GEOSArea_r(geos_, poly, &area) && GEOSLength_r(geos_, poly, &length);
    if (poly) GEOSGeom_destroy_r(geos_, poly);
    // An empty result tells the caller to skip the box, and the check keeps a zero perimeter out
    // of the division below.
    if (!measured || length <= 0) return {};
    ClipperLib::Path path;
    // Clipper works on integers, so the corners lose their fractions here, while area and length
    // were measured on the exact ones.
    for (const auto& p : box) path.emplace_back(static_cast<ClipperLib::cInt>(p.x), static_cast<ClipperLib::cInt>(p.y));
    ClipperLib::ClipperOffset offset;
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths grown;
    // A 100 × 20 box has an area of 2000 and a perimeter of 240; with a ratio of 2.4 each side
    // moves out by 20, giving about 140 × 60.
    offset.Execute(grown, area * settings_.unclip_ratio / length);
    std::vector<cv::Point2f> points;
    for (const auto& g : grown)
        for (const auto& p : g) points.emplace_back(static_cast<float>(p.X), static_cast<float>(p.Y));
    return points;
}

std::vector<Quad> TextDetector::level_small_tilts(std::vector<Quad> boxes) {
    for (Quad& q : boxes) {
        const float drift = std::max(std::abs(q[1].y - q[0].y), std::abs(q[2].y - q[3].y));
        // Measured along the side edges, because the height of the bounding rectangle also
        // contains the tilt.
        const float height = static_cast<float>(std::min(cv::norm(q[3] - q[0]), cv::norm(q[2] - q[1])));
        // With a height of 40, a drift of 10 px is still levelled and 11 px is kept as tilted.
        if (drift == 0 || drift > LEVEL_DRIFT * height) continue;
        // Its horizontal extent, its height about its vertical centre.
        const QuadBounds b = bounds(q);
        // Corners spanning y 100 to 146 with a height of 40 become 103 to 143, around the same
        // centre of 123.
        const float y0 = (b.y0 + b.y1 - height) / 2, y1 = y0 + height;
        q = {{{b.x0, y0}, {b.x1, y0}, {b.x1, y1}, {b.x0, y1}}};
    }
    return boxes;
}

std::vector<Quad> TextDetector::join_line_parts(std::vector<Quad> boxes) {
    auto joins = [](const Quad& a, const Quad& b) {
        const QuadBounds p = bounds(a), q = bounds(b);
        const float height = std::max(p.y1 - p.y0, q.y1 - q.y0);
        const float offset = std::abs((p.y0 + p.y1) - (q.y0 + q.y1)) / 2;
        // Negative when the boxes overlap horizontally, which passes the gap test too. With a
        // taller box of 40 px, a gap of 9 joins and 10 does not.
        const float gap = std::max(p.x0, q.x0) - std::min(p.x1, q.x1);
        return offset < ROW_OFFSET * height && gap < JOIN_GAP * height;
    };
    // Starts over after each join, since the larger box may now reach others that were too far
    // away before. Each round but the last removes one box, so the loop ends.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < boxes.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !joined; ++j) {
                if (!joins(boxes[i], boxes[j])) continue;
                boxes[i] = around(boxes[i], boxes[j]);
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
            }
    }
    sort_boxes(boxes);
    return boxes;
}

std::vector<Quad> TextDetector::widen_line_ends(std::vector<Quad> boxes, cv::Size image) {
    const auto last_x = static_cast<float>(image.width - 1), last_y = static_cast<float>(image.height - 1);
    // The bounds are taken before any box is changed, so the result does not depend on the order
    // in which the boxes are widened.
    std::vector<QuadBounds> all;
    for (const Quad& q : boxes) all.push_back(bounds(q));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QuadBounds& b = all[i];
        const float h = b.y1 - b.y0;
        // A box 40 px high gets 12 px at each end, or 5 px on the left if it starts 5 px from the
        // image's edge.
        float left = std::min(END_MARGIN * h, b.x0), right = std::min(END_MARGIN * h, last_x - b.x1);
        for (std::size_t j = 0; j < all.size(); ++j) {
            const QuadBounds& o = all[j];
            // A neighbour counts as being on the same row only when it reaches into the middle
            // half of this box's height.
            if (j == i || o.y1 < b.y0 + h / 4 || o.y0 > b.y1 - h / 4) continue;  // not beside it
            if (o.x1 <= b.x0) left = std::min(left, b.x0 - o.x1);
            if (o.x0 >= b.x1) right = std::min(right, o.x0 - b.x1);
        }
        // Along the box's own direction, for a tilted line.
        Quad& q = boxes[i];
        const cv::Point2f along = q[1] - q[0];
        const float length = static_cast<float>(cv::norm(along));
        if (length <= 0) continue;
        const cv::Point2f u = along / length;
        q[0] -= left * u, q[3] -= left * u;
        q[1] += right * u, q[2] += right * u;
        for (auto& p : q) {
            p.x = std::clamp(p.x, 0.0f, last_x);
            p.y = std::clamp(p.y, 0.0f, last_y);
        }
    }
    return boxes;
}

void TextDetector::sort_boxes(std::vector<Quad>& boxes) {
    // Compares exact y values, because a tolerance inside the comparator would not give the
    // consistent order that sorting requires; the pass below applies the 10 px tolerance.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Quad& a, const Quad& b) { return a[0].y != b[0].y ? a[0].y < b[0].y : a[0].x < b[0].x; });
    // Moves each next box back past its predecessors while it is on their row and further left:
    // boxes starting at (300, 100) and (20, 106) are swapped, as they are 6 px apart vertically.
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i)
        for (std::size_t j = i + 1; j-- > 0;) {
            if (std::abs(boxes[j + 1][0].y - boxes[j][0].y) < 10 && boxes[j + 1][0].x < boxes[j][0].x)
                std::swap(boxes[j], boxes[j + 1]);
            else
                break;
        }
}

}  // namespace tirven::engine
