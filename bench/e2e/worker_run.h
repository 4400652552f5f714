#pragma once
// A worker on a thread of its own, as the end-to-end benchmarks drive it: its engines loaded, one
// run over a strip, then the worker ended with its thread.
#include "worker/worker.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <optional>

namespace tirven::bench {

// The program's engines with the neural translator of `tok` and `model`, which, like the OCR reader,
// computes on `threads` threads.
worker::StripEngines engines_at(const std::filesystem::path& tok, const std::filesystem::path& model, int threads);

class WorkerRun {
public:
    // A worker of `engines`, moved to a thread of its own that starts at once.
    explicit WorkerRun(worker::StripEngines engines);
    // Ends a run that still goes, then the worker on its thread and the thread.
    ~WorkerRun();
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    // The worker: its signals to connect before load(), its settings to read.
    worker::Worker* worker() const { return worker_; }
    // Loads the engines and handles the GUI thread's events until they are ready or have failed;
    // the failure's message, if any.
    std::optional<QString> load();
    // Starts the worker's run over `rect` on its thread.
    void start(const loop::Rect& rect);
    // Ends the run and handles the GUI thread's events until it has returned.
    void stop();

private:
    worker::Worker* worker_;
    QThread thread_;
    std::atomic<bool> loaded_{false}, running_{false};
    std::optional<QString> failure_;  // written on the worker's thread before `loaded_`
};

}  // namespace tirven::bench
