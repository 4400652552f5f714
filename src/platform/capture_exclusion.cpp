/*
 * Keeps the process-wide list of windows and a one-way switch that tells whether leaving them out
 * still works. The mutex guards the list, while the switch is atomic and separate, so giving up
 * does not empty the list.
 */
#include "platform/capture_exclusion.h"

#include "config/log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tirven::platform {

CaptureExclusion& CaptureExclusion::instance() {
    static CaptureExclusion list;
    return list;
}

void CaptureExclusion::add(uint32_t window) {
    std::lock_guard lock(mutex_);
    // Kept unique.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void CaptureExclusion::remove(uint32_t window) {
    std::lock_guard lock(mutex_);
    std::erase(windows_, window);
}

std::vector<uint32_t> CaptureExclusion::windows() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so the caller can walk it while windows come and go.
    return windows_;
}

bool CaptureExclusion::working() {
    if (given_up_.load()) return false;
    const char* off = std::getenv(NO_COMPOSITE_ENV);
    // Only exactly "1" switches it off; "0" or an empty value does not.
    if (off && std::strcmp(off, "1") == 0) {
        give_up(std::string(NO_COMPOSITE_ENV) + " ortam değişkeniyle kapatıldı");
        return false;
    }
    return true;
}

void CaptureExclusion::give_up(const std::string& why) {
    given_up_ = true;
    // Several threads may give up at once, yet one warning is logged.
    std::call_once(logged_, [&] {
        log::get("platform")
            .warning("kendi pencerelerimiz ekran yakalamasının dışında tutulamıyor (" + why +
                     "); yakalanan görüntüde görünebilirler, bu yüzden alanlarındaki yazı okunmaz ve "
                     "“İngilizcenin üstüne” konumu altyazı alanının üstünde gösterilir");
    });
}

}  // namespace tirven::platform
