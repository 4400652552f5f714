// The reader around a stand-in engine: scale mapping, items and boxes, attempts and their log lines.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "engine/ocr_reader.h"
#include "support/log_capture.h"

using namespace tirven::engine;
using tirven::testing::LogCapture;
using tirven::text::OcrItem;
using tirven::text::TextBox;

namespace {

// Returns fixed boxes and texts and remembers the sizes of the images it was given.
struct StandIn : OcrPipeline {
    // The boxes, texts and scores are separate lists, so a test can give them different lengths.
    std::vector<Quad> boxes;
    std::vector<std::string> txts;
    std::vector<double> scores;
    std::vector<cv::Size> seen;
    std::vector<cv::Size> detail_seen;  // the pictures that lines were to be recognised from
    bool fail = false;

    // The size is noted before the throw, so a failed read is recorded as well.
    OcrResult read(const cv::Mat& img) override {
        seen.push_back(img.size());
        if (fail) throw OcrError("warm-up failure");
        return {boxes, txts, scores};
    }
    // Goes on to the virtual read(), so one call adds an entry to both `detail_seen` and `seen`,
    // and a subclass that overrides read() alone still sees the shrunk image.
    OcrResult read_in_detail(const cv::Mat& img, const cv::Mat& detail) override {
        detail_seen.push_back(detail.size());
        return read(img);
    }
    std::vector<Quad> detect(const cv::Mat& img) override {
        seen.push_back(img.size());
        return boxes;
    }
};

// Corners run from the upper left along the top edge, then back along the bottom one.
Quad rect(float x0, float y0, float x1, float y1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// A reader whose one engine is `engine`, shared so that a test can look into it afterwards.
struct Harness {
    // Points into the engine that the reader owns. The reader's constructor runs the factory,
    // which writes `engine` and `requests`, so both must be declared, and thus initialised, before
    // `reader`.
    StandIn* engine = nullptr;
    std::vector<std::optional<OcrParams>> requests;
    Reader reader;

    explicit Harness(StandIn prototype = {})
        : reader(std::nullopt, false, [this, prototype](const std::optional<OcrParams>& params) {
              requests.push_back(params);
              // Each request gets its own copy of the prototype, and `engine` follows the latest
              // one.
              auto e = std::make_unique<StandIn>(prototype);
              engine = e.get();
              return e;
          }) {
        // Construction has already read an image to warm up. Without clearing, the checks for
        // exactly one seen size would count that image too.
        engine->seen.clear();
        engine->detail_seen.clear();
    }
};

// Takes rows first, whereas cv::Size takes the width first; callers with a size pass its height,
// then its width.
BgrFrame frame(int rows, int cols) {
    return BgrFrame(rows, cols, CV_8UC3, cv::Scalar::all(0));
}

}  // namespace

TEST(Reader, ShrinksTallFramesAndMapsItemsBack) {
    struct Case {
        cv::Size in, to_engine;
        double factor;  // frame coordinate ÷ engine coordinate
    };
    // Sizes are width by height. At 221 rows the width becomes 1280 * 220 / 221 = 1274.2, cut to
    // 1274. The factor is still the ratio of the rows, 221 / 220, for x as well as y; 1280 / 1274
    // would differ slightly and fail the comparison.
    const std::vector<Case> cases = {
        {{1280, 220}, {1280, 220}, 1.0},
        {{1280, 221}, {1274, 220}, 221.0 / 220.0},
        {{1920, 440}, {960, 220}, 2.0},
        {{600, 100}, {600, 100}, 1.0},
    };
    StandIn proto;
    // In engine pixels this box has centre 50 and height 20. With factor 2 the item must span x
    // 200 to 600, with centre 100 and height 40.
    proto.boxes = {rect(100, 40, 300, 60)};
    proto.txts = {"Hello there"};
    proto.scores = {0.9};
    for (const Case& c : cases) {
        Harness h(proto);
        const std::vector<OcrItem> items = h.reader.read(frame(c.in.height, c.in.width));
        ASSERT_EQ(h.engine->seen.size(), 1u);
        EXPECT_EQ(h.engine->seen[0], c.to_engine) << c.in;
        // Lines are recognised from the frame itself, not from its shrunk copy.
        EXPECT_EQ(h.engine->detail_seen, std::vector<cv::Size>{c.in}) << c.in;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_DOUBLE_EQ(items[0].x_left, 100 * c.factor);
        EXPECT_DOUBLE_EQ(items[0].x_right, 300 * c.factor);
        EXPECT_DOUBLE_EQ(items[0].y_centre, 50 * c.factor);
        EXPECT_DOUBLE_EQ(items[0].height, 20 * c.factor);
        EXPECT_EQ(items[0].text, "Hello there");
        EXPECT_DOUBLE_EQ(items[0].confidence, 0.9);
    }
}

// The limit is inclusive: at 220 rows the result shares the frame's pixels, shown by the equal
// data pointers. At 660 rows the factor is 3, so 30 columns become 10 and a new buffer is made.
TEST(Reader, PrepReturnsTheFrameItselfUpTo220Rows) {
    const BgrFrame f = frame(220, 50);
    EXPECT_EQ(Reader::shrink_frame(f).data, f.data);
    const BgrFrame tall = frame(660, 30);
    const BgrFrame small = Reader::shrink_frame(tall);
    EXPECT_EQ(small.size(), cv::Size(10, 220));
    EXPECT_NE(small.data, tall.data);
}

TEST(Reader, ItemIgnoresCornerOrderAndWalksResultsInStep) {
    const Quad a = {{{10, 20}, {50, 22}, {52, 40}, {8, 38}}};
    // The same four corners as `a`, starting from the third. The centre is (20 + 22 + 40 + 38) / 4
    // = 30, and the height is 40 - 20 = 20, from the lowest and highest corner.
    const Quad b = {{{52, 40}, {8, 38}, {10, 20}, {50, 22}}};
    const OcrItem ia = Reader::to_item(a, "x", 0.75), ib = Reader::to_item(b, "x", 0.75);
    for (const OcrItem& it : {ia, ib}) {
        EXPECT_DOUBLE_EQ(it.y_centre, 30.0);
        EXPECT_DOUBLE_EQ(it.x_left, 8.0);
        EXPECT_DOUBLE_EQ(it.x_right, 52.0);
        EXPECT_DOUBLE_EQ(it.height, 20.0);
        EXPECT_DOUBLE_EQ(it.confidence, 0.75);
    }
    // Texts and scores shorter than the boxes: the shortest list decides.
    StandIn proto;
    proto.boxes = {rect(0, 0, 10, 10), rect(0, 20, 10, 30)};
    proto.txts = {"one"};
    proto.scores = {0.8, 0.7};
    Harness h(proto);
    ASSERT_EQ(h.reader.read(frame(40, 40)).size(), 1u);
}

TEST(Reader, DetectBoundsTheLongerSideAndTruncatesTheBoxes) {
    struct Case {
        cv::Size in;
        int max_side;
        cv::Size to_engine;
        Quad box;
        TextBox want;
    };
    // Coordinates are scaled first and truncated afterwards: with factor 2, 100.5 gives 201, not
    // 200, and 60.75 gives 121.5, cut to 121. A frame already within the limit, such as 1000 by
    // 300, is not enlarged.
    const std::vector<Case> cases = {
        {{2560, 1440}, 1280, {1280, 720}, rect(100.5f, 40, 300.25f, 60.75f), {201, 80, 600, 121}},
        {{1920, 1080}, 1280, {1280, 720}, rect(640, 10, 700, 30), {960, 15, 1050, 45}},
        {{1280, 720}, 1280, {1280, 720}, rect(10.9f, 5.2f, 20.5f, 9.99f), {10, 5, 20, 9}},
        {{1000, 300}, 1280, {1000, 300}, rect(1, 2, 3, 4), {1, 2, 3, 4}},
        {{1280, 720}, 640, {640, 360}, rect(10, 20, 30, 40), {20, 40, 60, 80}},
        // A tilted box: the rectangle around all its corners.
        {{800, 600}, 1280, {800, 600}, Quad{{{20, 30}, {80, 10}, {90, 40}, {30, 60}}}, {20, 10, 90, 60}},
    };
    for (const Case& c : cases) {
        StandIn proto;
        proto.boxes = {c.box};
        Harness h(proto);
        const std::vector<TextBox> boxes = h.reader.detect(frame(c.in.height, c.in.width), c.max_side);
        ASSERT_EQ(h.engine->seen.size(), 1u);
        EXPECT_EQ(h.engine->seen[0], c.to_engine) << c.in;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].x0, c.want.x0) << c.in;
        EXPECT_EQ(boxes[0].y0, c.want.y0) << c.in;
        EXPECT_EQ(boxes[0].x1, c.want.x1) << c.in;
        EXPECT_EQ(boxes[0].y1, c.want.y1) << c.in;
    }
}

