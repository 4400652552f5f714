// The OCR pipeline: its pieces on made-up inputs, and the real models on rendered subtitle strips.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <opencv2/imgproc.hpp>

#include "engine/ocr_models.h"
#include "engine/ocr_reader.h"
#include "engine/strip_render.h"
#include "support/log_capture.h"
#include "support/novel_window.h"
#include "support/temp_dir.h"

using namespace tirven::engine;
using tirven::testing::Backdrop;
using tirven::testing::lines_of;
using tirven::testing::render_strip;
using tirven::testing::StripSpec;
using tirven::testing::Style;
using tirven::text::OcrItem;

namespace {

Quad rect(float x0, float y0, float x1, float y1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

void expect_bounds(const Quad& q, const QuadBounds& want, const std::string& what) {
    const QuadBounds b = bounds(q);
    EXPECT_NEAR(b.x0, want.x0, 0.01) << what;
    EXPECT_NEAR(b.y0, want.y0, 0.01) << what;
    EXPECT_NEAR(b.x1, want.x1, 0.01) << what;
    EXPECT_NEAR(b.y1, want.y1, 0.01) << what;
}

}  // namespace

TEST(OcrDetector, InputSizeFollowsTheLimitInMultiplesOf32) {
    // With "max" the limit is at least 960, 1500 or 2000 px by the longer side, so frames up to
    // 2000 px keep their size.
    struct Case {
        cv::Size in;
        const char* type;
        int limit;
        cv::Size want;
    };
    const std::vector<Case> cases = {
        {{100, 50}, "max", 960, {96, 64}},       // "max" never enlarges
        {{1920, 220}, "max", 960, {1920, 224}},  // a full-HD subtitle strip at full size
        {{1920, 1080}, "max", 960, {1920, 1088}},
        {{1280, 720}, "max", 960, {1280, 704}},    // 22.5 rounds to the even multiple
        {{1499, 100}, "max", 640, {1504, 96}},     // a configured limit below the step is raised
        {{2560, 1440}, "max", 960, {1984, 1120}},  // shrunk to 2000 x 1125 first
        {{4000, 300}, "max", 3000, {3008, 224}},   // a configured limit above the step holds
        {{80, 112}, "max", 960, {64, 128}},        // 2.5 and 3.5 round to the even multiple
        {{1280, 100}, "min", 736, {9408, 736}},    // "min" enlarges the shorter side
        {{1, 1}, "max", 960, {}},                  // too small to detect in
        {{0, 0}, "max", 960, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextDetector::input_size(c.in, c.type, c.limit), c.want) << c.in << c.type;
}

TEST(OcrDetector, SortsTopToBottomThenLeftToRight) {
    std::vector<Quad> boxes = {rect(300, 52, 400, 70), rect(10, 100, 90, 120), rect(20, 48, 250, 70), rect(500, 0, 600, 20)};
    TextDetector::sort_boxes(boxes);
    const std::vector<float> xs = {boxes[0][0].x, boxes[1][0].x, boxes[2][0].x, boxes[3][0].x};
    EXPECT_EQ(xs, (std::vector<float>{500, 20, 300, 10}));
}

TEST(OcrDetector, PostProcessingOfAProbabilityMap) {
    REQUIRE_OCR_MODELS();
    OcrSettings settings;
    TextDetector det(settings, tirven::testing::ocr_test_models() / DET_MODEL_FILE);
    struct Blob {
        cv::Rect where;
        float p;
    };
    struct Case {
        const char* what;
        std::vector<Blob> blobs;
        std::size_t boxes;
    };
    const std::vector<Case> cases = {
        {"one line", {{{50, 40, 200, 20}, 0.9f}}, 1},
        {"below the box score", {{{50, 40, 200, 20}, 0.45f}}, 0},
        {"below the probability threshold", {{{50, 40, 200, 20}, 0.25f}}, 0},
        {"too small", {{{50, 40, 2, 2}, 0.99f}}, 0},
        {"two lines", {{{50, 10, 200, 20}, 0.9f}, {{80, 60, 100, 20}, 0.8f}}, 2},
    };
    for (const Case& c : cases) {
        cv::Mat pred(100, 400, CV_32F, cv::Scalar(0.0f));
        for (const Blob& b : c.blobs) pred(b.where).setTo(b.p);
        const std::vector<Quad> boxes = det.boxes_from_map(pred, {800, 200});
        EXPECT_EQ(boxes.size(), c.boxes) << c.what;
    }
    // The box grows by area × unclip ratio ÷ perimeter around the (dilated) region, then doubles
    // with the image.
    cv::Mat pred(100, 400, CV_32F, cv::Scalar(0.0f));
    pred(cv::Rect(50, 40, 200, 20)).setTo(0.9f);
    const auto boxes = det.boxes_from_map(pred, {800, 200});
    ASSERT_EQ(boxes.size(), 1u);
    const double grow = 200.0 * 20 * settings.unclip_ratio / 440;  // about 22 map pixels
    EXPECT_NEAR(boxes[0][0].x, 2 * (50 - grow), 4);
    EXPECT_NEAR(boxes[0][0].y, 2 * (40 - grow), 4);
    EXPECT_NEAR(boxes[0][2].x, 2 * (250 + grow), 4);
    EXPECT_NEAR(boxes[0][2].y, 2 * (60 + grow), 4);
    EXPECT_EQ(boxes[0][1].y, boxes[0][0].y);  // clockwise from the top-left
    EXPECT_EQ(boxes[0][3].x, boxes[0][0].x);
}

TEST(OcrRecognizer, GreedyCtcDecoding) {
    const std::vector<std::string> chars = {"blank", "a", "b", " "};
    struct Case {
        std::vector<int> best;  // the class with probability 0.9 at each step
        std::string text;
        double score;
    };
    const std::vector<Case> cases = {
        {{1, 1, 0, 1, 2, 2}, "aab", 0.9},  // repeats merge, a blank separates
        {{0, 3, 1, 3, 0}, " a ", 0.9},
        {{0, 0, 0}, "", 0.0},  // nothing kept: score 0
        {{}, "", 0.0},
    };
    for (const Case& c : cases) {
        std::vector<float> probs(c.best.size() * chars.size(), 0.1f / 3);
        for (std::size_t t = 0; t < c.best.size(); ++t) probs[t * chars.size() + static_cast<std::size_t>(c.best[t])] = 0.9f;
        const Recognised r = TextRecognizer::decode(probs.data(), static_cast<int>(c.best.size()), 4, chars, 0.05);
        EXPECT_EQ(r.text, c.text);
        EXPECT_NEAR(r.score, c.score, 1e-6);
    }
    // The score is the mean of the kept maxima.
    const std::vector<float> probs = {0.1f, 0.8f, 0.05f, 0.05f, 0.1f, 0.1f, 0.6f, 0.2f};
    EXPECT_NEAR(TextRecognizer::decode(probs.data(), 2, 4, chars, 0.05).score, 0.7, 1e-6);
}

TEST(OcrRecognizer, AWordGapsSpaceBelowTheBlankIsKept) {
    // The model often scores the space of a word gap below the blank ("lecturesare").
    const std::vector<std::string> chars = {"blank", "a", "b", " "};
    struct Step {
        int best;         // scored 0.6
        float space = 0;  // the space's probability when it is not the best
    };
    struct Case {
        std::vector<Step> steps;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{{1}, {0, 0.3f}, {2}}, "a b"},
        {{{1}, {0, 0.05f}, {0}, {2}}, "a b"},         // at the minimum, at one step of the gap
        {{{1}, {0, 0.049f}, {0, 0.04f}, {2}}, "ab"},  // below it: between letters of one word
        {{{1}, {1, 0.3f}, {2}}, "a b"},               // on a repeat of the letter
        {{{1}, {3}, {0, 0.3f}, {2}}, "a b"},          // a space the model gave is not doubled
        {{{0, 0.3f}, {1}, {0, 0.3f}}, "a"},           // not before the first letter or after the last
        {{{1}, {0, 0.3f}, {1}}, "a a"},               // a gap between two equal letters
    };
    for (const Case& c : cases) {
        std::vector<float> probs;
        for (const Step& s : c.steps) {
            std::vector<float> row(chars.size(), 0.01f);
            row[static_cast<std::size_t>(s.best)] = 0.6f;
            if (s.best != 3 && s.space > 0) row[3] = s.space;
            probs.insert(probs.end(), row.begin(), row.end());
        }
        const Recognised r = TextRecognizer::decode(probs.data(), static_cast<int>(c.steps.size()), 4, chars, 0.05);
        EXPECT_EQ(r.text, c.text) << c.text;
        EXPECT_NEAR(r.score, 0.6, 1e-6) << "an added space does not count in the score";
    }
}

TEST(OcrDetector, JoinsThePartsOfALine) {
    // Heights 40: centres within 10 px, gaps below 10 px (ROW_OFFSET and JOIN_GAP 0.25).
    struct Case {
        const char* what;
        std::vector<Quad> boxes;
        std::vector<QuadBounds> want;
    };
    const std::vector<Case> cases = {
        {"a lone letter overlapping its neighbours",
         {rect(100, 50, 400, 90), rect(380, 58, 430, 86), rect(420, 50, 800, 90)},
         {{100, 50, 800, 90}}},
        {"a small gap", {rect(100, 50, 400, 90), rect(409, 52, 600, 92)}, {{100, 50, 600, 92}}},
        {"a speaker's name set apart",
         {rect(100, 50, 200, 90), rect(212, 50, 600, 90)},
         {{100, 50, 200, 90}, {212, 50, 600, 90}}},
        {"two lines of a subtitle", {rect(100, 50, 600, 90), rect(120, 90, 580, 130)}, {{100, 50, 600, 90}, {120, 90, 580, 130}}},
        {"a box off the row's middle",
         {rect(100, 50, 600, 90), rect(590, 62, 640, 102)},
         {{100, 50, 600, 90}, {590, 62, 640, 102}}},
        {"two rows, each of two parts",
         {rect(500, 100, 900, 140), rect(100, 100, 505, 140), rect(300, 40, 600, 80), rect(590, 40, 700, 80)},
         {{300, 40, 700, 80}, {100, 100, 900, 140}}},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> joined = TextDetector::join_line_parts(c.boxes);
        ASSERT_EQ(joined.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < joined.size(); ++i) expect_bounds(joined[i], c.want[i], c.what + std::to_string(i));
    }
}

TEST(OcrDetector, WidensLineEndsIntoFreeSpace) {
    // Height 40: 12 px at each end (END_MARGIN 0.3), less where a neighbour on the row or the
    // edge is nearer.
    const std::vector<Quad> boxes = {rect(5, 50, 300, 90), rect(306, 50, 900, 90), rect(400, 100, 1000, 140),
                                     rect(200, 0, 240, 40)};
    const std::vector<Quad> wide = TextDetector::widen_line_ends(boxes, {1005, 200});
    const std::vector<QuadBounds> want = {{0, 50, 306, 90},  // to the edge, to the neighbour
                                          {300, 50, 912, 90},
                                          {388, 100, 1004, 140},  // the box above does not stand beside it
                                          {188, 0, 252, 40}};
    ASSERT_EQ(wide.size(), want.size());
    for (std::size_t i = 0; i < wide.size(); ++i) expect_bounds(wide[i], want[i], std::to_string(i));
    // A tilted line grows along its own direction.
    const Quad tilted = {{{100, 100}, {400, 140}, {395, 180}, {95, 140}}};
    const Quad t = TextDetector::widen_line_ends({tilted}, {1000, 1000})[0];
    const cv::Point2f u = (tilted[1] - tilted[0]) / static_cast<float>(cv::norm(tilted[1] - tilted[0]));
    const float margin = TextDetector::END_MARGIN * 80;  // the height of its bounds
    EXPECT_NEAR(t[0].x, 100 - margin * u.x, 0.01);
    EXPECT_NEAR(t[0].y, 100 - margin * u.y, 0.01);
    EXPECT_NEAR(t[2].x, 395 + margin * u.x, 0.01);
    EXPECT_NEAR(t[2].y, 180 + margin * u.y, 0.01);
}

TEST(OcrDetector, LevelsBoxesOfASmallTilt) {
    // Height 40: a drift of up to 10 px from end to end (LEVEL_DRIFT 0.25) is levelled.
    struct Case {
        const char* what;
        Quad box;
        Quad want;
    };
    const Quad steep = {{{100, 50}, {500, 70}, {498, 110}, {98, 90}}};
    const std::vector<Case> cases = {
        {"a drift of 2 px", {{{100, 50}, {500, 52}, {500, 92}, {100, 90}}}, rect(100, 51, 500, 91)},
        {"down to the left", {{{100, 52}, {500, 50}, {500, 90}, {100, 92}}}, rect(100, 51, 500, 91)},
        {"at the limit", {{{100, 50}, {500, 60}, {500, 100}, {100, 90}}}, rect(100, 55, 500, 95)},
        {"a steeper line kept", steep, steep},
        {"a level box kept", rect(100, 50, 500, 90), rect(100, 50, 500, 90)},
    };
    for (const Case& c : cases) {
        const Quad got = TextDetector::level_small_tilts({c.box})[0];
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k].x, c.want[k].x, 0.01) << c.what << " corner " << k;
            EXPECT_NEAR(got[k].y, c.want[k].y, 0.01) << c.what << " corner " << k;
        }
    }
}

