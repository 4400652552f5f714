#include "worker/thread_exit.h"

#include "config/log.h"

namespace tirven::worker {

bool finish_thread(QThread* thread, int timeout_ms) {
    if (!thread) return true;
    thread->quit();
    if (thread->wait(QDeadlineTimer(timeout_ms))) return true;
    // Left running: no parent may delete it, and the process exit does not wait for it.
    thread->setParent(nullptr);
    log::get("worker").warning("iş parçacığı kapanışta hâlâ çalışıyor, kendi hâline bırakıldı: " +
                               thread->objectName().toStdString());
    return false;
}

}  // namespace tirven::worker
