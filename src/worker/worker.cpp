/*
 * Runs the capture, recognition and translation loop of one strip. A pass grabs a frame, reads it
 * when it changed or when another reading was asked for, puts the reading through a series of
 * gates and translates what gets through. What one pass leaves for the next lives in Pass, which
 * the loop thread alone uses, while the line id, the translators, the pool and the held
 * refinements are shared with other threads. A slow quality translation is first stood in for by a
 * draft and follows later as `refined`, matched to its line by id. A translator must be stored, by
 * load() or share_translators(), before run() has a line to translate.
 */
#include "worker/worker.h"

#include "config/log.h"
#include "config/pyfmt.h"
#include "engine/change_detector.h"
#include "loop/pass_runner.h"
#include "text/compare.h"
#include "text/interface_row.h"
#include "text/kept_for_translation.h"
#include "text/prepare.h"
#include "text/segments.h"
#include "text/ustr.h"

#include <algorithm>
#include <chrono>

namespace tirven::worker {
namespace {

const log::Logger& wlog() {
    return log::get("worker");
}

constexpr int EMPTY_BEFORE_CLEAR = 2;
constexpr int LOW_BEFORE_CLEAR = 3;
// Bounds the wait for text that changes at every reading and never ends a sentence: `waits` from 0
// to 11 gives twelve holds, and the next reading passes that gate.
constexpr int MAX_HALF_SENTENCE_HOLDS = 12;
constexpr loop::FailureLimit FAILURE_LIMIT{.in_a_row = 15, .pause_s = 0.5};
// For a worker on which load() made no reader, such as one that only shares another's translators;
// run() then makes its own.
constexpr int OWN_READER_THREADS = 2;
const QString SEP = QStringLiteral(" | ");

// Builds the one-line form that the gates compare and the log shows: REYES with "Put it down." and
// an unnamed "Now!" give "REYES: Put it down. | Now!". Since the segments are joined, a test on
// the end of the text sees the last segment only.
QString display_text(const std::vector<text::Segment>& segs) {
    QStringList parts;
    for (const auto& s : segs) {
        if (s.speaker && !s.speaker->isEmpty()) parts << *s.speaker + QStringLiteral(": ") + s.text;
        else
            parts << s.text;
    }
    return parts.join(SEP);
}

QString rect_text(const std::optional<loop::Rect>& r) {
    if (!r) return QStringLiteral("None");
    return QStringLiteral("[%1, %2, %3, %4]").arg((*r)[0]).arg((*r)[1]).arg((*r)[2]).arg((*r)[3]);
}

// Trailing space is stripped first, so "Wait. " ends a sentence and "Keep your voice down," does
// not. Empty text ends none, and the check also keeps back() from being called on an empty string.
bool ends_sentence(const QString& text) {
    const QString t = ustr::rstrip(text);
    return !t.isEmpty() && ENDS.contains(t.back());
}

long long trunc_ms(double ms) {
    return static_cast<long long>(ms);
}

// True when the key of `part` is a strict part of the key of `whole`, word for word, as a cue's
// second row is when it stays a moment after the first has gone.
bool is_strict_part(const QString& part, const QString& whole) {
    const QString a = text::normalize_key(part), b = text::normalize_key(whole);
    if (a.isEmpty() || a == b) return false;
    // The spaces around both keys make the match fall on whole words: the key "he" is not found in
    // "the storm", but "the" is.
    return (u' ' + b + u' ').contains(u' ' + a + u' ');
}

// The text key without its spaces: recognition may join or part words between two readings.
QString squeezed_key(const QString& t) {
    return text::normalize_key(t).remove(u' ');
}

// True when `now` continues `old`, also when recognition put its spaces otherwise.
bool continues(const QString& old, const QString& now) {
    if (text::is_growth(old, now)) return true;
    // Catches growth across a changed word break: the keys "stay close" and "stayclose to me"
    // become "stayclose" and "stayclosetome", and the first is a true prefix of the second.
    const QString a = squeezed_key(old), b = squeezed_key(now);
    return !a.isEmpty() && b.size() > a.size() && b.startsWith(a);
}

// True when the reading `now` continues the reading `before`: segment by segment, the same
// speakers, each text the same or grown, at least one grown.
bool grows(const std::vector<text::Segment>& before, const std::vector<text::Segment>& now) {
    if (before.empty() || before.size() != now.size()) return false;
    bool grew = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (before[i].speaker != now[i].speaker) return false;
        if (continues(before[i].text, now[i].text)) grew = true;
        else if (!text::same_text(before[i].text, now[i].text))
            return false;
    }
    return grew;
}

// The boxes of the recognised items, in frame pixels.
std::vector<cv::Rect> text_boxes(const std::vector<text::OcrItem>& items) {
    std::vector<cv::Rect> boxes;
    for (const auto& it : items) {
        // Items give a centre and a height, a Rect needs its top: centre 30 and height 20 give top
        // 20. The added 1 takes in the last row, so the box covers rows 20 to 40.
        const double top = it.y_centre - it.height / 2;
        boxes.emplace_back(static_cast<int>(it.x_left), static_cast<int>(top), static_cast<int>(it.x_right - it.x_left + 1),
                           static_cast<int>(it.height + 1));
    }
    return boxes;
}

// The median height of the recognised items (the upper one of an even count); 0 for none.
double median_height(const std::vector<text::OcrItem>& items) {
    std::vector<double> heights;
    for (const auto& it : items) heights.push_back(it.height);
    std::sort(heights.begin(), heights.end());
    return heights.empty() ? 0.0 : heights[heights.size() / 2];
}

QString joined_tr(const text::TranslatedSegments& segs) {
    QStringList out;
    for (const auto& s : segs) out << s.tr;
    return out.join(SEP);
}

}  // namespace

