/*
 * Turns cropped images of text lines into strings with scores. The constructor fixes the class
 * names behind the model's output columns; the call operator sorts the lines by shape, packs them
 * into padded batches, runs the model and hands each line's probabilities to decode. Class numbers
 * are positions in chars_, so the dictionary must match the model, and the class count is checked
 * before any decoding. Results go back through the sort order, so callers see them in input order.
 */
#include "engine/text_recognizer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <sstream>

namespace tirven::engine {
namespace {

// Blank lines are kept, because the position of a line decides its class number; dropping one
// would shift all later characters. A file with CRLF endings gives the same names as one with LF.
std::vector<std::string> split_lines(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The ASCII character of a full-width form (U+FF01 to U+FF5E), else the name itself. The
// dictionary holds both forms of punctuation, and the model often gives the full-width one to a
// mark with free space after it ("Yes？" at a line's end), which English text never means.
std::string ascii_form(std::string name) {
    if (name.size() != 3 || static_cast<unsigned char>(name[0]) != 0xEF) return name;
    // Puts the code point together from three UTF-8 bytes: EF BC 9F gives 0xF000 | 0xF00 | 0x1F =
    // 0xFF1F, and less 0xFEE0 that is 0x3F, the ASCII question mark.
    const unsigned code = (0xFu << 12) | ((static_cast<unsigned char>(name[1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(name[2]) & 0x3Fu);
    return code >= 0xFF01 && code <= 0xFF5E ? std::string(1, static_cast<char>(code - 0xFEE0)) : name;
}

}  // namespace

TextRecognizer::TextRecognizer(const OcrSettings& settings, const std::filesystem::path& model)
    : settings_(settings), model_(model, settings.intra_op_num_threads, settings.use_dml) {
    if (!settings.rec_keys_path.empty()) {
        std::ifstream keys(settings.rec_keys_path, std::ios::binary);
        if (!keys) throw OcrError("tanıma sözlüğü açılamadı: " + settings.rec_keys_path);
        chars_ = split_lines(keys);
    } else if (auto meta = model_.metadata("character")) {
        std::istringstream in(*meta);
        chars_ = split_lines(in);
    } else {
        throw OcrError("tanıma modelinde sözlük yok: " + model.string());
    }
    std::transform(chars_.begin(), chars_.end(), chars_.begin(), ascii_form);
    // The blank takes class 0, so dictionary line k (from 0) becomes class k + 1, and the space
    // takes the last class, where decode looks for it.
    chars_.insert(chars_.begin(), "blank");
    chars_.push_back(" ");
}

Recognised TextRecognizer::decode(const float* probs, int steps, int classes, const std::vector<std::string>& chars,
                                  double gap_space_min) {
    Recognised r;
    double sum = 0;
    int kept = 0;
    long prev = -1;
    const long space = !chars.empty() && chars.back() == " " ? classes - 1 : -1;
    bool after_letter = false;  // the last emitted class is neither the space nor missing
    float gap_space = 0;        // the space's best probability since then
    for (int t = 0; t < steps; ++t) {
        const float* row = probs + static_cast<std::ptrdiff_t>(t) * classes;
        const long best = std::max_element(row, row + classes) - row;
        // A repeat counts as a new character only when another class came between: the best
        // classes l, blank, l give "ll", while l, l gives one.
        if (best != 0 && best != prev) {
            // The space is added only when the next character arrives, so a gap at the end of the
            // line leaves none. With gap_space_min at 0.1, the steps a, blank with the space at
            // 0.3, b give "a b"; the added space does not enter the score.
            if (best != space && after_letter && static_cast<double>(gap_space) >= gap_space_min) r.text += ' ';
            r.text += chars.at(static_cast<std::size_t>(best));
            sum += static_cast<double>(row[best]);
            ++kept;
            after_letter = best != space;
            gap_space = 0;
        } else if (space >= 0) {
            gap_space = std::max(gap_space, row[space]);
        }
        prev = best;
    }
    r.score = kept ? sum / kept : 0.0;
    return r;
}

std::vector<Recognised> TextRecognizer::operator()(const std::vector<cv::Mat>& lines) {
    std::vector<Recognised> results(lines.size());
    std::vector<double> ratio(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ratio[i] = lines[i].cols / static_cast<double>(lines[i].rows);
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return ratio[a] < ratio[b]; });

    const auto batch = static_cast<std::size_t>(settings_.rec_batch_num);
    const double min_ratio = static_cast<double>(MIN_WIDTH) / HEIGHT;
    for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        // A batch is padded to its widest line, so it takes only lines of about the same width.
        const double limit = std::max(min_ratio, ratio[order[begin]]) * BATCH_SPREAD;
        // The first line is taken without a test, so the loop moves on even with a batch size of
        // 1. When that line's ratio is under 320/48 = 6.67 it counts as 6.67, so short lines share
        // a batch up to a ratio of about 7.33.
        end = begin + 1;
        while (end < order.size() && end - begin < batch && ratio[order[end]] <= limit) ++end;
        const double max_ratio = std::max(min_ratio, ratio[order[end - 1]]);
        const int width = static_cast<int>(HEIGHT * max_ratio);
        const auto n = static_cast<int>(end - begin);
        const std::size_t plane = static_cast<std::size_t>(HEIGHT) * static_cast<std::size_t>(width);
        // Padding is 0 after normalisation, as the model was trained.
        std::vector<float> input(static_cast<std::size_t>(n) * 3 * plane, 0.0f);
        for (int b = 0; b < n; ++b) {
            const std::size_t i = order[begin + static_cast<std::size_t>(b)];
            // A 100 × 20 line has ratio 5 and fills 240 columns of a batch 320 wide; the rest
            // keeps the padding. The cap is needed because width is rounded down and this value
            // up.
            const int resized_w = std::min(width, static_cast<int>(std::ceil(HEIGHT * ratio[i])));
            cv::Mat resized;
            cv::resize(lines[i], resized, cv::Size(resized_w, HEIGHT));
            float* base = input.data() + static_cast<std::size_t>(b) * 3 * plane;
            for (int y = 0; y < HEIGHT; ++y) {
                const uchar* p = resized.ptr<uchar>(y);
                for (int x = 0; x < resized_w; ++x, p += 3)
                    for (int c = 0; c < 3; ++c)
                        base[static_cast<std::size_t>(c) * plane + static_cast<std::size_t>(y * width + x)] =
                            static_cast<float>(p[c]) / 127.5f - 1.0f;
            }
        }
        Ort::Value out = model_.run(input, {n, 3, HEIGHT, width});
        const auto shape = out.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 3 || shape[0] != n || shape[2] != static_cast<int64_t>(chars_.size()))
            throw OcrError("tanıma modelinin çıktısı sözlüğe uymuyor (" + std::to_string(chars_.size()) + " sınıf)");
        const auto steps = static_cast<int>(shape[1]), classes = static_cast<int>(shape[2]);
        const float* probs = out.GetTensorData<float>();
        for (int b = 0; b < n; ++b)
            results[order[begin + static_cast<std::size_t>(b)]] = decode(probs + static_cast<std::ptrdiff_t>(b) * steps * classes,
                                                                         steps, classes, chars_, settings_.gap_space_min);
    }
    return results;
}

}  // namespace tirven::engine