TEST(OcrEngine, CropStraightensTiltedAndUprightsTallBoxes) {
    cv::Mat img(200, 300, CV_8UC3, cv::Scalar::all(0));
    const Quad tilted = {{{40, 60}, {240, 20}, {248, 60}, {48, 100}}};
    std::vector<cv::Point> poly;
    for (const auto& p : tilted) poly.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    cv::fillConvexPoly(img, poly, cv::Scalar(255, 255, 255));
    const cv::Mat line = OcrEngine::crop(img, tilted);
    EXPECT_EQ(line.cols, static_cast<int>(cv::norm(tilted[0] - tilted[1])));
    EXPECT_EQ(line.rows, static_cast<int>(cv::norm(tilted[0] - tilted[3])));
    cv::Mat grey;
    cv::cvtColor(line, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::mean(grey)[0], 230);  // the whole crop is the white band

    const cv::Mat tall = OcrEngine::crop(img, rect(10, 10, 30, 70));
    EXPECT_EQ(tall.size(), cv::Size(60, 20));
}

TEST(OcrEngine, ParameterMapIsCheckedAndApplied) {
    const std::vector<OcrParams> bad = {
        {{"Global.use_cls", true}},
        {{"Det.limit_type", std::string("middle")}},
        {{"Det.limit_side_len", std::string("960")}},
        {{"Det.whole_lines", 1}},
        {{"Det.unknown", 1}},
        {{"EngineConfig.onnxruntime.intra_op_num_threads", -1}},
    };
    for (const OcrParams& p : bad) EXPECT_THROW(OcrSettings::from(p), std::invalid_argument) << p.begin()->first;
    const OcrSettings s = OcrSettings::from(Reader::base_params(3));
    EXPECT_FALSE(s.use_cls);
    EXPECT_EQ(s.text_score, 0.5);
    EXPECT_EQ(s.limit_type, "max");
    EXPECT_EQ(s.limit_side_len, 960);
    EXPECT_EQ(s.intra_op_num_threads, 3);
    EXPECT_FALSE(s.use_dml);
    EXPECT_TRUE(OcrSettings::from(Reader::gpu_params(3)).use_dml);
    EXPECT_EQ(OcrSettings::from({{"Det.limit_side_len", 640.0}}).limit_side_len, 640);
    EXPECT_TRUE(s.whole_lines);
    EXPECT_FALSE(OcrSettings::from({{"Det.whole_lines", false}}).whole_lines);
    EXPECT_EQ(OcrSettings::from({{"Rec.gap_space_min", 1}}).gap_space_min, 1.0);
}

