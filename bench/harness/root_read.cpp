/*
 * Has the X server write a rectangle of the root window into a shared memory segment that this
 * process maps too. The constructor sets up the connection and the segment, and undoes its steps
 * before it throws, as no destructor runs then. Each read() reuses the same memory, so a new read
 * overwrites the pixels of the last.
 */
#include "harness/root_read.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <stdexcept>

namespace tirven::bench {

RootRead::RootRead(int x, int y, int w, int h) : c_(xcb_connect(nullptr, nullptr)), x_(x), y_(y), w_(w), h_(h) {
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw std::runtime_error("no X display");
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
    // Four bytes a pixel: 1920 × 1080 takes 8,294,400 bytes.
    id_ = ext && ext->present ? shmget(IPC_PRIVATE, std::size_t(w) * std::size_t(h) * 4, IPC_CREAT | 0600) : -1;
    if (id_ < 0) {
        xcb_disconnect(c_);
        throw std::runtime_error("no shared memory for the root read");
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    addr_ = shmat(id_, nullptr, 0);
    seg_ = xcb_generate_id(c_);
    // Waits for the server's answer, so the segment is attached there before the next line marks
    // it for removal.
    xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg_, static_cast<uint32_t>(id_), 0));
    // The kernel frees a marked segment at its last detach, even if the process dies early.
    shmctl(id_, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(addr_);
        xcb_disconnect(c_);
        throw std::runtime_error("the X server cannot attach the shared memory of the root read");
    }
}

RootRead::~RootRead() {
    xcb_shm_detach(c_, seg_);
    shmdt(addr_);
    xcb_disconnect(c_);
}

cv::Mat RootRead::read() {
    // Waiting for the reply is what tells that the pixels have been written; they arrive in the
    // segment, not in the reply.
    std::free(xcb_shm_get_image_reply(
        c_,
        xcb_shm_get_image(c_, root_, static_cast<int16_t>(x_), static_cast<int16_t>(y_), static_cast<uint16_t>(w_),
                          static_cast<uint16_t>(h_), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0),
        nullptr));
    // The matrix only points at the segment: it must not outlive this object, and a caller that
    // keeps pixels clones it.
    return cv::Mat(h_, w_, CV_8UC4, addr_);
}

}  // namespace tirven::bench
