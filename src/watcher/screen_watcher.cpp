/*
 * Watches one monitor for new text and reports its translation as popup blocks. run() prepares
 * reader, capture and monitor, and loop() lets the pass runner repeat scan(). A scan grabs a
 * frame, detects boxes, filters them in kept_boxes(), asks the tracker for new blocks and passes
 * each to show_block(). Boxes and blocks are relative to the monitor: kept_boxes() shifts desktop
 * rectangles in, popup_items() shifts blocks out. Run holds what belongs to one run, while reader_
 * is kept for later ones.
 */
#include "watcher/screen_watcher.h"

#include "config/log.h"
#include "config/pyfmt.h"
#include "loop/pass_runner.h"
#include "text/compare.h"
#include "text/kept_for_translation.h"
#include "text/prepare.h"
#include "text/segments.h"
#include "text/ustr.h"
#include "watcher/headings.h"

#include <algorithm>
#include <cmath>

namespace tirven::watcher {
namespace {

const log::Logger& wlog() {
    return log::get("watcher");
}

constexpr int READER_THREADS = 2;
constexpr loop::FailureLimit FAILURE_LIMIT{.in_a_row = 10, .pause_s = 1.0};
constexpr int MIN_BOX_H = 12;
constexpr int MIN_BOX_W = 30;
constexpr int PAD = 6;  // reading margin around a block
constexpr double MIN_CONF = 0.6;
constexpr qsizetype MIN_KEY = 3;
constexpr int SCAN_LOG_EVERY = 10;

QString block_text(const Box& b) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(b.x0).arg(b.y0).arg(b.x1).arg(b.y1);
}

QString list_repr(const QStringList& texts) {
    QStringList parts;
    for (const QString& t : texts) parts << pyfmt::repr(t);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// `e` must hold an exception: rethrowing a null pointer is undefined.
QString error_text(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("bilinmeyen hata");
    }
}

Box shifted(const Box& b, int dx, int dy) {
    return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
}

bool meets_any(const Box& b, const std::vector<Box>& rects) {
    return std::any_of(rects.begin(), rects.end(), [&](const Box& r) { return intersects(b, r); });
}

// The shown segments of one block, or none of them when nothing passed the gates.
struct Reading {
    std::vector<text::Segment> segs;
    // Starts at the top so that std::min() works for a block of headings alone. Body 0.9 with
    // headings 0.8 and 0.95 ends at 0.8.
    double conf = 1.0;
    QString seen;
};

// Splits the lines into headings and body, since only the body goes through the grouping. All
// headings become one HEAD segment placed before the body, wherever they stood in the block.
Reading reading_of(const std::vector<text::OcrItem>& raw) {
    std::vector<text::OcrItem> heads, body;
    for (const text::OcrItem& it : raw) (is_heading(it.text) ? heads : body).push_back(it);
    Reading r;
    if (!body.empty()) {
        auto grouped = text::segments(body, nullptr, false, false);
        r.segs.assign(grouped.segs.begin(), grouped.segs.end());
        r.conf = grouped.conf;
    }
    if (!heads.empty()) {
        // The texts are joined in this order, so the headings must first be brought into reading
        // order, top to bottom and then left to right.
        std::stable_sort(heads.begin(), heads.end(), [](const text::OcrItem& a, const text::OcrItem& b) {
            return a.y_centre != b.y_centre ? a.y_centre < b.y_centre : a.x_left < b.x_left;
        });
        QStringList texts;
        for (const text::OcrItem& h : heads) {
            texts << h.text;
            r.conf = std::min(r.conf, h.confidence);
        }
        r.segs.insert(r.segs.begin(), text::Segment{HEAD, texts.join(u' ')});
    }
    // This may remove every segment; show_block() then rejects the block whatever its confidence.
    r.segs = text::kept_for_translation(r.segs, text::WebAddresses::Kept);
    QStringList seen;
    // Taken from the unfiltered lines, so the log of a rejected block still shows what was read.
    for (const text::OcrItem& it : raw) seen << it.text;
    r.seen = seen.join(QStringLiteral(" | "));
    return r;
}

}  // namespace

// State of one run.
struct ScreenWatcher::Run {
    int my_gen = 0;
    std::unique_ptr<MonitorCapture> capture;
    engine::ScreenMonitor mon;
    Tracker tracker;
    // Each id here must also be in tracker.shown(), because kept_boxes() looks it up with at(),
    // which throws for a missing one.
    std::map<long long, std::vector<Box>> covered;  // per shown id: the boxes it was added over
};

ScreenWatcher::ScreenWatcher(TranslatorGetter translator_getter, WatchEngines engines, loop::Clock clock)
    : get_translator_(std::move(translator_getter)), engines_(std::move(engines)), clock_(std::move(clock)) {
    // Queued signals can carry only registered types; the static makes this happen once, however
    // many watchers are made.
    static const int registered = [] {
        qRegisterMetaType<QList<PopupItem>>();
        return 0;
    }();
    (void)registered;
}

