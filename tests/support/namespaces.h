#pragma once
// Namespaces of the calling process's own (network, mounts, host name), as root or, where the
// kernel allows it, inside a user namespace that maps the caller to root.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>

namespace tirven::testing {

inline bool write_proc(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// unshare(`flags`); a user namespace is tried too, which needs a process of one thread.
inline bool own_namespaces(int flags) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(flags) == 0) return true;
    if (unshare(CLONE_NEWUSER | flags) != 0) return false;
    write_proc("/proc/self/setgroups", "deny");
    return write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace tirven::testing
