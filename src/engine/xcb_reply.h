#pragma once
// Replies and errors of xcb requests, freed with free() as xcb asks.
#include <cstdlib>
#include <memory>

namespace tirven::engine {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace tirven::engine