// Loop state of one run.
struct Worker::Pass {
    int my_gen = 0;
    QString last_text;
    bool shown = false;
    // Readings with no text or too little confidence while a line is up. An accepted reading or a
    // repeat sets it back to 0; a held one leaves it as it is.
    int empty = 0;
    std::vector<text::Segment> prev_segs;
    // The text of the last held reading. A next reading that agrees with it counts as confirmed.
    std::optional<QString> pending;
    // Asks for the next frame to be read even if the picture has not changed; good for one pass.
    bool force = false;
    int waits = 0;
    // Despite the name, these are the segments after stabilize(): the latest reading here, the one
    // before it in prev_raw_segs.
    std::vector<text::Segment> last_raw_segs;
    std::vector<text::Segment> prev_raw_segs;
    std::unique_ptr<FrameSource> grabber;
    engine::ChangeDetector detector;

    bool is_pending() const { return pending && !pending->isEmpty(); }
};

// One reading of a frame: the segments kept for translation, steadied against those on show.
struct Worker::Reading {
    std::vector<text::Segment> segs;
    QString text;  // the segments as one display line
    double conf = 0.0;
    double least_conf = 0.0;  // the confidence asked of it, read once per pass
    double text_h = 0.0;
    double ocr_ms = 0.0;
    bool new_part = false;  // some segment is not among those on show
};

// What the publishing gates make of a reading, with the debug line of a dropped or held one.
struct Worker::Verdict {
    enum class Kind { NothingRead, LowConfidence, Repeat, Hold, HalfSentenceHold, Accept };
    Kind kind;
    QString log = {};
};

Worker::Worker(StripEngines engines, loop::Clock clock) : engines_(std::move(engines)), clock_(std::move(clock)) {
    // A function-local static is initialised once per process, so further workers skip the
    // registration, and it is done before any worker can emit these reports.
    static const int registered = [] {
        qRegisterMetaType<LineReport>();
        qRegisterMetaType<ReadyReport>();
        return 0;
    }();
    (void)registered;
}

Worker::~Worker() {
    // Waits for a quality callback that is already running, then makes later ones do nothing. The
    // lock ends with this body, before the members are destroyed, so a callback that runs while
    // the pool goes down can still take the mutex. The jobs hold their own reference to Alive,
    // which therefore outlives the worker if need be.
    std::lock_guard lock(alive_->mutex);
    alive_->alive = false;
}

// Takes the translators as they are now; a later store in `main` does not reach this worker.
// mt_engine and use_gpu are plain fields, so call this before the loop starts.
void Worker::share_translators(const Worker& main) {
    translator_.store(main.translator());
    fast_translator_.store(main.fast_translator());
    mt_engine = main.mt_engine;
    use_gpu = main.use_gpu;
}