// An engine that finds nothing and a frame without pixels both give an empty list, while a
// four-channel frame is refused with an exception.
TEST(Reader, NoTextGivesEmptyLists) {
    Harness h;
    EXPECT_TRUE(h.reader.read(frame(100, 600)).empty());
    EXPECT_TRUE(h.reader.detect(frame(100, 600)).empty());
    EXPECT_TRUE(h.reader.read(BgrFrame()).empty());
    EXPECT_THROW(h.reader.read(BgrFrame(10, 10, CV_8UC4)), std::invalid_argument);
}

TEST(Reader, ThreadCountRule) {
    struct Case {
        std::optional<int> threads;
        unsigned processors;
        int want;
    };
    // Without a request the count is half the processors, kept between 1 and 4: 7 gives 3, 1 gives
    // 1, 16 gives 4. A processor count of 0, which the standard library reports when it doesn't
    // know, gives 2. A request of 0 counts as none, and a positive one is taken as it is, even 6
    // threads on 1 processor.
    for (const Case& c : {Case{std::nullopt, 1, 1}, Case{std::nullopt, 3, 1}, Case{std::nullopt, 4, 2}, Case{std::nullopt, 7, 3},
                          Case{std::nullopt, 8, 4}, Case{std::nullopt, 16, 4}, Case{std::nullopt, 0, 2}, Case{0, 16, 4},
                          Case{2, 16, 2}, Case{6, 1, 6}})
        EXPECT_EQ(Reader::thread_count(c.threads, c.processors), c.want)
            << (c.threads ? *c.threads : -1) << " of " << c.processors;
}

