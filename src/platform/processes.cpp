#include "platform/processes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {  // glibc 2.36 declares these without C linkage
#include <sys/pidfd.h>
}

extern char** environ;

namespace tirven::platform {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr int BACKGROUND_NICE = 10;

[[noreturn]] void fail(const std::string& what, int err = errno) {
    throw std::system_error(err, std::generic_category(), what);
}

// What the child writes to the report pipe before exec: the step that failed and its errno.
enum Step : int { Bind = 1, Chdir = 2, Exec = 3 };
struct Report {
    int step;
    int err;
};

void report(int fd, int step, int err) {
    const Report r{step, err};
    [[maybe_unused]] const auto n = ::write(fd, &r, sizeof r);
}

std::vector<std::string> environment_with(const Env& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct Started {
    pid_t pid;
    int bind_error;
};

// fork and exec; the child makes only async-signal-safe calls. out_fd < 0: standard output on /dev/null.
Started fork_exec(std::vector<std::string> argv, const std::string& cwd, const Env& extra, int out_fd, bool search_path) {
    if (argv.empty()) throw std::invalid_argument("boş argüman listesi");
    auto argv_p = pointers(argv);
    auto env = environment_with(extra);
    auto envp = pointers(env);

    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) fail("pipe2");
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) {
        const int err = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        fail("/dev/null", err);
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        ::close(devnull);
        fail("fork", err);
    }
    if (pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report(pipefd[1], Bind, errno);
        if (::getppid() != parent) ::_exit(127);  // the parent ended before the binding
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
        ::dup2(out_fd >= 0 ? out_fd : devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            report(pipefd[1], Chdir, errno);
            ::_exit(127);
        }
        if (search_path) ::execvpe(argv_p[0], argv_p.data(), envp.data());
        else
            ::execve(argv_p[0], argv_p.data(), envp.data());
        report(pipefd[1], Exec, errno);
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ::close(devnull);
    int bind_error = 0, failed_step = 0, failed_err = 0;
    for (;;) {
        Report r{};
        const auto n = ::read(pipefd[0], &r, sizeof r);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof r)) break;
        if (r.step == Bind) {
            bind_error = r.err;
        } else {
            failed_step = r.step;
            failed_err = r.err;
        }
    }
    ::close(pipefd[0]);
    if (failed_step) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        fail(failed_step == Chdir ? "chdir " + cwd : "exec " + argv[0], failed_err);
    }
    return {pid, bind_error};
}

// The thread that starts children: the parent-death signal fires when the thread that forked
// ends, so it must live as long as the program.
class Spawner {
public:
    Spawner() : thread_([this] { loop(); }) {}
    ~Spawner() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    Started run(std::function<Started()> job) {
        std::packaged_task<Started()> task(std::move(job));
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(task));
        }
        wake_.notify_all();
        return result.get();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Started()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

Spawner& spawner() {
    static Spawner s;
    return s;
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

fs::path executable_of(int pid) {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    constexpr std::string_view deleted = " (deleted)";
    if (exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
    return ec ? fs::path() : fs::path(exe);
}

bool inside(const fs::path& file, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return f == folder.end() && p != file.end();
}

}  // namespace

ChildProcess::~ChildProcess() {
    std::lock_guard lock(mutex_);
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool ChildProcess::running() {
    std::lock_guard lock(mutex_);
    if (reaped_) return false;
    const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
    return !reaped_;
}

void ChildProcess::kill() {
    std::lock_guard lock(mutex_);
    if (!reaped_) ::kill(pid_, SIGKILL);
}

std::unique_ptr<ChildProcess> Processes::spawn(const SpawnRequest& request) {
    const auto started = spawner().run([&] { return fork_exec(request.argv, request.cwd.string(), request.env, -1, false); });
    return std::make_unique<ChildProcess>(started.pid, started.bind_error);
}

void Processes::lower_cpu_priority(int pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    fs::directory_iterator it(tasks, ec);
    if (ec) throw std::system_error(ec, tasks.string());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) throw std::system_error(ec, tasks.string());
        const auto tid = number(it->path().filename().string());
        if (!tid) continue;
        const auto who = static_cast<id_t>(*tid);
        errno = 0;
        const int current = ::getpriority(PRIO_PROCESS, who);
        if (current == -1 && errno != 0) {
            if (errno == ESRCH) continue;
            fail("getpriority");
        }
        if (current >= BACKGROUND_NICE) continue;
        if (::setpriority(PRIO_PROCESS, who, BACKGROUND_NICE) != 0 && errno != ESRCH) fail("setpriority");
    }
}

std::int32_t Processes::lower_gpu_priority(int) {
    return STATUS_NOT_SUPPORTED;
}

std::vector<int> Processes::kill_processes_in(const fs::path& folder) {
    fs::path base = fs::weakly_canonical(folder);
    if (base.filename().empty()) base = base.parent_path();
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    std::vector<int> killed;
    std::error_code ec;
    fs::directory_iterator it("/proc", ec);
    if (ec) throw std::system_error(ec, "/proc");
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) throw std::system_error(ec, "/proc");
        const auto pid = number(it->path().filename().string());
        if (!pid || *pid == self) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || st.st_uid != me) continue;
        const auto exe = executable_of(*pid);
        if (exe.empty() || !inside(exe, base)) continue;
        const int fd = ::pidfd_open(*pid, 0);
        if (fd < 0) continue;
        // The id may have passed to another process before the open: test again behind the handle.
        if (executable_of(*pid) == exe && ::pidfd_send_signal(fd, SIGKILL, nullptr, 0) == 0) killed.push_back(*pid);
        ::close(fd);
    }
    std::sort(killed.begin(), killed.end());
    return killed;
}

Processes& processes() {
    static Processes p;
    return p;
}

std::string run_captured(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) fail("pipe2");
    Started started{};
    try {
        started = fork_exec(argv, {}, {}, out[1], true);
    } catch (...) {
        ::close(out[0]);
        ::close(out[1]);
        throw;
    }
    ::close(out[1]);
    ChildProcess child(started.pid, started.bind_error);
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    std::string text;
    bool open = true;
    while (open && left() > 0) {
        pollfd p{out[0], POLLIN, 0};
        const int r = ::poll(&p, 1, left());
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        char buf[4096];
        const auto n = ::read(out[0], buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    ::close(out[0]);
    while (child.running()) {
        if (left() == 0) throw std::runtime_error("zaman aşımı: " + argv[0]);  // the destructor kills it
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return text;
}

}  // namespace tirven::platform