void Worker::load() {
    try {
        const double start = clock_.now();
        reader_ = engines_.make_reader(std::nullopt, use_gpu);
        wlog().info(QStringLiteral("OCR hazır (%1)").arg(reader_->device()));
        auto fast = engines_.make_fast();
        fast_translator_.store(fast);
        translator_.store(fast);  // until the chosen engine has started
        // The fast translator is handed in, so an entry may return it as its own; translate_line()
        // tells that case by comparing the two pointers.
        const LoadedTranslator loaded = mt_engine_entry(mt_engine).load(engines_, fast);
        translator_.store(loaded.translator);
        const double seconds = clock_.now() - start;
        wlog().info(QStringLiteral("çeviri modeli hazır (%1 sn, %2 iş parçacığı)")
                        .arg(QString::fromStdString(pyfmt::fixed(seconds, 1)))
                        .arg(translator()->threads()));
        emit ready(ReadyReport{seconds, fast->threads(), reader_->device(), loaded.mt});
    } catch (const std::exception& e) {
        // One handler covers the reader and both translators. What was stored before the failure
        // stays stored, so a fast translator may be there although `failed` went out.
        wlog().exception("model yüklenemedi");
        emit failed(QStringLiteral("Model yüklenemedi: ") + QString::fromUtf8(e.what()));
    }
}

void Worker::shutdown() {
    {
        std::lock_guard lock(pool_mutex_);
        // Set under the mutex that also guards the making of the pool, so translate_line() cannot
        // make a new one after this point.
        shut_down_ = true;
        if (pool_) pool_->shutdown();
    }
    auto tr = translator();
    // When the chosen engine is the fast one, both pointers are equal and nothing is closed here.
    if (tr && tr != fast_translator()) tr->close();
}

LineTranslation Worker::translate_line(const std::vector<Source>& srcs, const QString& text, double conf, double text_h,
                                       double t0, double ocr_ms) {
    QStringList texts;
    for (const auto& s : srcs) texts << s.prepared;
    auto tr = translator();
    auto fast = fast_translator();
    if (!fast || tr == fast) {
        Translation t = tr->translate_many(texts);
        return {t.texts, t.ms, false};
    }
    QualityPool* pool = nullptr;
    {
        std::lock_guard lock(pool_mutex_);
        if (shut_down_) throw std::runtime_error("kaliteli çeviri havuzu kapatıldı");
        if (!pool_) pool_ = std::make_unique<QualityPool>("kaliteli");
        pool = pool_.get();  // lives as long as the worker
    }
    // accept() has already raised the counter for this line, so this is the line's own id. A later
    // value means a newer line has been accepted.
    const long long id = line_id_.load();
    const double t1 = clock_.now();
    auto future = pool->submit([this, alive = alive_, id, tr, texts]() -> JobResult {
        {
            std::lock_guard lock(alive->mutex);
            if (!alive->alive || id != line_id_.load()) return std::nullopt;
        }
        return tr->translate_many(texts);
    });
    // Blocks the loop thread for up to draft_ms (300 gives 0.3 s). True means only that the job
    // ended, perhaps by failing, so the result is still fetched inside a try.
    const bool in_time = future->wait_for(std::chrono::duration<double>(draft_ms / 1000.0));
    if (in_time) {
        try {
            if (JobResult r = future->result()) return {r->texts, r->ms, false};
        } catch (...) {
            // The draft stands in; the callback below logs the failure.
        }
    }
    Translation draft = fast->translate_many(texts);
    future->add_done_callback([this, alive = alive_, srcs, text, conf, text_h, t0, t1, ocr_ms, id](JobFuture& f) {
        // Held until on_quality_done() returns, so the destructor cannot finish while the worker's
        // members are in use.
        std::lock_guard lock(alive->mutex);
        if (alive->alive) on_quality_done(f, srcs, text, conf, text_h, t0, t1, ocr_ms, id);
    });
    // The time counts from the submission, so it includes the wait: 300 ms of waiting and 40 ms
    // for the draft are reported as 340.
    return {draft.texts, (clock_.now() - t1) * 1000.0, true};
}

