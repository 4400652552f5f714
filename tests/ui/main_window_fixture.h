#pragma once
// The real main window with fake engines and services: a settings document in memory, saves into
// a temporary folder, engine choices and calls recorded.
#include "config/settings.h"
#include "platform/null_platform.h"
#include "support/subtitle_window.h"
#include "support/temp_dir.h"
#include "test_window.h"
#include "worker/ports.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

// QString values in the messages of failed expectations.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tirven::testing {

const std::filesystem::path& assets_dir();

// Translates to "tr(<text>)".
class EchoTranslator : public engine::TranslatorApi {
public:
    engine::Translation translate_many(const QStringList& texts) override {
        engine::Translation t;
        for (const auto& s : texts) t.texts << QStringLiteral("tr(") + s + u')';
        return t;
    }
    int threads() const override { return 2; }
};

// A strip with nothing on it; each grab may take `grab_ms`.
class BlankScreen : public worker::FrameSource {
public:
    BlankScreen(std::atomic<int>& grabs, int grab_ms) : grabs_(grabs), grab_ms_(grab_ms) {}
    engine::BgrFrame grab() override {
        ++grabs_;
        std::this_thread::sleep_for(std::chrono::milliseconds(grab_ms_));
        return engine::BgrFrame(8, 8, CV_8UC3, cv::Scalar::all(0));
    }
    void close() noexcept override {}

private:
    std::atomic<int>& grabs_;
    int grab_ms_;
};

class NoText : public engine::TextReader {
public:
    std::vector<text::TextBox> detect(const engine::BgrFrame&) override { return {}; }
    std::vector<text::OcrItem> read(const engine::BgrFrame&) override { return {}; }
    QString device() const override { return QStringLiteral("CPU"); }
};

// A desktop whose captures show our own windows (X11 without the Composite extension).
class CapturingPlatform : public platform::NullPlatform {
public:
    bool captures_own_windows() override { return true; }
};

struct Fakes {
    TempDir data;
    std::filesystem::path settings_path = data / "settings.json";
    std::atomic<int> readers{0};
    std::atomic<int> grabs{0};
    int grab_ms = 0;
    bool load_fails = false;
    bool gpu = false;
    std::vector<QUrl> opened;
    engine::LlmConfig llm{engine::LlmPaths::beside(data / "models" / "en-tr"), [] { return platform::GpuMemory{}; }};

    // `layers`: the desktop of the windows over the game, the real one unless given.
    ui::MainWindowDeps deps(platform::Platform* layers = nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // the others keep their defaults
        ui::MainWindowDeps d{.layers = layers ? overlay::LayerDeps{*layers} : overlay::desktop_deps()};
#pragma GCC diagnostic pop
        d.engines.make_grabber = [this](const loop::Rect&) { return std::make_unique<BlankScreen>(grabs, grab_ms); };
        d.engines.make_reader = [this](std::optional<int>, bool) -> std::shared_ptr<engine::TextReader> {
            ++readers;
            if (load_fails) throw std::runtime_error("okuma modeli yok");
            return std::make_shared<NoText>();
        };
        d.engines.make_fast = [] { return std::make_shared<EchoTranslator>(); };
        d.engines.make_quality = [](std::shared_ptr<engine::TranslatorApi>) -> std::shared_ptr<engine::TranslatorApi> {
            throw std::runtime_error("no server");
        };
        d.engines.quality_installed = [] { return false; };
        d.engines.quality_model_name = [] { return QString(); };
        d.gpu_available = [this] { return gpu; };
        d.vram_gb = [] { return 0.0; };
        d.llm = &llm;
        d.open_url = [this](const QUrl& u) { opened.push_back(u); };
        d.data_dir = data.path();
        d.save_settings = [this](const config::Json& s) { return config::save_settings(s, settings_path); };
        // Servers of tests listen on the loopback interface only.
        d.lan_server = [](int port) {
            remote::ServerOptions loopback;
            loopback.address = QHostAddress::LocalHost;
            return std::make_unique<remote::RemoteServer>(port, loopback);
        };
        d.watch_engines.make_reader = [](std::optional<int>, bool) -> std::shared_ptr<engine::TextReader> {
            throw std::runtime_error("the watcher does not run in these tests");
        };
        d.watch_engines.make_capture = []() -> std::unique_ptr<watcher::MonitorCapture> {
            throw std::runtime_error("the watcher does not run in these tests");
        };
        return d;
    }
};

// The defaults with `changes` merged over them.
inline config::Settings settings_with(const config::Json& changes = config::Json::object()) {
    return config::Settings(config::merge(config::defaults(), changes));
}

}  // namespace tirven::testing