TEST(Reader, AttemptsTheBaseMapThenThePipelineDefaults) {
    // Must exist before the harness, because the device line is logged while the reader is
    // constructed.
    LogCapture log;
    StandIn proto;
    Harness h(proto);
    // The first attempt warmed up: one request, with the base map and 2 threads passed through.
    ASSERT_EQ(h.requests.size(), 1u);
    ASSERT_TRUE(h.requests[0].has_value());
    // The expected count is worked out from this machine's processors, so the check doesn't depend
    // on where the test runs.
    EXPECT_EQ(*h.requests[0], Reader::base_params(Reader::thread_count(std::nullopt, std::thread::hardware_concurrency())));
    EXPECT_EQ(Reader::base_params(2).at("EngineConfig.onnxruntime.intra_op_num_threads"), OcrParam(2));
    // The key is absent from the base map, not present with the value false.
    EXPECT_FALSE(Reader::base_params(2).contains("EngineConfig.onnxruntime.use_dml"));
    EXPECT_EQ(Reader::gpu_params(2).at("EngineConfig.onnxruntime.use_dml"), OcrParam(true));
    EXPECT_EQ(h.reader.device(), "CPU");
    EXPECT_EQ(log.count("INFO engine: OCR birimi: CPU"), 1);
}

TEST(Reader, WarmUpFailureMovesToTheNextAttempt) {
    LogCapture log;
    std::vector<std::optional<OcrParams>> requests;
    Reader reader(2, false, [&](const std::optional<OcrParams>& params) {
        requests.push_back(params);
        auto e = std::make_unique<StandIn>();
        // An empty `params` stands for the pipeline's defaults, so the second engine works and the
        // attempts stop there.
        e->fail = params.has_value();  // the base map's engine fails its warm-up
        return e;
    });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].has_value());
    EXPECT_FALSE(requests[1].has_value());
    EXPECT_EQ(reader.device(), "CPU");
    EXPECT_EQ(log.count("WARNING engine: OCR CPU ile başlatılamadı, sıradakine geçiliyor"), 1);
    EXPECT_EQ(log.count("warm-up failure"), 1);  // the error is in the record
}

