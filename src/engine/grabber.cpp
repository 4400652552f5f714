#include "engine/grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "engine/engine_log.h"
#include "engine/x_display.h"

namespace tirven::engine {
namespace {

using platform::Reply;

// Throws for a failed request, freeing the error that xcb handed over (null when none came).
[[noreturn]] void throw_x_error(const char* what, xcb_generic_error_t* e) {
    Reply<xcb_generic_error_t> owned(e);
    throw CaptureError(std::string(what) + " başarısız (X hata kodu " + std::to_string(e ? e->error_code : 0) + ")");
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

void warn_capture_exclusion_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine_log().warning("X11'de kendi pencerelerimiz ekran yakalamasının dışında tutulamıyor; "
                             "yakalanan görüntüde görünebilirler");
    });
}

}  // namespace

Grabber::Grabber(const std::vector<double>& rect) {
    xcb_screen_t* screen = nullptr;
    platform::XcbConnection conn = connect_display(screen);
    if (!is_bgrx(xcb_get_setup(conn.get()), screen))
        throw CaptureError("X ekranının piksel biçimi desteklenmiyor (32 bit BGRX gerekir)");
    sct_ = conn.release();
    root_ = screen->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(sct_, &xcb_shm_id);
    shm_ = ext && ext->present;
    warn_capture_exclusion_once();

    if (rect.size() != 4) {
        close();
        throw std::invalid_argument("yakalama dikdörtgeni dört değer olmalı, " + std::to_string(rect.size()) +
                                    " verildi");
    }
    mon_ = {static_cast<int>(rect[0]), static_cast<int>(rect[1]), static_cast<int>(rect[2]),
            static_cast<int>(rect[3])};
}

Grabber::~Grabber() { close(); }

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
    const bool whole = x0 == mon_.left && y0 == mon_.top && x1 == mon_.left + mon_.width &&
                       y1 == mon_.top + mon_.height;
    BgrFrame frame = whole ? BgrFrame(mon_.height, mon_.width, CV_8UC3)
                           : BgrFrame(mon_.height, mon_.width, CV_8UC3, cv::Scalar::all(0));
    if (x1 > x0 && y1 > y0) capture_into(frame, x0, y0, x1 - x0, y1 - y0);
    return frame;
}

void Grabber::capture_into(BgrFrame& frame, int x, int y, int w, int h) {
    const auto bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const auto sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
    const auto sw = static_cast<uint16_t>(w), sh = static_cast<uint16_t>(h);
    xcb_generic_error_t* error = nullptr;
    cv::Mat dst = frame(cv::Rect(x - mon_.left, y - mon_.top, w, h));
    if (shm_ && ensure_segment(bytes)) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            sct_, xcb_shm_get_image(sct_, root_, sx, sy, sw, sh, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0),
            &error));
        if (!reply) throw_x_error("ekran yakalama", error);
        cv::cvtColor(cv::Mat(h, w, CV_8UC4, shm_addr_), dst, cv::COLOR_BGRA2BGR);
        return;
    }
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        sct_, xcb_get_image(sct_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, sx, sy, sw, sh, ~0u), &error));
    if (!reply) throw_x_error("ekran yakalama", error);
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < bytes)
        throw CaptureError("ekran yakalama eksik veri döndürdü");
    cv::cvtColor(cv::Mat(h, w, CV_8UC4, xcb_get_image_data(reply.get())), dst, cv::COLOR_BGRA2BGR);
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
