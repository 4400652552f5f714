/*
 * Leaves a trace of a fatal signal in a file opened beforehand, and sends the standard streams to
 * files. enable_crash_reports() does the preparation while the process is still healthy, so that
 * on_fault() only has to write to g_crash_fd and die.
 */
#include "config/crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tirven::config {
namespace {

int g_crash_fd = -1;
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGABRT};

// Needs only strlen and write, since a signal handler cannot rely on buffered output or the heap.
// A refused write ends the text.
void write_text(const char* s) {
    size_t left = std::strlen(s);
    while (left > 0) {
        const ssize_t n = ::write(g_crash_fd, s, left);
        if (n <= 0) return;
        s += n;
        left -= static_cast<size_t>(n);
    }
}

const char* fault_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating-point exception";
    case SIGBUS: return "Bus error";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
    }
}

void on_fault(int sig) {
    write_text("Fatal error: ");
    write_text(fault_name(sig));
    write_text("\n\nCurrent thread (most recent call first):\n");
    void* frames[128];
    const int n = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, n, g_crash_fd);
    write_text("\n");
    // SA_RESETHAND restored the default action: die of the same signal.
    ::raise(sig);
}

}  // namespace

bool enable_crash_reports(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Set before the handlers are installed, because on_fault() writes to it. The descriptor stays
    // open afterwards.
    g_crash_fd = fd;
    // Loads the unwinder now: backtrace() may allocate on its first call.
    void* warm[2];
    ::backtrace(warm, 2);
    // A stack overflow leaves no room for a handler on the ordinary stack. Static, because it must
    // outlive this call.
    static char alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_fault;
    // SA_NODEFER keeps the signal unblocked inside the handler, so the raise() at its end takes
    // effect at once.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : FAULT_SIGNALS) ::sigaction(sig, &sa, nullptr);
    return true;
}

void redirect_std_streams(const std::filesystem::path& out_path, const std::filesystem::path& err_path) {
    const auto redirect = [](const std::filesystem::path& p, int target) {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        ::dup2(fd, target);
        ::close(fd);
    };
    // Text still buffered belongs to the old destination, so it goes out before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    redirect(out_path, STDOUT_FILENO);
    redirect(err_path, STDERR_FILENO);
}

}  // namespace tirven::config