ScreenWatcher::~ScreenWatcher() = default;

// Zero, negative, infinite and NaN values fall back to DEFAULT_INTERVAL.
double ScreenWatcher::pause_interval() const {
    const double v = interval.load();
    return std::isfinite(v) && v > 0 ? v : DEFAULT_INTERVAL;
}

void ScreenWatcher::run() {
    try {
        Run r;
        r.my_gen = gen.load();
        try {
            // Made on the first run that needs it and reused, so changing use_gpu alone does not
            // remake an existing reader here.
            if (!reader_) reader_ = engines_.make_reader(READER_THREADS, use_gpu);
            r.capture = engines_.make_capture();
            if (const auto chosen = monitor.load()) {
                r.mon = *chosen;
            } else {
                const auto list = r.capture->monitors();
                // Entry 0 is the whole screen, so a list of one names no monitor and list[1] would
                // be out of range.
                if (list.size() < 2) throw engine::CaptureError("monitör bulunamadı");
                r.mon = list[1];
            }
        } catch (...) {
            wlog().exception("ekran izleyici başlatılamadı");
            // Still null when making the reader or the capture itself threw.
            if (r.capture) r.capture->close();
            emit failed(QStringLiteral("Ekran izleyici başlatılamadı: ") + error_text(std::current_exception()));
            return;
        }
        loop(r);
    } catch (...) {
        wlog().exception("ekran izleyici beklenmedik bir hatayla durdu");
    }
}

void ScreenWatcher::loop(Run& r) {
    wlog().info(QStringLiteral("ekran izleyici başladı monitör=%1").arg(QString::fromStdString(engine::describe(r.mon))));
    const loop::PassRunner runner(clock_, wake_, FAILURE_LIMIT);
    const loop::LoopEnd end = runner.run({
        .pass = [this, &r](double t0) { return scan(r, t0); },
        .interval = [this] { return pause_interval(); },
        .stop = [this, &r] { return ending(r.my_gen); },
        .failed = [](int in_a_row) { wlog().exception(QStringLiteral("ekran izleyici hatası (%1):").arg(in_a_row)); },
    });
    if (end == loop::LoopEnd::GaveUp)
        emit failed(QStringLiteral("Ekran izleyici üst üste hata verdi ve durdu. Ayrıntı: app.log"));
    r.capture->close();
    // The empty list takes the popups down, both after a stop and after giving up.
    emit show({});
    wlog().info("ekran izleyici durdu");
}

// One scan; false when the run ended during it.
bool ScreenWatcher::scan(Run& r, double t0) {
    const engine::BgrFrame frame = r.capture->grab(r.mon.area);
    const std::vector<Box> boxes = kept_boxes(r, reader_->detect(frame));
    // Read after detection, and used for the tracker step and for every block of this scan, so
    // they all carry the same time.
    const double now = clock_.now();
    auto [blocks, changed] = r.tracker.step(boxes, now);
    // step() may have changed what is shown. Ids that are gone must leave `covered` before the
    // next kept_boxes() looks them up.
    std::erase_if(r.covered, [&](const auto& e) { return !r.tracker.shown().contains(e.first); });

    const double det_ms = (clock_.now() - t0) * 1000.0;
    // Writes scans 1, 11, 21 and so on, plus each scan that found a new block.
    if (r.tracker.scans() % SCAN_LOG_EVERY == 1 || !blocks.empty())
        wlog().info(QStringLiteral("ekran: tarama %1, %2 kutu, %3 yeni blok, %4 gösteriliyor (%5 ms, %6)")
                        .arg(r.tracker.scans())
                        .arg(boxes.size())
                        .arg(blocks.size())
                        .arg(r.tracker.shown().size())
                        .arg(QString::fromStdString(pyfmt::fixed(det_ms, 0)), reader_->device()));

    for (const Box& blk : blocks) {
        // Asked before each block, since reading and translating come between them; an ended run
        // reports nothing more from this scan.
        if (ending(r.my_gen)) return false;
        if (const auto id = show_block(r, frame, blk, now)) {
            // Remembers the detected boxes beneath the block, so that kept_boxes() can supply them
            // while the popup hides the text.
            std::vector<Box>& under = r.covered[*id];
            std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(under), [&](const Box& b) { return intersects(b, blk); });
            changed = true;
        }
    }
    if (changed) emit show(popup_items(r));
    return true;
}