TEST(OcrEngine, MissingOrCorruptModelsAreClearErrors) {
    const tirven::testing::TempDir dir;
    const std::filesystem::path junk = dir / "junk.onnx";
    tirven::testing::write_file(junk, "not a model");
    const std::filesystem::path missing = dir / "missing.onnx";
    for (const auto& path : {missing, junk}) {
        try {
            OcrEngine engine({{"Det.model_path", path.string()}});
            ADD_FAILURE() << "loaded " << path;
        } catch (const OcrError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    // A reader that can make no engine at all fails with the last error.
    set_ocr_model_dir(dir.path());
    EXPECT_THROW(Reader(1), OcrError);
}

TEST(OcrEngine, ACorruptModelIsNamedInTurkishAndTheRuntimesWordsAreLogged) {
    const tirven::testing::TempDir dir;
    const std::filesystem::path junk = dir / "det.onnx";
    tirven::testing::write_file(junk, std::string(4096, '\x07'));
    tirven::testing::LogCapture log;
    try {
        OcrEngine engine({{"Det.model_path", junk.string()}});
        ADD_FAILURE() << "loaded";
    } catch (const OcrError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "model dosyası bozuk: " + junk.string() +
                      ". Program klasöründe scripts/fetch-models komutunu çalıştır; dosyayı yeniden indirir.");
    }
    EXPECT_EQ(log.count("ERROR engine: model dosyası okunamadı: " + junk.string() + ": "), 1);
}

TEST(OcrEngine, DirectMLIsRefusedOnLinux) {
    REQUIRE_OCR_MODELS();
    EXPECT_THROW(OcrEngine(Reader::gpu_params(1)), OcrError);
}

class RealModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (tirven::testing::use_test_models()) reader_ = std::make_unique<Reader>(2);
    }
    static void TearDownTestSuite() { reader_.reset(); }
    void SetUp() override {
        if (!reader_) GTEST_SKIP() << "OCR test models missing; run scripts/fetch-models";
    }
    static std::unique_ptr<Reader> reader_;
};
std::unique_ptr<Reader> RealModels::reader_;

