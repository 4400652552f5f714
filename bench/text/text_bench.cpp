// Text processing of one typical two-line subtitle frame, as the translation worker runs it.
#include "text/cleanup.h"
#include "text/compare.h"
#include "text/plausible.h"
#include "text/prepare.h"
#include "text/segments.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QSet>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

// The right edge is estimated at 10 px a character: "Capt. Voss:" has 11 and starts at 120, so it
// ends at 230, 30 px before the next box at 260.
OcrItem item(double y, double x, const QString& text, double conf) {
    OcrItem it;
    it.y_centre = y;
    it.x_left = x;
    it.text = text;
    it.confidence = conf;
    it.height = 22;
    it.x_right = x + 10.0 * double(text.size());
    return it;
}

// Centres 31 and 30 lie well within one height of 22, so the first two boxes share a row; the
// third, at 62, is the second row.
const QList<OcrItem> FRAME{
    item(31, 120, u"Capt. Voss:"_s, 0.97),
    item(30, 260, u"We have to get out of here bef0re"_s, 0.93),
    item(62, 140, u"they find us at the gatel RB"_s, 0.91),
};

// Holds only the start of FRAME's sentence, so stabilize and is_growth compare against a line that
// has since grown.
const QList<Segment> PREVIOUS{{u"Capt. Voss"_s, u"We have to get out of here"_s}};

}  // namespace

// segments, the filters and the preparation for translation of every segment.
static void BM_FramePipeline(benchmark::State& state) {
    // Built before the timed loop, so its construction is not measured.
    QSet<QString> known{u"Ana"_s, u"Lt. Orvel"_s};
    for (auto _ : state) {
        auto [segs, conf] = segments(FRAME, &known);
        QStringList prepared;
        for (Segment& seg : segs) {
            if (is_foreign(seg.text)) continue;
            // Links go before the subtitle check, so a segment is judged by the text that remains.
            seg.text = strip_urls(seg.text);
            if (!looks_like_subtitle(seg.text)) continue;
            seg = stabilize(seg, PREVIOUS);
            prepared.append(prepare_for_mt(seg.text));
        }
        // Runs once a frame on the last segment, even one the filters skipped; the empty check
        // guards back(). DoNotOptimize keeps the compiler from dropping unused results.
        benchmark::DoNotOptimize(is_growth(PREVIOUS.back().text, segs.isEmpty() ? QString() : segs.back().text));
        benchmark::DoNotOptimize(conf);
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(BM_FramePipeline)->Unit(benchmark::kMicrosecond);

static void BM_Segments(benchmark::State& state) {
    QSet<QString> known{u"Ana"_s, u"Lt. Orvel"_s};
    for (auto _ : state) benchmark::DoNotOptimize(segments(FRAME, &known));
}
BENCHMARK(BM_Segments)->Unit(benchmark::kMicrosecond);

static void BM_PrepareForMt(benchmark::State& state) {
    const QString line = u"WE HAVE TO GET OUT OF HERE BEFORE THEY FIND US AT THE GATEL [sighs]"_s;
    for (auto _ : state) benchmark::DoNotOptimize(prepare_for_mt(line));
}
BENCHMARK(BM_PrepareForMt)->Unit(benchmark::kMicrosecond);

// What the translator does with a prepared line.
static void BM_SentencesAndIdioms(benchmark::State& state) {
    const QString line = u"Roger that, Lt. Orvel. You guys gonna push through? We gotta move."_s;
    for (auto _ : state) {
        QStringList out;
        for (const QString& s : split_sentences(line)) out.append(game_idioms(s));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SentencesAndIdioms)->Unit(benchmark::kMicrosecond);

static void BM_SimilarLongKeys(benchmark::State& state) {
    // The keys are 252 and 256 characters long and differ in each of the four repeats ("at the
    // gate", "by the gates"), so the differences are spread over the whole length.
    const QString a = u"we have to get out of here before they find us at the gate and "_s.repeated(4);
    const QString b = u"we have to get out of here before they find us by the gates and "_s.repeated(4);
    for (auto _ : state) benchmark::DoNotOptimize(similar(a, b));
}
BENCHMARK(BM_SimilarLongKeys)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
