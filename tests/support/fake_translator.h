#pragma once
// A scripted translator for the tests of the loops that translate (the worker, the screen watcher).
#include "engine/translator_api.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tirven::testing {

// Translates by rule: "tr(" + text + ")"; optional hold, delay and failure; counts its calls and
// its answers.
class FakeTranslator : public engine::TranslatorApi {
public:
    explicit FakeTranslator(QString tag = QStringLiteral("tr"), int threads = 2) : tag_(std::move(tag)), threads_(threads) {}
    engine::Translation translate_many(const QStringList& texts) override {
        ++calls;
        if (hold.valid()) hold.wait();
        std::lock_guard lock(mutex_);
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        if (fail) throw std::runtime_error("translator failed");
        engine::Translation t;
        for (const auto& s : texts) {
            auto it = answers.find(s);
            t.texts << (it != answers.end() ? it->second : tag_ + u'(' + s + u')');
        }
        t.ms = 12.5;
        ++answered;
        return t;
    }
    int threads() const override { return threads_; }
    void close() noexcept override { ++closes; }

    std::atomic<int> calls{0};     // begun, held ones too
    std::atomic<int> answered{0};  // returned with a translation
    std::atomic<int> closes{0};
    std::shared_future<void> hold;  // when set, every call waits until it is ready
    std::chrono::milliseconds delay{0};
    bool fail = false;
    std::map<QString, QString> answers;

private:
    std::mutex mutex_;
    QString tag_;
    int threads_;
};

}  // namespace tirven::testing