TEST_F(RealModels, ReadsRenderedSubtitleStrips) {
    EXPECT_EQ(reader_->device(), "CPU");
    const std::vector<StripSpec> strips = {
        {{"We have to leave before the storm reaches the valley."}, "DejaVu Sans", 34, Style::Outline, Backdrop::Bright},
        {{"Keep your voice down, they can hear everything."}, "DejaVu Serif", 30, Style::Shadow, Backdrop::Busy},
        {{"JOHN: Don't worry about me. Just get the others to safety!"}, "DejaVu Sans", 28, Style::Boxed, Backdrop::Noise},
        {{"Where were you last night?", "I told you, the bridge is out."},
         "DejaVu Sans",
         32,
         Style::Outline,
         Backdrop::Gradient,
         true},
        {{"Mara: It's been twelve years since anyone opened that door.", "We lost three ships in the last battle."},
         "DejaVu Sans",
         30,
         Style::Shadow,
         Backdrop::Dark},
        {{"Follow the river north until you see the tower."}, "DejaVu Serif", 38, Style::Plain, Backdrop::Dark, true},
        {{"Captain Reyes: Put the weapon down and step away from the car."},
         "DejaVu Sans Condensed",
         36,
         Style::Outline,
         Backdrop::Noise,
         false,
         1600},
    };
    for (const StripSpec& spec : strips) {
        const BgrFrame strip = render_strip(spec);
        const std::vector<OcrItem> items = reader_->read(strip);
        EXPECT_EQ(lines_of(items), spec.lines) << spec.lines.join(" / ").toStdString();
        for (const OcrItem& it : items) {
            EXPECT_GE(it.confidence, 0.5);
            EXPECT_LE(it.confidence, 1.0);
            EXPECT_GT(it.x_left, 0);
            EXPECT_LT(it.x_right, spec.width);
            EXPECT_GT(it.height, spec.pixel_size * 0.6);
            EXPECT_LT(it.height, spec.pixel_size * 2.0);
        }
    }
}

