/*
 * Stands in for the native window services in tests: requests to style, exclude or raise a window
 * are appended as short texts to one ordered list, while the yes/no queries answer from fields a
 * test can set beforehand.
 */
#pragma once
// A platform that records the native services asked of it.
#include "platform/platform.h"

#include <QWindow>
#include <string>
#include <vector>

namespace tirven::testing {

class RecordingPlatform : public platform::Platform {
public:
    bool exclude_from_capture(QWindow*) override {
        calls.push_back("exclude");
        return false;
    }
    bool captures_own_windows() override { return captures_own; }
    void style_layer(QWindow* w, bool topmost) override {
        // Visibility is read at the moment of the call, so a test can tell styling before the
        // first show from styling after it.
        calls.push_back(std::string(w->isVisible() ? "style shown" : "style hidden") + (topmost ? " topmost" : ""));
    }
    void bring_topmost(QWindow* w) override { calls.push_back(w->isVisible() ? "raise" : "raise hidden"); }
    bool compositing_active() override { return compositing; }

    // Matches the whole text: "raise" does not count "raise hidden".
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::vector<std::string> calls;
    bool compositing = true;
    bool captures_own = false;
};

}  // namespace tirven::testing
