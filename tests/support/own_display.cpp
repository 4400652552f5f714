// Runs a test program on an X display of its own, so that no other test's window takes its
// focus or covers it: own_display PROGRAM ARGS...
#include "support/xvfb_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: own_display PROGRAM ARGS...\n");
        return 2;
    }
    // Listing the tests needs no display.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            execv(argv[1], argv + 1);
            std::perror(argv[1]);
            return 127;
        }
    tirven::testing::XvfbServer server(1920, 1080);
    setenv("DISPLAY", server.display().c_str(), 1);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return 127;
    if (child == 0) {
        // Ends with this program, also when a time-out kills it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        execv(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 127;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