// Runs as the job's done callback with the Alive mutex held by the caller. The outer try keeps
// every exception from leaving the callback.
void Worker::on_quality_done(JobFuture& future, const std::vector<Source>& srcs, const QString& text, double conf, double text_h,
                             double t0, double t1, double ocr_ms, long long id) {
    try {
        JobResult result;
        try {
            result = future.result();
        } catch (const JobCancelled&) {
            return;  // queued when the program closed
        } catch (...) {
            wlog().exception("kaliteli çeviri başarısız");
            return;
        }
        // Drops a result with no value and one whose line has been superseded, so an old
        // refinement does not replace a newer line.
        if (!result || id != line_id_.load()) return;
        LineReport report;
        const auto n = std::min<qsizetype>(static_cast<qsizetype>(srcs.size()), result->texts.size());
        for (qsizetype i = 0; i < n; ++i) {
            const Source& s = srcs[static_cast<size_t>(i)];
            const QString& tr = result->texts[i];
            // An empty translation, or one that merely echoes the source, would not improve on the
            // draft. If no segment is left, no refinement is sent and the draft stays.
            if (!tr.isEmpty() && text::normalize_key(tr) != text::normalize_key(s.prepared))
                report.segs.push_back({s.speaker, s.en, tr});
        }
        if (report.segs.isEmpty()) return;
        report.id = id;
        report.en = text;
        // Counted from the submission to the pool, so time in the queue is included; `total`
        // counts from the start of the pass.
        report.mt = (clock_.now() - t1) * 1000.0;
        report.total = (clock_.now() - t0) * 1000.0;
        report.ocr = ocr_ms;
        report.conf = conf;
        report.text_h = text_h;
        emit_refined(report);
        wlog().info(QStringLiteral("[iyileştirildi %1 ms] %2").arg(trunc_ms(report.mt)).arg(pyfmt::repr(joined_tr(report.segs))));
    } catch (...) {
        wlog().exception("kaliteli çeviri başarısız");
    }
}

void Worker::emit_refined(const LineReport& report) {
    std::lock_guard lock(refined_mutex_);
    if (report.id > line_out_id_) {
        held_refined_.push_back(report);
        return;
    }
    emit refined(report);
}

void Worker::release_refined(long long shown_id) {
    std::lock_guard lock(refined_mutex_);
    line_out_id_ = shown_id;
    // Emitted under the mutex, which is not recursive: a slot connected directly to `refined` must
    // not lead back into emit_refined() or release_refined().
    for (const auto& r : held_refined_) emit refined(r);
    held_refined_.clear();
}

void Worker::clear_line(Pass& p) {
    emit cleared();
    p.shown = false;
    // With the old text kept, the same subtitle coming back after a gap would be taken for a
    // repeat and not be shown again.
    p.last_text.clear();
    p.prev_segs.clear();
}

void Worker::count_toward_clear(Pass& p, int limit) {
    // Both kinds of bad reading share one counter, but each brings its own limit. Low then empty
    // clears at 2; empty then low makes 2 of 3 and needs one more low reading.
    if (++p.empty >= limit) clear_line(p);
    else
        p.force = true;  // read an unchanged frame again: a still picture must not keep the line up
}

bool Worker::running(const Pass& p) const {
    // `active` alone is not enough: after a quick stop and start it is true again, and only the
    // changed `gen` tells the older run to end.
    return active.load() && gen.load() == p.my_gen;
}

// A newer run may have started meanwhile: its `active` is not this run's to clear.
void Worker::end_own_run(const Pass& p) {
    active.store_if([this, &p] { return gen.load() == p.my_gen; }, false);
}

void Worker::run() {
    Pass p;
    // Taken before the slow set-up, so that a change of `gen` during it is noticed by running().
    p.my_gen = gen.load();
    const std::optional<loop::Rect> rect = rect_phys.load();
    try {
        if (!reader_) reader_ = engines_.make_reader(OWN_READER_THREADS, use_gpu);
        // Thrown so that a missing area takes the same way out as a grabber that fails: logged,
        // reported and `active` cleared.
        if (!rect) throw std::invalid_argument("yakalama alanı yok");
        p.grabber = engines_.make_grabber(*rect);
    } catch (const std::exception& e) {
        wlog().exception("yakalama başlatılamadı");
        emit failed(QStringLiteral("Ekran yakalanamadı: ") + QString::fromUtf8(e.what()));
        // Without this `active` would stay true with no loop running.
        end_own_run(p);
        return;
    }
    wlog().info(QStringLiteral("döngü başladı alan=%1 aralık=%2")
                    .arg(rect_text(rect), QString::fromStdString(pyfmt::fixed(interval.load(), 2))));
    const loop::PassRunner runner(clock_, wake_, FAILURE_LIMIT);
    const loop::LoopEnd end = runner.run({
        .pass =
            [this, &p](double t0) {
                run_pass(p, t0);
                return true;
            },
        .interval = [this] { return interval.load(); },
        .stop = [this, &p] { return !running(p); },
        .failed = [](int in_a_row) { wlog().exception(QStringLiteral("döngü hatası (%1):").arg(in_a_row)); },
    });
    // The other way out is the stop condition, where `active` or `gen` was changed from outside
    // and there is nothing to report or clear.
    if (end == loop::LoopEnd::GaveUp) {
        emit failed(QStringLiteral("Üst üste hata oluştu, çeviri durduruldu. Ayrıntı: app.log"));
        end_own_run(p);
    }
    p.grabber->close();
    wlog().info("döngü durdu");
}