TEST(Reader, WarmUpReadsTheSampleImage) {
    std::vector<cv::Size> seen;
    Reader reader(1, false, [&](const std::optional<OcrParams>&) {
        struct Spy : StandIn {
            std::vector<cv::Size>* out;
            OcrResult read(const cv::Mat& img) override {
                out->push_back(img.size());
                // countNonZero takes a single channel, so the three channels are laid out side by
                // side first. A wholly black image would fail here.
                EXPECT_GT(cv::countNonZero(img.reshape(1)), 0);
                return {};
            }
        };
        auto e = std::make_unique<Spy>();
        // Has to be set before the engine is handed over, since the constructor warms it up at
        // once. The empty result it returns counts as success: no second attempt follows.
        e->out = &seen;
        return e;
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], cv::Size(520, 80));
    const cv::Mat sample = sample_image();
    EXPECT_EQ(sample.type(), CV_8UC3);
    EXPECT_EQ(sample.size(), cv::Size(520, 80));
}

// A failed warm-up doesn't rule out the last engine. Both attempts log a failure, the second
// engine is kept and named as the device, and its error only reaches the caller on the next read.
TEST(Reader, AllWarmUpsFailingStillConstructsOnTheLastEngine) {
    LogCapture log;
    int made = 0;
    Reader reader(1, false, [&](const std::optional<OcrParams>&) {
        ++made;
        auto e = std::make_unique<StandIn>();
        e->fail = true;
        return e;
    });
    EXPECT_EQ(made, 2);
    EXPECT_EQ(reader.device(), "CPU");
    EXPECT_EQ(log.count("ile başlatılamadı"), 2);
    EXPECT_EQ(log.count("OCR birimi: CPU"), 1);
    EXPECT_THROW(reader.read(frame(50, 50)), OcrError);  // the engine's own error
}

TEST(Reader, NoEngineAtAllFailsConstructionWithTheLastError) {
    LogCapture log;
    int made = 0;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which doesn't fit the factory's signature.
    auto fails = [&](const std::optional<OcrParams>& params) -> std::unique_ptr<OcrPipeline> {
        ++made;
        throw OcrError(params ? "first" : "last");
    };
    try {
        Reader reader(1, false, fails);
        ADD_FAILURE() << "constructed without an engine";
    } catch (const OcrError& e) {
        // The first request carries the base map and throws "first"; the second carries nothing
        // and throws "last", the error that leaves the constructor.
        EXPECT_STREQ(e.what(), "last");
    }
    EXPECT_EQ(made, 2);
    EXPECT_EQ(log.count("OCR birimi"), 0);
}

TEST(Reader, AReaderWithoutEngineRaisesADefinedError) {
    Harness h;
    // The engine goes with the move. The old reader then throws OcrError from both calls, while
    // the new one reads normally.
    Reader moved = std::move(h.reader);
    EXPECT_THROW(h.reader.read(frame(10, 10)), OcrError);
    EXPECT_THROW(h.reader.detect(frame(10, 10)), OcrError);
    EXPECT_TRUE(moved.read(frame(10, 10)).empty());
}

TEST(Reader, GraphicsCardIsNotAvailableOnLinux) {
    EXPECT_FALSE(gpu_available());
    struct Case {
        bool use_gpu;
        long warnings;
    };
    // Asking for the card adds one warning but no extra attempt: both cases make a single request,
    // without the DirectML key. The log is captured anew in each round, so the counts don't add up
    // across cases.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        LogCapture log;
        std::vector<std::optional<OcrParams>> requests;
        Reader reader(1, c.use_gpu, [&](const std::optional<OcrParams>& params) {
            requests.push_back(params);
            return std::make_unique<StandIn>();
        });
        EXPECT_EQ(log.count("WARNING engine: ekran kartı istendi ama DirectML yok (onnxruntime-directml kurulu değil)"),
                  c.warnings);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0]->contains("EngineConfig.onnxruntime.use_dml"));
        EXPECT_EQ(reader.device(), "CPU");
    }
}
