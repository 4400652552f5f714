/*
 * Supplies the screen watcher's reader factory and its monitor capture.
 */
#include "watcher/screen_capture.h"

#include "engine/ocr_text_reader.h"

namespace tirven::watcher {

engine::BgrFrame ScreenCapture::grab(const engine::Monitor& m) {
    const auto same = [&](const engine::Monitor& g) {
        return g.left == m.left && g.top == m.top && g.width == m.width && g.height == m.height;
    };
    // The grabber is kept while all four monitor values match; another monitor, or a grab after
    // close(), makes a new one, which replaces the old.
    if (!grabber_ || !same(grabber_->mon()))
        grabber_ = std::make_unique<engine::Grabber>(
            std::vector<double>{double(m.left), double(m.top), double(m.width), double(m.height)});
    return grabber_->grab();
}

WatchEngines program_watch_engines() {
    WatchEngines e;
    e.make_reader = engine::make_ocr_text_reader;
    e.make_capture = [] { return std::make_unique<ScreenCapture>(); };
    return e;
}

}  // namespace tirven::watcher
