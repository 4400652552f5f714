// A parent for the parent-death test: starts the program of its further arguments as a child from
// a thread that ends at once, writes the child's id to the file of its first argument, then waits
// to be killed.
#include "platform/processes.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::unique_ptr<tirven::platform::ChildProcess> child;
    std::thread([&] { child = tirven::platform::processes().spawn({{argv + 2, argv + argc}, {}, {}}); }).join();
    const std::string done = argv[1], part = done + ".part";
    std::ofstream(part) << child->pid();
    std::rename(part.c_str(), done.c_str());
    for (;;) ::pause();
}
