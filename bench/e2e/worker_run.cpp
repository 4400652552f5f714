/*
 * Drives a worker that lives on its own thread from a thread that keeps handling its events. Calls
 * into the worker are queued to that thread, and load() and stop() wait by spinning events until
 * an atomic flag changes there. load() goes before start(), and the destructor stops a run that is
 * still going before it ends the worker.
 */
#include "worker_run.h"

#include "engine/ocr_text_reader.h"
#include "engine/translator.h"
#include "support/subtitle_window.h"
#include "worker/program_engines.h"

namespace tirven::bench {

worker::StripEngines engines_at(const std::filesystem::path& tok, const std::filesystem::path& model, int threads) {
    auto engines = worker::strip_engines([=] { return std::make_shared<engine::Translator>(tok, model, threads); });
    engines.make_reader = [threads](std::optional<int>, bool use_gpu) {
        return std::make_shared<engine::OcrTextReader>(threads, use_gpu);
    };
    return engines;
}

WorkerRun::WorkerRun(worker::StripEngines engines) : worker_(new worker::Worker(std::move(engines))) {
    worker_->moveToThread(&thread_);
    // On the worker's thread, so that a failure is noted before anything else reads it.
    QObject::connect(
        worker_, &worker::Worker::ready, worker_, [this](const worker::ReadyReport&) { loaded_ = true; }, Qt::DirectConnection);
    QObject::connect(
        worker_, &worker::Worker::failed, worker_,
        [this](const QString& message) {
            // Stored before the flag: load() reads the message only after it has seen `loaded_`,
            // so the two threads never touch the string at once.
            failure_ = message;
            loaded_ = true;
        },
        Qt::DirectConnection);
    thread_.start();
}

WorkerRun::~WorkerRun() {
    if (running_) stop();
    // Blocks until the worker is deleted on its own thread, while that thread's event loop still
    // runs; after quit() the queued call would not be handled.
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_] {
            w->shutdown();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

std::optional<QString> WorkerRun::load() {
    QMetaObject::invokeMethod(worker_, &worker::Worker::load, Qt::QueuedConnection);
    testing::spin_until([this] { return loaded_.load(); });
    return failure_;
}

void WorkerRun::start(const loop::Rect& rect) {
    worker_->rect_phys = rect;
    worker_->active = true;
    // Set here and not in the queued call, or a stop() straight after start() could return before
    // the run had begun.
    running_ = true;
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            worker_->run();
            running_ = false;
        },
        Qt::QueuedConnection);
}

void WorkerRun::stop() {
    worker_->active = false;
    testing::spin_until([this] { return !running_.load(); });
}

}  // namespace tirven::bench