TEST_F(RealModels, ReadsSmallTextOfFullHdStripsOverFoliage) {
    // Full-HD strips are detected at full size: halved, 24 px letters over leaves are lost.
    const std::vector<StripSpec> strips = {
        {{"If we move now, we can reach the camp before dark."},
         "DejaVu Sans",
         24,
         Style::Outline,
         Backdrop::Leaves,
         false,
         1920,
         220},
        {{"Guard: Keep your voice down, they can hear everything.", "The doctor says she'll be fine in a few days."},
         "DejaVu Sans",
         28,
         Style::Outline,
         Backdrop::Leaves,
         false,
         1920,
         220},
        {{"Captain Reyes: Why would she lie to us about the letter?"},
         "Liberation Serif",
         28,
         Style::Boxed,
         Backdrop::Leaves,
         false,
         1920,
         220},
    };
    for (const StripSpec& spec : strips) {
        const std::vector<OcrItem> items = reader_->read(render_strip(spec));
        EXPECT_EQ(lines_of(items), spec.lines) << spec.lines.join(" / ").toStdString();
    }
}

TEST_F(RealModels, KeepsTheWordGapsOfADialogueBox) {
    // A visual novel's 33 px DejaVu Sans in its dark box over a busy picture, the strip dragged
    // over the box and read shrunk: the model scored these gaps' spaces below the blank ("topack",
    // "buttoday").
    for (const char* line : {"We should begin to pack before the others come back from the station.",
                             "Professor Lind's lectures are usually interesting, but today my mind"}) {
        StripSpec spec{{line}, "DejaVu Sans", 33, Style::Boxed, Backdrop::Busy, false, 1920, 257, QColor(255, 255, 255)};
        EXPECT_EQ(lines_of(reader_->read(render_strip(spec))), spec.lines);
    }
}

