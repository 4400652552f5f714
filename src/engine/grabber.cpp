#include "engine/grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "engine/engine_log.h"
#include "engine/x_display.h"
#include "platform/capture_exclusion.h"
#include "platform/x11_platform.h"

namespace tirven::engine {
namespace {

using platform::Reply;

// Throws for a failed request, freeing the error that xcb handed over (null when none came).
[[noreturn]] void throw_x_error(const char* what, xcb_generic_error_t* e) {
    Reply<xcb_generic_error_t> owned(e);
    throw CaptureError(std::string(what) + " başarısız (X hata kodu " + std::to_string(e ? e->error_code : 0) + ")");
}

// The code of an error that xcb handed over (freed here); 1 when none came.
int error_code(xcb_generic_error_t* e) {
    Reply<xcb_generic_error_t> owned(e);
    return e ? e->error_code : 1;
}

// True when the root window's pixels are 32-bit words holding 0x00RRGGBB in little-endian
// order, that is bytes blue, green, red and a fourth byte.
bool is_bgrx(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) bpp32 = f.data->bits_per_pixel == 32;
    if (!bpp32) return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
}

// Premultiplied "over": dst = src + dst × (1 − alpha).
void blend_over(const cv::Mat& bgra, cv::Mat& dst) {
    for (int y = 0; y < dst.rows; ++y) {
        const auto* src = bgra.ptr<cv::Vec4b>(y);
        auto* out = dst.ptr<cv::Vec3b>(y);
        for (int x = 0; x < dst.cols; ++x) {
            const int keep = 255 - src[x][3];
            for (int ch = 0; ch < 3; ++ch) out[x][ch] = cv::saturate_cast<uchar>(src[x][ch] + (out[x][ch] * keep + 127) / 255);
        }
    }
}

cv::Rect outer(const TopWindow& t) {
    return {t.x, t.y, t.width, t.height};
}

}  // namespace

Grabber::Grabber(const std::vector<double>& rect) {
    xcb_screen_t* screen = nullptr;
    platform::XcbConnection conn = connect_display(screen);
    if (!is_bgrx(xcb_get_setup(conn.get()), screen))
        throw CaptureError("X ekranının piksel biçimi desteklenmiyor (32 bit BGRX gerekir)");
    sct_ = conn.release();
    root_ = screen->root;
    root_depth_ = screen->root_depth;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(sct_, &xcb_shm_id);
    shm_ = ext && ext->present;
    composite_ = platform::composite_usable(sct_);
    if (!composite_) platform::CaptureExclusion::instance().give_up("X Composite eklentisi yok");

    if (rect.size() != 4) {
        close();
        throw std::invalid_argument("yakalama dikdörtgeni dört değer olmalı, " + std::to_string(rect.size()) + " verildi");
    }
    mon_ = {static_cast<int>(rect[0]), static_cast<int>(rect[1]), static_cast<int>(rect[2]), static_cast<int>(rect[3])};
}

Grabber::~Grabber() {
    close();
}

BgrFrame Grabber::grab() {
    if (!sct_) throw CaptureError("yakalayıcı kapalı");
    if (mon_.width <= 0 || mon_.height <= 0)
        throw CaptureError("yakalama alanı boş: " + std::to_string(mon_.width) + "x" + std::to_string(mon_.height));
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(sct_, xcb_get_geometry(sct_, root_), &error));
    if (!geometry) throw_x_error("ekran boyutu sorgusu", error);
    const int x0 = std::max(mon_.left, 0);
    const int y0 = std::max(mon_.top, 0);
    const int x1 = std::min(mon_.left + mon_.width, static_cast<int>(geometry->width));
    const int y1 = std::min(mon_.top + mon_.height, static_cast<int>(geometry->height));
    const bool whole = x0 == mon_.left && y0 == mon_.top && x1 == mon_.left + mon_.width && y1 == mon_.top + mon_.height;
    BgrFrame frame = whole ? BgrFrame(mon_.height, mon_.width, CV_8UC3)
                           : BgrFrame(mon_.height, mon_.width, CV_8UC3, cv::Scalar::all(0));
    composed_ = false;
    if (x1 > x0 && y1 > y0) {
        const cv::Rect clip(x0, y0, x1 - x0, y1 - y0);
        composed_ = composite_ && platform::CaptureExclusion::instance().working() && compose_into(frame, clip);
        if (!composed_) capture_root(frame, x0, y0, clip.width, clip.height);
    }
    // Errors of requests without replies are queued as events, which nothing else reads.
    while (xcb_generic_event_t* e = xcb_poll_for_event(sct_)) std::free(e);
    return frame;
}

void Grabber::capture_root(BgrFrame& frame, int x, int y, int w, int h) {
    const int error = read_into(frame(cv::Rect(x - mon_.left, y - mon_.top, w, h)), root_, x, y, w, h, false);
    if (error < 0) throw CaptureError("ekran yakalama eksik veri döndürdü");
    if (error > 0) throw CaptureError("ekran yakalama başarısız (X hata kodu " + std::to_string(error) + ")");
}

int Grabber::read_into(cv::Mat dst, xcb_drawable_t drawable, int x, int y, int w, int h, bool blend) {
    const auto sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
    const auto sw = static_cast<uint16_t>(w), sh = static_cast<uint16_t>(h);
    const auto bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const auto put = [&](void* data) {
        const cv::Mat src(h, w, CV_8UC4, data);
        if (blend) blend_over(src, dst);
        else
            cv::cvtColor(src, dst, cv::COLOR_BGRA2BGR);
    };
    xcb_generic_error_t* error = nullptr;
    if (shm_ && ensure_segment(bytes)) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            sct_, xcb_shm_get_image(sct_, drawable, sx, sy, sw, sh, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0), &error));
        if (!reply) return error_code(error);
        put(shm_addr_);
        return 0;
    }
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(sct_, xcb_get_image(sct_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, sx, sy, sw, sh, ~0u), &error));
    if (!reply) return error_code(error);
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < bytes) return -1;
    put(xcb_get_image_data(reply.get()));
    return 0;
}

