#pragma once
// A model file that is there but cannot be read: the user is told which file it is and how to
// fetch it again, in Turkish; the library's own words go to the log.
#include <filesystem>
#include <string>
#include <string_view>

namespace tirven::engine {

// Logs `detail` on "engine" with `file`, and returns the sentence for the user about `file`.
std::string broken_model_message(const std::filesystem::path& file, std::string_view detail);

}  // namespace tirven::engine