TEST_F(RealModels, ReadsTheEndMarksOfShortLinesInADialogueBox) {
    // A visual novel's short lines, the glyphs drawn hinted as the game draws them, the strip read
    // shrunk: with free space after it, a line's last mark was read as its full-width form ("Yes？"),
    // which the text cleaning then drops.
    const QColor white(255, 255, 255);
    for (const char* line : {"Yes?", "Okay!", "Sure.", "Good...", "Hey... Umm..."}) {
        for (const Backdrop backdrop : {Backdrop::Dark, Backdrop::Busy}) {
            StripSpec spec{{line}, "DejaVu Sans", 33, Style::Boxed, backdrop, false, 1280, 250, white, true};
            EXPECT_EQ(lines_of(reader_->read(render_strip(spec))), spec.lines) << static_cast<int>(backdrop);
        }
    }
}

TEST_F(RealModels, KeepsTheWordGapsOfAVisualNovelScene) {
    // The scene of the end-to-end test (33 px DejaVu Sans drawn hinted in a translucent box over a
    // street, a name box above, the quick menu under it) on a 250-row strip, read shrunk. The
    // slight tilt of the boxes around these lines skewed their crops: "I'veknown", "tomorrowthen",
    // "topropose", "neverthought", "Good.."; the lines cut out of the shrunk frame lost the gaps of
    // "beginto", "backfrom", "needssomeone", "thewords".
    struct Case {
        const char* speaker;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"", "I've known her since we were kids, and I always wanted to ask her something."},
        {"Sylvie", "I'll see you tomorrow then!"},
        {"Sylvie", "I've been meaning to propose a trip to the coast for weeks now."},
        {"", "To be honest, I never thought I'd be the one to write the story."},
        {"", "Good..."},
        {"Me", "Yes?"},
        {"", "We should begin to pack before the others come back from the station."},
        {"Sylvie", "We should begin to pack before the others come back from the station."},
        {"Sylvie", "She told me the club needs someone to draw the pictures for their game."},
        {"Sylvie", "Something in the way she smiled held back the words I wanted to say."},
    };
    tirven::testing::ensure_gui();
    for (const Case& c : cases) {
        QImage img(1280, 250, QImage::Format_RGB32);
        {
            QPainter p(&img);
            tirven::testing::NovelWindow::paint_scene(p, img.size(), c.speaker, c.line, static_cast<int>(strlen(c.line)));
        }
        const cv::Mat bgra(img.height(), img.width(), CV_8UC4, img.bits(), static_cast<std::size_t>(img.bytesPerLine()));
        BgrFrame bgr;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        QStringList rows = lines_of(reader_->read(bgr));
        // The name above the dialogue, the menu under it.
        if (*c.speaker && !rows.isEmpty() && rows.front() == c.speaker) rows.removeFirst();
        if (!rows.isEmpty() && rows.back() == tirven::testing::NovelWindow::MENU) rows.removeLast();
        EXPECT_EQ(rows.join(u' '), QString(c.line));
    }
}

TEST_F(RealModels, ReadsTheOneLetterWordsOfPlayerSubtitles) {
    // Over leaves the map leaves out a lone "I" at the start of a line, or gives it a box of its
    // own that reads as nothing, and splits lines at word gaps.
    struct Case {
        const char* line;
        int size;
        Style style;
        QColor colour;
    };
    const QColor white(255, 255, 255), yellow(255, 255, 0);
    const std::vector<Case> cases = {
        {"I need a minute to think.", 56, Style::Outline, white},   // read as "need a minute to think"
        {"I need a minute to think.", 59, Style::Shadow, yellow},   // "Ineed a minute to think"
        {"Just a little further now.", 56, Style::Outline, white},  // "just a little further now."
        {"You owe me a favour.", 59, Style::Shadow, yellow},        // "You owe' me a favour."
    };
    for (const Case& c : cases) {
        StripSpec spec{{c.line}, "DejaVu Sans", c.size, c.style, Backdrop::Leaves, false, 1920, 220, c.colour};
        EXPECT_EQ(lines_of(reader_->read(render_strip(spec))), spec.lines) << c.size;
    }
}

