#pragma once
// What /proc tells a test about a process: its state, its threads' nice values, its command line
// and its environment.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tirven::testing {

// The fields of /proc/<pid>[/task/<tid>]/stat after the command name, from the state on.
inline std::vector<std::string> stat_fields(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

// Ended: no longer in /proc, or a zombie that nobody has reaped yet.
inline bool ended(int pid) {
    const auto f = stat_fields("/proc/" + std::to_string(pid) + "/stat");
    return f.empty() || f[0] == "Z";
}

inline std::vector<int> thread_nices(int pid) {
    std::vector<int> nices;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        nices.push_back(std::stoi(stat_fields(task.path() / "stat").at(16)));
    return nices;
}

// The NUL-separated entries of /proc/<pid>/<file>: "cmdline" gives the arguments, "environ" the
// environment's "NAME=value" entries.
inline std::vector<std::string> proc_entries(int pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> out;
    for (std::size_t at = 0; at < all.size();) {
        const auto end = all.find('\0', at);
        out.push_back(all.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

}  // namespace tirven::testing
