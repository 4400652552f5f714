#pragma once
// A desktop program (window manager, compositor) run for one test program, ended with the object.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tirven::testing {

class DesktopProcess {
public:
    enum class Output { Shown, Discarded };  // where the program's stdout and stderr go

    explicit DesktopProcess(std::vector<std::string> args, Output output = Output::Shown) {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);     // also when the test program crashes
            if (getppid() != parent) _exit(127);  // the test program ended before that took hold
            if (output == Output::Discarded) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }
    ~DesktopProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace tirven::testing