TEST_F(RealModels, TallFramesAreReadShrunkAndMappedBack) {
    // 1920 × 440 with large text: read at 960 × 220, positions in the frame's pixels.
    StripSpec spec{{"Thank you. I won't forget this."}, "DejaVu Sans", 64, Style::Outline, Backdrop::Dark};
    spec.width = 1920;
    const BgrFrame small = render_strip(spec);
    BgrFrame tall(440, 1920, CV_8UC3, cv::Scalar::all(18));
    small.copyTo(tall(cv::Rect(0, 220 - small.rows / 2, small.cols, small.rows)));
    const std::vector<OcrItem> items = reader_->read(tall);
    ASSERT_EQ(lines_of(items), QStringList{"Thank you. I won't forget this."});
    EXPECT_NEAR(items[0].y_centre, 220, 12);
    EXPECT_GT(items[0].height, 50);
}

TEST_F(RealModels, DetectFindsTheLinesOfAMonitorSizedFrame) {
    BgrFrame screen(1440, 2560, CV_8UC3, cv::Scalar::all(30));
    const BgrFrame a = render_strip({{"Check the engine room."}, "DejaVu Sans", 48, Style::Plain, Backdrop::Dark});
    const BgrFrame b = render_strip({{"Report back to the bridge."}, "DejaVu Sans", 48, Style::Plain, Backdrop::Dark});
    a.copyTo(screen(cv::Rect(100, 200, a.cols, a.rows)));
    b.copyTo(screen(cv::Rect(1200, 1100, b.cols, b.rows)));
    const std::vector<tirven::text::TextBox> boxes = reader_->detect(screen);
    ASSERT_EQ(boxes.size(), 2u);
    // Top to bottom; each box in the frame's pixels, around its text.
    EXPECT_LT(boxes[0].y0, boxes[1].y0);
    for (const auto& box : boxes) {
        EXPECT_LT(box.x0, box.x1);
        EXPECT_LT(box.y0, box.y1);
        EXPECT_GT(box.y1 - box.y0, 30);
        EXPECT_LT(box.y1 - box.y0, 120);
    }
    EXPECT_GT(boxes[0].x0, 100);
    EXPECT_LT(boxes[0].y0, 200 + a.rows / 2);
    EXPECT_GT(boxes[1].x0, 1200);
    EXPECT_GT(boxes[1].y0, 1100);
}

TEST_F(RealModels, BadFramesGiveEmptyListsOrErrors) {
    cv::Mat noise(120, 800, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    const std::vector<BgrFrame> empty_results = {BgrFrame(), BgrFrame(1, 1, CV_8UC3, cv::Scalar::all(255)),
                                                 BgrFrame(100, 600, CV_8UC3, cv::Scalar::all(0)),
                                                 BgrFrame(100, 600, CV_8UC3, cv::Scalar(40, 160, 220))};
    for (const BgrFrame& f : empty_results) {
        EXPECT_TRUE(reader_->read(f).empty()) << f.size();
        EXPECT_TRUE(reader_->detect(f).empty()) << f.size();
    }
    for (const OcrItem& it : reader_->read(noise)) EXPECT_GE(it.confidence, 0.5);
    reader_->detect(noise);
    EXPECT_THROW(reader_->read(BgrFrame(50, 50, CV_8UC1, cv::Scalar(0))), std::invalid_argument);
}

TEST_F(RealModels, TextScoreDropsLinesThatScoreBelowIt) {
    const BgrFrame strip = render_strip({{"Is anyone there? Hello?"}, "DejaVu Sans", 34, Style::Outline, Backdrop::Dark});
    OcrEngine strict({{"Global.text_score", 1.01}, {"EngineConfig.onnxruntime.intra_op_num_threads", 1}});
    EXPECT_TRUE(strict.read(strip).boxes.empty());
    EXPECT_EQ(strict.detect(strip).size(), 1u);
    OcrEngine lenient({{"Global.text_score", 0.0}, {"EngineConfig.onnxruntime.intra_op_num_threads", 1}});
    const OcrResult r = lenient.read(strip);
    ASSERT_EQ(r.txts.size(), 1u);
    EXPECT_EQ(r.txts[0], "Is anyone there? Hello?");
}