void Worker::run_pass(Pass& p, double t0) {
    const std::optional<engine::BgrFrame> frame = frame_to_read(p);
    if (!frame) return;
    const Reading r = read_frame(p, *frame);
    if (apply_verdict(p, publishing_gate(p, r), r)) accept(p, r.segs, r.text, r.conf, r.text_h, t0, r.ocr_ms);
}

std::optional<engine::BgrFrame> Worker::frame_to_read(Pass& p) {
    emit stage(0);
    engine::BgrFrame frame = p.grabber->grab();
    // Asked on every pass, also when `force` is set, so the detector sees each grabbed frame.
    const bool changed = p.detector.changed(frame);
    if (!changed && !p.force) return std::nullopt;
    // Used up here; a verdict that wants yet another reading has to set it again.
    p.force = false;
    return frame;
}

Worker::Reading Worker::read_frame(Pass& p, const engine::BgrFrame& frame) {
    emit stage(1);
    const double r0 = clock_.now();
    const std::vector<text::OcrItem> items = reader_->read(frame);
    Reading r;
    r.ocr_ms = (clock_.now() - r0) * 1000.0;

    auto [grouped, conf] = text::segments(text::without_interface_rows(items), &known_);
    r.segs = text::kept_for_translation(grouped);
    r.conf = conf;
    // The detector watches the boxes of a reading that is taken. One that is not (nothing plausible,
    // too little confidence) leaves it without text, so that the next changed frame is read again:
    // over a moving picture, another reading of the same text may come out right.
    r.least_conf = min_conf.load();
    // The same test as gates G1 and G2, on the same stored least_conf, so the two agree even if
    // the GUI changes min_conf during the pass. A reading held by a later gate still counts as
    // taken.
    const bool taken = !r.segs.empty() && r.conf >= r.least_conf;
    p.detector.set_text(frame, taken ? text_boxes(items) : std::vector<cv::Rect>{});
    r.text_h = median_height(items);
    settle(p, r);
    return r;
}

void Worker::settle(Pass& p, Reading& r) {
    // Must come before the comparisons below, which are exact: a segment that differs from the one
    // on show by a slip of recognition would otherwise count as new.
    for (auto& seg : r.segs) seg = text::stabilize(seg, p.prev_segs);
    r.text = display_text(r.segs);
    // Shifted before the gates run, so there prev_raw_segs is the reading before the current one.
    // Empty and low-confidence readings are shifted in too.
    p.prev_raw_segs = p.last_raw_segs;
    p.last_raw_segs = r.segs;
    // False when every segment is already on show. If one of two speakers' lines goes, the
    // remaining one is not new, so it passes the confirmation, part, growth and half-sentence
    // holds and the shorter line is accepted at once.
    r.new_part = std::any_of(r.segs.begin(), r.segs.end(), [&](const text::Segment& s) {
        return std::find(p.prev_segs.begin(), p.prev_segs.end(), s) == p.prev_segs.end();
    });
}

// The order matters: the later gates rely on there being text, enough confidence and a difference
// from the last line. A hold stores the text as pending, and a next reading that agrees with it
// gets past that hold.
Worker::Verdict Worker::publishing_gate(const Pass& p, const Reading& r) {
    using enum Verdict::Kind;
    const auto conf = [&] { return QString::fromStdString(pyfmt::fixed(r.conf, 2)); };
    // G1: nothing read.
    if (r.segs.empty()) return {NothingRead};
    // G2: low confidence.
    if (r.conf < r.least_conf) return {LowConfidence, QStringLiteral("elendi (güven %1): %2").arg(conf(), pyfmt::repr(r.text))};
    // G3: repeat.
    if (text::same_text(r.text, p.last_text)) return {Repeat};
    // G4: confirmation hold.
    if (r.new_part && r.conf < CONFIRM_BELOW && !(p.is_pending() && text::similar(*p.pending, r.text)))
        return {Hold, QStringLiteral("doğrulama bekleniyor (güven %1): %2").arg(conf(), pyfmt::repr(r.text))};
    const bool same_as_pending = p.is_pending() && text::same_text(*p.pending, r.text);
    // Part hold: a strict part of the line on show waits for a second reading.
    if (r.new_part && p.shown && is_strict_part(r.text, p.last_text) && !same_as_pending)
        return {Hold, QStringLiteral("gösterilen satırın parçası, bekleniyor: %1").arg(pyfmt::repr(r.text))};
    // G5: growth hold, over every segment.
    if (r.new_part && grows(p.prev_raw_segs, r.segs) && !same_as_pending)
        return {Hold, QStringLiteral("büyüyen altyazı, bekleniyor: %1").arg(pyfmt::repr(r.text))};
    // G6: half-sentence hold.
    if (r.new_part && p.waits < MAX_HALF_SENTENCE_HOLDS && !ends_sentence(r.text) && !same_as_pending)
        return {HalfSentenceHold, QStringLiteral("yarım cümle, bekleniyor: %1").arg(pyfmt::repr(r.text))};
    return {Accept};
}