bool Grabber::compose_into(BgrFrame& frame, const cv::Rect& clip) {
    platform::CaptureExclusion& exclusion = platform::CaptureExclusion::instance();
    const std::optional<std::vector<TopWindow>> listed = list_top_windows(sct_, root_);
    if (!listed) {
        exclusion.give_up("pencere listesi alınamadı");
        return false;
    }
    const std::vector<TopWindow>& tops = *listed;
    const std::set<xcb_window_t> ours = own_tops_.find(sct_, root_, tops, exclusion.windows());
    keep_redirected(tops, ours, clip);

    cv::Rect covered;
    for (const TopWindow& t : tops)
        if (t.viewable && ours.contains(t.id)) covered |= outer(t) & clip;
    if (covered.empty()) return false;
    if (covered != clip) capture_root(frame, clip.x, clip.y, clip.width, clip.height);

    const auto beneath = [&](const TopWindow& t) {
        return t.viewable && t.drawn && !ours.contains(t.id) && (outer(t) & covered).area() > 0;
    };
    // Painting starts at the highest opaque window that covers the whole part.
    std::size_t first = 0;
    for (std::size_t i = tops.size(); i-- > 0;)
        if (beneath(tops[i]) && tops[i].depth == root_depth_ && (outer(tops[i]) & covered) == covered) {
            first = i;
            break;
        }
    cv::Mat part = frame(covered - cv::Point(mon_.left, mon_.top));
    part.setTo(cv::Scalar::all(0));
    for (std::size_t i = first; i < tops.size(); ++i) {
        const TopWindow& t = tops[i];
        if (!beneath(t) || (t.depth != root_depth_ && t.depth != 32)) continue;
        const cv::Rect r = outer(t) & covered;
        const xcb_pixmap_t pixmap = xcb_generate_id(sct_);
        Reply<xcb_generic_error_t> named(xcb_request_check(sct_, xcb_composite_name_window_pixmap_checked(sct_, t.id, pixmap)));
        bool read = false;
        if (!named) {
            read = read_into(part(r - covered.tl()), pixmap, r.x - t.x, r.y - t.y, r.width, r.height, t.depth == 32) == 0;
            xcb_free_pixmap(sct_, pixmap);
        }
        // A window that was unmapped, resized or closed since the listing is simply not painted.
        if (!read && still_there(t)) {
            exclusion.give_up("pencere içeriği okunamadı");
            return false;
        }
    }
    return true;
}

// Redirects each window in the rectangle that is not ours, so that it has contents of its own by
// the time one of ours covers it (a window redirected under ours shows nothing there until its
// program paints it again). A compositing manager has them redirected already; ours stays in force.
void Grabber::keep_redirected(const std::vector<TopWindow>& tops, const std::set<xcb_window_t>& ours, const cv::Rect& clip) {
    std::erase_if(redirected_, [&](xcb_window_t id) {
        return std::none_of(tops.begin(), tops.end(), [id](const TopWindow& t) { return t.id == id; });
    });
    std::vector<xcb_void_cookie_t> asked;
    for (const TopWindow& t : tops) {
        if (!t.viewable || !t.drawn || ours.contains(t.id) || redirected_.contains(t.id) || (outer(t) & clip).area() == 0)
            continue;
        asked.push_back(xcb_composite_redirect_window_checked(sct_, t.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
        redirected_.insert(t.id);
    }
    // A window that went away meanwhile is no matter.
    for (const xcb_void_cookie_t& c : asked) Reply<xcb_generic_error_t>(xcb_request_check(sct_, c));
}

// True when `t` is still viewable with the same place and size.
bool Grabber::still_there(const TopWindow& t) {
    const Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(sct_, xcb_get_window_attributes(sct_, t.id), nullptr));
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(sct_, xcb_get_geometry(sct_, t.id), nullptr));
    return a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->x == t.x && g->y == t.y &&
           g->width + 2 * g->border_width == t.width && g->height + 2 * g->border_width == t.height;
}

// A shared-memory segment of at least `bytes`, attached to the server. When the server cannot
// attach it (a remote display), shared memory is given up for good and false returned.
bool Grabber::ensure_segment(std::size_t bytes) {
    if (shm_addr_ && shm_size_ >= bytes) return true;
    release_segment();
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) {
        shm_ = false;
        return false;
    }
    void* addr = shmat(shmid, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        shm_ = false;
        return false;
    }
    shm_addr_ = addr;
    shm_size_ = bytes;
    seg_ = xcb_generate_id(sct_);
    Reply<xcb_generic_error_t> error(
        xcb_request_check(sct_, xcb_shm_attach_checked(sct_, seg_, static_cast<uint32_t>(shmid), 0)));
    // The segment goes away once both sides have detached.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error) {
        seg_ = 0;
        release_segment();
        shm_ = false;
        return false;
    }
    return true;
}

void Grabber::release_segment() noexcept {
    if (seg_ && sct_) xcb_shm_detach(sct_, seg_);
    seg_ = 0;
    if (shm_addr_) shmdt(shm_addr_);
    shm_addr_ = nullptr;
    shm_size_ = 0;
}

void Grabber::close() noexcept {
    if (!sct_) return;
    release_segment();
    xcb_disconnect(sct_);
    sct_ = nullptr;
}

}  // namespace tirven::engine
