#pragma once
// The translation worker: loads the models and runs the capture → recognition → translation loop
// of one strip on its own thread, reporting through queued signals.
#include "engine/text_reader.h"
#include "loop/clock.h"
#include "loop/control.h"
#include "loop/locked.h"
#include "loop/rect.h"
#include "loop/wake.h"
#include "text/segment.h"
#include "worker/mt_engine.h"
#include "worker/ports.h"
#include "worker/quality_pool.h"
#include "worker/reports.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tirven::worker {

// Sentence-end characters: a line ending in none of them is half a sentence.
inline const QString ENDS = QStringLiteral(".!?\u2026\"\u201D])\u266A");
inline constexpr double CONFIRM_BELOW = 0.85;

// One segment of a line handed to translation: speaker, English as read, English prepared.
struct Source {
    std::optional<QString> speaker;
    QString en;
    QString prepared;
};

struct LineTranslation {
    QStringList texts;
    double ms = 0;
    bool draft = false;
};

class Worker : public QObject {
    Q_OBJECT
    loop::Wake wake_;  // before the control fields, which wake the loop's sleep

public:
    explicit Worker(StripEngines engines, loop::Clock clock = loop::Clock::steady());
    ~Worker() override;

    // Control fields: written by the GUI thread, read by the loop. A change of `active` or `gen`
    // ends the loop's sleep at once.
    loop::Locked<std::optional<loop::Rect>> rect_phys;  // read once at the start of a run
    std::atomic<double> interval{0.2};
    std::atomic<double> min_conf{0.6};
    loop::Control<bool> active{wake_, false};
    loop::Control<int> gen{wake_, 0};
    bool use_gpu = false;  // written only before load_models / the first run
    MtEngine mt_engine = MtEngine::Fast;
    int draft_ms = 300;

    // The translators, published safely for the GUI and watcher threads.
    std::shared_ptr<engine::TranslatorApi> translator() const { return translator_.load(); }
    std::shared_ptr<engine::TranslatorApi> fast_translator() const { return fast_translator_.load(); }
    // The main worker's translators, shared by the second-region worker.
    void share_translators(const Worker& main);
    const QSet<QString>& known() const { return known_; }

    // Translates one line: at once on the fast path, or through the quality pool with a draft.
    LineTranslation translate_line(const std::vector<Source>& srcs, const QString& text, double conf, double text_h, double t0,
                                   double ocr_ms);

    // Called on the GUI thread when the program closes: cancels queued quality jobs, ends the server.
    void shutdown();

public slots:
    void load();
    void run();

signals:
    void ready(const tirven::worker::ReadyReport& report);
    void failed(const QString& message);
    void line(const tirven::worker::LineReport& report);
    void cleared();
    void waiting();
    void stage(int step);
    void refined(const tirven::worker::LineReport& report);

private:
    struct Pass;
    struct Reading;
    struct Verdict;
    void run_pass(Pass& p, double t0);
    // The grabbed frame when it is to be read: it changed, or the last pass asked for another reading.
    std::optional<engine::BgrFrame> frame_to_read(Pass& p);
    Reading read_frame(Pass& p, const engine::BgrFrame& frame);
    // Steadies the reading's segments against those on show and notes them as the latest reading.
    void settle(Pass& p, Reading& r);
    // The publishing gates in their order: the first that stops the reading gives the verdict.
    static Verdict publishing_gate(const Pass& p, const Reading& r);
    // Does what the verdict says to the pass; true when the reading goes on to translation.
    bool apply_verdict(Pass& p, const Verdict& v, const Reading& r);
    void accept(Pass& p, const std::vector<text::Segment>& segs, const QString& text, double conf, double text_h, double t0,
                double ocr_ms);
    void clear_line(Pass& p);
    // One more reading that does not hold the shown line: it goes at the `limit`-th in a row.
    void count_toward_clear(Pass& p, int limit);
    bool running(const Pass& p) const;
    void end_own_run(const Pass& p);
    void on_quality_done(JobFuture& future, const std::vector<Source>& srcs, const QString& text, double conf, double text_h,
                         double t0, double t1, double ocr_ms, long long id);
    void emit_refined(const LineReport& report);
    void release_refined(long long shown_id);

    StripEngines engines_;
    loop::Clock clock_;
    std::shared_ptr<engine::TextReader> reader_;
    std::atomic<std::shared_ptr<engine::TranslatorApi>> translator_;
    std::atomic<std::shared_ptr<engine::TranslatorApi>> fast_translator_;
    QSet<QString> known_;
    // Whether the worker still lives, for the quality jobs, which the pool may end during or after
    // the worker's destruction; held while a job's end is handled.
    struct Alive {
        std::mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::mutex pool_mutex_;  // the pool is made on the worker thread and shut down from the GUI thread
    std::unique_ptr<QualityPool> pool_;
    bool shut_down_ = false;
    std::atomic<long long> line_id_{0};

    // A refinement waits until the line report of its id has gone out.
    std::mutex refined_mutex_;
    long long line_out_id_ = 0;
    std::vector<LineReport> held_refined_;
};

}  // namespace tirven::worker