bool Worker::apply_verdict(Pass& p, const Verdict& v, const Reading& r) {
    using enum Verdict::Kind;
    switch (v.kind) {
    case NothingRead:
        // Text that vanished cannot be confirmed by what comes next. A low-confidence reading, by
        // contrast, leaves `pending` and `waits` alone, so a confirmation survives one bad
        // reading.
        p.pending.reset();
        p.waits = 0;
        if (p.shown) count_toward_clear(p, EMPTY_BEFORE_CLEAR);
        else
            emit waiting();
        return false;
    case LowConfidence:
        wlog().debug(v.log);
        if (p.shown) count_toward_clear(p, LOW_BEFORE_CLEAR);
        return false;
    case Repeat:
        p.empty = 0;
        p.pending.reset();
        return false;
    case HalfSentenceHold: ++p.waits; [[fallthrough]];
    case Hold:
        p.pending = r.text;
        // A subtitle standing still gives no changed frame, so without this the held text would
        // not get its second reading.
        p.force = true;
        wlog().debug(v.log);
        return false;
    case Accept: return true;
    }
    return false;
}

void Worker::accept(Pass& p, const std::vector<text::Segment>& segs, const QString& text, double conf, double text_h, double t0,
                    double ocr_ms) {
    p.empty = 0;
    p.pending.reset();
    p.waits = 0;
    emit stage(2);
    std::vector<Source> srcs;
    for (const auto& s : segs) {
        QString prepared = text::prepare_for_mt(s.text);
        // Segments with nothing to translate are left out, so results are matched by index to
        // `srcs`, not to `segs`.
        if (!prepared.isEmpty()) srcs.push_back({s.speaker, s.text, prepared});
    }
    // Raised before translate_line(), which reads it as this line's id. It also makes the quality
    // jobs of earlier lines stale.
    const long long id = ++line_id_;
    const LineTranslation result = translate_line(srcs, text, conf, text_h, t0, ocr_ms);
    text::TranslatedSegments out;
    const auto n = std::min<qsizetype>(static_cast<qsizetype>(srcs.size()), result.texts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const Source& s = srcs[static_cast<size_t>(i)];
        const QString& tr = result.texts[i];
        // A translation equal to its source is not shown. If that leaves no segment, no `line`
        // goes out and `shown` keeps its value.
        if (text::normalize_key(tr) == text::normalize_key(s.prepared)) {
            wlog().info(QStringLiteral("çeviri kaynakla aynı, atlandı: %1").arg(pyfmt::repr(s.prepared)));
            continue;
        }
        out.push_back({s.speaker, s.en, tr});
    }
    if (!out.isEmpty()) {
        emit stage(3);
        const LineReport report{.segs = out,
                                .en = text,
                                .conf = conf,
                                .text_h = text_h,
                                .ocr = ocr_ms,
                                .mt = result.ms,
                                .total = (clock_.now() - t0) * 1000.0,
                                .id = id,
                                .draft = result.draft};
        emit line(report);
        wlog().info(QStringLiteral("[%1+%2=%3 ms] %4 -> %5")
                        .arg(trunc_ms(ocr_ms))
                        .arg(trunc_ms(result.ms))
                        .arg(trunc_ms(report.total))
                        .arg(pyfmt::repr(text), pyfmt::repr(joined_tr(out))));
        p.shown = true;
    }
    // After `line`, so that the draft reaches the receivers before its refinement. Called for a
    // line with nothing to show as well, so its id does not keep a refinement held.
    release_refined(id);
    // Noted even when nothing was shown, so the same text counts as a repeat and is not translated
    // again at each reading.
    p.last_text = text;
    p.prev_segs = segs;
}

}  // namespace tirven::worker
