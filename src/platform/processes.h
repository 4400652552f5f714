#pragma once
// Child processes on Linux: a start from an argument list tied to the program's life, priorities,
// the clean-up of left-over processes of a folder, and a command run with its output captured.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tirven::platform {

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0]: the program's path, run as it is
    std::filesystem::path cwd;
    std::vector<std::pair<std::string, std::string>> env;  // set over the program's environment
};

// A started child. Destroying it kills the child when it still runs, and reaps it.
class ChildProcess {
public:
    ChildProcess(int pid, int bind_error) : pid_(pid), bind_error_(bind_error) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    // errno of setting the parent-death signal in the child; 0 when it is set.
    int bind_error() const { return bind_error_; }
    // Whether the child still runs, without waiting.
    bool running();
    // SIGKILL without waiting; no effect once the child has ended.
    void kill();

private:
    std::mutex mutex_;
    int pid_;
    int bind_error_;
    bool reaped_ = false;
};

// The Linux services; virtual so that tests can watch the calls.
class Processes {
public:
    virtual ~Processes() = default;

    // Starts the child from a thread that lives as long as the program, with SIGKILL as its
    // parent-death signal, standard output and error on /dev/null, no other descriptor inherited.
    // Throws std::system_error when the program cannot be started.
    virtual std::unique_ptr<ChildProcess> spawn(const SpawnRequest& request);
    // Nice 10 (unless already lower) for every thread of the process; threads that end meanwhile
    // are skipped. Throws std::system_error.
    virtual void lower_cpu_priority(int pid);
    // Graphics scheduling priority: Linux has none, so the answer is the status "not supported".
    virtual std::int32_t lower_gpu_priority(int pid);
    // Kills, by force, this user's processes whose executable lies inside `folder`; their ids in
    // ascending order. Throws std::system_error when /proc cannot be read.
    virtual std::vector<int> kill_processes_in(const std::filesystem::path& folder);
};

// The program's instance.
Processes& processes();

inline constexpr std::int32_t STATUS_NOT_SUPPORTED = static_cast<std::int32_t>(0xC00000BBu);

// Runs argv (argv[0] looked up on PATH) on the calling thread; returns its standard output.
// Standard error goes to /dev/null. Throws std::system_error when it cannot start and
// std::runtime_error when `timeout` passes (the process is killed first).
std::string run_captured(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

}  // namespace tirven::platform