// The detected boxes that count: the strip and our own windows left out, each popup's boxes put
// back in place of what it hides, and boxes too small for text dropped.
std::vector<Box> ScreenWatcher::kept_boxes(Run& r, const std::vector<text::TextBox>& detected) const {
    // Desktop pixels to monitor pixels: with the monitor at left 1920, x 2000 becomes 80.
    const int dx = -r.mon.area.left, dy = -r.mon.area.top;
    std::vector<Box> left_out;
    if (const auto strip = exclude.load()) left_out.push_back(shifted(*strip, dx, dy));
    const OwnWindows::Snapshot own = own_windows_.snapshot();
    for (const Box& w : own.windows) left_out.push_back(shifted(w, dx, dy));
    std::vector<Box> popups;
    for (const Box& p : own.popups) popups.push_back(shifted(p, dx, dy));

    std::vector<Box> boxes;
    for (const Box& b : detected) {
        // One pixel of overlap is enough to drop a box. Under a popup the detector sees our own
        // translation, which must not be taken for new text.
        if (meets_any(b, left_out) || meets_any(b, popups)) continue;
        if (b.y1 - b.y0 >= MIN_BOX_H && b.x1 - b.x0 >= MIN_BOX_W) boxes.push_back(b);
    }
    // While a popup lies over a shown block, the boxes recorded for it stand in for the hidden
    // text, so the tracker still gets them. They passed the size limits when they were recorded.
    for (const auto& [id, under] : r.covered)
        if (meets_any(r.tracker.shown().at(id).blk, popups)) boxes.insert(boxes.end(), under.begin(), under.end());
    return boxes;
}

std::optional<long long> ScreenWatcher::show_block(Run& r, const engine::BgrFrame& frame, const Box& blk, double now) {
    // The margin is cut at the frame's edges, as cv::Rect must lie inside it: x0 = 3 gives left 0,
    // not -3.
    const int left = std::max(0, blk.x0 - PAD), top = std::max(0, blk.y0 - PAD);
    const int right = std::min(frame.cols, blk.x1 + PAD), bottom = std::min(frame.rows, blk.y1 + PAD);
    // The region alone would be a view into the frame; clone() gives the reader pixels of its own.
    const engine::BgrFrame crop = frame(cv::Rect(left, top, right - left, bottom - top)).clone();
    const Reading reading = reading_of(reader_->read(crop));

    if (reading.segs.empty() || reading.conf < MIN_CONF) {
        wlog().info(QStringLiteral("ekran: blok elendi %1 güven=%2 okunan=%3")
                        .arg(block_text(blk), QString::fromStdString(pyfmt::fixed(reading.conf, 2)), pyfmt::repr(reading.seen)));
        return std::nullopt;
    }
    QStringList texts;
    for (const auto& s : reading.segs) texts << s.text;
    const QString key = text::normalize_key(texts.join(u' '));
    // Checked before the translator is fetched, so a repeated or very short text costs no
    // translation.
    if (ustr::len(key) < MIN_KEY || r.tracker.is_repeat(key, now)) {
        wlog().info(QStringLiteral("ekran: tekrar/kısa, atlandı: %1").arg(pyfmt::repr(key)));
        return std::nullopt;
    }
    const std::shared_ptr<engine::TranslatorApi> translator = get_translator_();
    // Without a translator the block is not added to the tracker either.
    if (!translator) return std::nullopt;

    text::TranslatedSegments out;
    QStringList turkish;
    for (const auto& s : reading.segs) {
        const bool head = s.speaker == HEAD;
        // Headings are translated in sentence case, "MISSION COMPLETE" as "Mission complete", and
        // put back into capitals below.
        const QString src = text::prepare_for_mt(head ? capitalize(s.text) : s.text);
        if (src.isEmpty()) continue;
        const QString res = translator->translate(src).text;
        // A result that equals its source after normalising would only repeat what is on the
        // screen.
        if (text::normalize_key(res) == text::normalize_key(src)) continue;
        const QString tr = head ? ustr::rstrip(upper_tr(res), u".") : res;
        out.push_back({std::nullopt, s.text, tr});
        turkish << tr;
    }
    // Every segment was empty or unchanged, so there is nothing to show and no id is given out.
    if (out.isEmpty()) return std::nullopt;
    // `out` is moved away here; the log line below uses the separate `turkish` list.
    const long long id = r.tracker.add(blk, std::move(out), now, key);
    wlog().info(QStringLiteral("ekranda yeni yazı %1: %2 -> %3").arg(block_text(blk), pyfmt::repr(key), list_repr(turkish)));
    return id;
}

// Lists all shown blocks each time, not just the new ones, with the monitor's origin added back.
QList<PopupItem> ScreenWatcher::popup_items(const Run& r) const {
    QList<PopupItem> items;
    for (const auto& [id, e] : r.tracker.shown())
        items.push_back(
            {id, QRect(r.mon.area.left + e.blk.x0, r.mon.area.top + e.blk.y0, e.blk.x1 - e.blk.x0, e.blk.y1 - e.blk.y0), e.segs});
    return items;
}

}  // namespace tirven::watcher
