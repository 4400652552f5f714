/*
 * Runs a virtual X server for the lifetime of an object and switches DISPLAY for the length of a
 * scope. Xvfb picks its own display number and writes it to a pipe; the constructor blocks until
 * that line arrives. The destructor stops the server and waits for it, so no zombie process
 * remains. A null display unsets the variable, and leaving the scope restores the earlier state,
 * set or unset.
 */
#include "engine/xvfb_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tirven::test {

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        // Reached when exec failed. The child's end of the pipe closes with it, so the parent
        // reads no number and throws.
        _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid_ < 0 || number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

DisplayScope::DisplayScope(const char* display) {
    if (const char* old = std::getenv("DISPLAY")) {
        had_ = true;
        old_ = old;
    }
    if (display)
        setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
}

DisplayScope::~DisplayScope() {
    if (had_)
        setenv("DISPLAY", old_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace tirven::test
