// The capture of a 1600 × 200 strip on a private 1920 × 1080 Xvfb, side by side in one run:
//   root      nothing of ours over the strip: the root window is read (the fast path);
//   full      our overlay over the strip, a full-screen window beneath it;
//   three     our overlay over the strip, three windows beneath it over the full-screen one;
//   raw       one plain shared-memory read of the root, without the grabber's window listing.
// Each round grabs each strip once, in turn, so load on the machine falls on all alike.
//
//   bench_capture [--rounds N] [--compositor 1]
//
// Prints the median and p90 of each in milliseconds, the composed ones' excess over the root
// grab's median, and one JSON line.
#include "engine/grabber.h"
#include "harness/clock.h"
#include "harness/quantile.h"
#include "harness/root_read.h"
#include "platform/capture_exclusion.h"
#include "support/desktop_process.h"
#include "support/wait.h"
#include "support/xvfb_server.h"

#include <xcb/xcb.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

constexpr int W = 1920, H = 1080, STRIP_W = 1600, STRIP_H = 200;

using bench::now_ms;

struct Stats {
    double median = 0, p90 = 0;
};

Stats stats(const std::vector<double>& v) {
    return {bench::quantile(v, 0.5), bench::quantile(v, 0.9)};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 300;
    bool compositor = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(10, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--compositor"))
            compositor = std::atoi(argv[i + 1]) != 0;
    }
    tt::XvfbServer server(W, H);
    tt::DisplayScope scope(server.display().c_str());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<tt::DesktopProcess> xcompmgr;
    if (compositor) {
        xcompmgr.emplace(std::vector<std::string>{"xcompmgr"}, tt::DesktopProcess::Output::Discarded);
        if (!tt::wait_until([&] { return tt::compositing(c); })) {
            std::fprintf(stderr, "xcompmgr did not start\n");
            return 1;
        }
    }

    const int left = (W - STRIP_W) / 2;
    const int root_y = 40, full_y = 300, three_y = 700;
    std::vector<std::unique_ptr<tt::PixelWindow>> windows;
    windows.push_back(std::make_unique<tt::PixelWindow>(c, 0, 0, tt::pattern(W, H, 1)));  // the game
    for (int i = 0; i < 3; ++i)  // three windows over the third strip, overlapping
        windows.push_back(std::make_unique<tt::PixelWindow>(c, left - 40 + i * 520, three_y - 30 + i * 20,
                                                            tt::pattern(640, STRIP_H + 60, 40 + i * 30)));
    for (const int y : {full_y, three_y}) {  // our overlays, as "over" stands: 8 px wider each side, 5 above
        windows.push_back(std::make_unique<tt::PixelWindow>(c, left - 8, y - 5, tt::pattern(STRIP_W + 16, STRIP_H + 8, 200)));
        platform::CaptureExclusion::instance().add(windows.back()->id());
    }

    engine::Grabber root({double(left), double(root_y), STRIP_W, STRIP_H});
    engine::Grabber full({double(left), double(full_y), STRIP_W, STRIP_H});
    engine::Grabber three({double(left), double(three_y), STRIP_W, STRIP_H});
    bench::RootRead raw(left, root_y, STRIP_W, STRIP_H);
    // The first grabs redirect the windows beneath; not timed.
    root.grab();
    full.grab();
    three.grab();
    if (root.composed() || !full.composed() || !three.composed()) {
        std::fprintf(stderr, "composition not in use (X Composite missing?)\n");
        return 1;
    }

    std::vector<double> t_root, t_full, t_three, t_raw;
    const auto timed = [](std::vector<double>& into, auto&& f) {
        const double t0 = now_ms();
        f();
        into.push_back(now_ms() - t0);
    };
    for (int r = 0; r < rounds; ++r) {
        timed(t_root, [&] { root.grab(); });
        timed(t_full, [&] { full.grab(); });
        timed(t_three, [&] { three.grab(); });
        timed(t_raw, [&] { raw.read(); });
    }
    const Stats s_root = stats(t_root), s_full = stats(t_full), s_three = stats(t_three), s_raw = stats(t_raw);
    std::printf("capture of a %d x %d strip, %d rounds%s (ms)\n", STRIP_W, STRIP_H, rounds,
                compositor ? ", xcompmgr running" : "");
    std::printf("%-8s %8s %8s\n", "", "median", "p90");
    for (const auto& [name, s] : {std::pair{"raw", s_raw}, {"root", s_root}, {"full", s_full}, {"three", s_three}})
        std::printf("%-8s %8.3f %8.3f\n", name, s.median, s.p90);
    std::printf("composed over root (median): full +%.3f, three +%.3f\n", s_full.median - s_root.median,
                s_three.median - s_root.median);
    nlohmann::json out = {{"rounds", rounds},
                          {"compositor", compositor},
                          {"raw_median_ms", s_raw.median},
                          {"root_median_ms", s_root.median},
                          {"root_p90_ms", s_root.p90},
                          {"full_median_ms", s_full.median},
                          {"full_p90_ms", s_full.p90},
                          {"three_median_ms", s_three.median},
                          {"three_p90_ms", s_three.p90},
                          {"full_excess_ms", s_full.median - s_root.median},
                          {"three_excess_ms", s_three.median - s_root.median}};
    std::printf("%s\n", out.dump().c_str());
    windows.clear();
    xcb_disconnect(c);
    return 0;
}
