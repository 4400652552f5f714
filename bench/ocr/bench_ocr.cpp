// Reads PNG files with the OCR reader and prints JSON lines: one per OcrItem (or TextBox with
// --detect), one per image with its time; with --compare, the reference pipeline's agreement and
// time ratio on the same files, models and thread count. --param KEY=VALUE sets an entry of the
// reader's parameter map (a number, true, false or a text), for trying detector settings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "engine/ocr_reader.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tirven::engine::Reader;

namespace {

struct Options {
    int threads = 1;
    bool detect = false;
    int max_side = 1280;
    bool compare = false;
    fs::path models;
    tirven::engine::OcrParams params;
    std::vector<std::string> files;
};

// Ends the process with status 2, so callers need no path for going on after it.
[[noreturn]] void usage() {
    std::cerr << "usage: bench_ocr [--threads N] [--detect [--max-side N]] [--compare] [--models DIR] [--param KEY=VALUE]... "
                 "FILE.png...\n";
    std::exit(2);
}

// "KEY=VALUE" as a parameter map entry: an integer, a number, true, false, else a text.
void add_param(tirven::engine::OcrParams& params, const std::string& arg) {
    // Splits at the first '=', so the value may hold more of them: "a=b=c" gives the key "a" and
    // the text "b=c".
    const auto eq = arg.find('=');
    if (eq == std::string::npos) usage();
    const std::string key = arg.substr(0, eq);
    // With exceptions off, text that is not JSON gives a discarded value. It fails each type test
    // below and is kept as the raw text.
    const json v = json::parse(arg.substr(eq + 1), nullptr, false);
    // The integer test has to come before the general number test, which is true for integers too:
    // "3" is stored as an int, "0.5" as a double, "true" as a bool and "abc" as text.
    if (v.is_boolean()) params[key] = v.get<bool>();
    else if (v.is_number_integer())
        params[key] = v.get<int>();
    else if (v.is_number())
        params[key] = v.get<double>();
    else
        params[key] = arg.substr(eq + 1);
}

// An option that takes a value and stands last fails its `i + 1 < argc` test, falls through to the
// "--" branch and ends in usage(). Arguments without leading dashes are files, in the order given.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) o.threads = std::stoi(argv[++i]);
        else if (a == "--detect")
            o.detect = true;
        else if (a == "--max-side" && i + 1 < argc)
            o.max_side = std::stoi(argv[++i]);
        else if (a == "--compare")
            o.compare = true;
        else if (a == "--models" && i + 1 < argc)
            o.models = argv[++i];
        else if (a == "--param" && i + 1 < argc)
            add_param(o.params, argv[++i]);
        else if (a.starts_with("--"))
            usage();
        else
            o.files.push_back(a);
    }
    if (o.files.empty() || o.threads < 1) usage();
    // Only without --models is a folder chosen: the test models step in when the usual folder
    // lacks the recognition model. A folder given by the user is taken as it is.
    if (o.models.empty()) {
        o.models = fs::path(TIRVEN_SOURCE_DIR) / "models/ocr";
        if (!fs::exists(o.models / tirven::engine::REC_MODEL_FILE)) o.models = fs::path(TIRVEN_SOURCE_DIR) / "models/ocr-test";
    }
    return o;
}

void print(const json& j) {
    // Bytes that are not valid UTF-8, which a file name may hold, are replaced; by default dump()
    // would throw on them. The indent of -1 keeps each object on one line.
    std::cout << j.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

// The reference's lines for each file, by running reference.py through the project's .venv.
std::map<std::string, json> reference(const Options& o) {
    std::string cmd = std::string(TIRVEN_SOURCE_DIR) + "/.venv/bin/python " + TIRVEN_SOURCE_DIR + "/bench/ocr/reference.py '" +
                      (o.models / tirven::engine::DET_MODEL_FILE).string() + "' '" +
                      (o.models / tirven::engine::REC_MODEL_FILE).string() + "' " + std::to_string(o.threads);
    for (const auto& f : o.files) cmd += " '" + f + "'";
    std::map<std::string, json> out;
    FILE* pipe = popen(cmd.c_str(), "r");
    // An empty map stands for a reference that could not be run; main() reports it and returns 1.
    if (!pipe) return out;
    std::string line;
    // `c` is an int so that EOF stays distinct from the byte 255. Lines may have any length, and
    // one is parsed when its newline arrives.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // Output that is not JSON is skipped. The rest is keyed by its "file" entry, which must
        // equal the path as passed on the command line, since main() looks results up by that
        // path.
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded()) out[j["file"].get<std::string>()] = j;
        line.clear();
    }
    pclose(pipe);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    tirven::engine::set_ocr_model_dir(o.models);
    // The lambda holds `o` by reference, which is sound because `o` is declared before the reader
    // and so outlives it.
    Reader reader(o.threads, false, [&o](const std::optional<tirven::engine::OcrParams>& params) {
        tirven::engine::OcrParams p = params.value_or(tirven::engine::OcrParams{});
        // Applied last, so a --param entry wins over the same key in the parameters that the
        // reader passes.
        for (const auto& [key, value] : o.params) p[key] = value;
        return std::make_unique<tirven::engine::OcrEngine>(p);
    });
    double ours_ms = 0;
    std::map<std::string, std::vector<std::string>> ours;
    for (const auto& file : o.files) {
        const cv::Mat img = cv::imread(file, cv::IMREAD_COLOR);
        // An unreadable image gets an error line and adds no time; the other files are still read.
        if (img.empty()) {
            print({{"file", file}, {"error", "cannot read image"}});
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<tirven::text::OcrItem> items;
        std::vector<tirven::text::TextBox> boxes;
        // Just one of the two lists is filled, so one of the printing loops below has nothing to
        // do.
        if (o.detect) boxes = reader.detect(img, o.max_side);
        else
            items = reader.read(img);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ours_ms += ms;
        for (const auto& it : items) {
            print({{"file", file},
                   {"y_centre", it.y_centre},
                   {"x_left", it.x_left},
                   {"text", it.text.toStdString()},
                   {"confidence", it.confidence},
                   {"height", it.height},
                   {"x_right", it.x_right}});
            // Kept in reading order for the message about differences; the comparison sorts a
            // copy.
            ours[file].push_back(it.text.toStdString());
        }
        for (const auto& b : boxes) print({{"file", file}, {"x0", b.x0}, {"y0", b.y0}, {"x1", b.x1}, {"y1", b.y1}});
        print({{"file", file}, {"ms", ms}});
    }
    if (!o.compare) return 0;
    if (o.detect) {
        std::cerr << "bench_ocr: --compare compares full reads, not --detect\n";
        return 2;
    }
    const auto ref = reference(o);
    double ref_ms = 0, same = 0, lines = 0;
    for (const auto& file : o.files) {
        auto it = ref.find(file);
        // A file without a reference result adds neither reference time nor lines to the totals.
        if (it == ref.end()) continue;
        ref_ms += it->second["ms"].get<double>();
        std::vector<std::string> a = ours[file], b = it->second["texts"].get<std::vector<std::string>>();
        // set_intersection needs sorted input. Sorting also makes the comparison ignore the order
        // of the lines, while repeated texts still count as often as both sides have them.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::vector<std::string> common;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
        same += static_cast<double>(common.size());
        // Dividing by the longer list makes missing and extra lines both lower the share. Ours A,
        // A, B against A, B, C has A and B in common, which adds 2 to `same` and 3 to `lines`.
        lines += static_cast<double>(std::max(a.size(), b.size()));
        // The sizes are equal only when both sides hold the same texts equally often.
        if (common.size() != std::max(a.size(), b.size()))
            std::cerr << "differs " << file << ": ours " << json(ours[file]).dump() << " reference " << it->second["texts"].dump()
                      << '\n';
    }
    if (ref.empty()) {
        std::cerr << "bench_ocr: the reference pipeline gave no result\n";
        return 1;
    }
    // When neither side found a line the share is 1, as nothing differs. A time ratio below 1
    // means that our reader was faster: 50 ms against 100 ms gives 0.5. Without reference time it
    // is 0, which avoids a division by zero.
    print({{"same_text_share", lines ? same / lines : 1.0},
           {"time_ratio", ref_ms > 0 ? ours_ms / ref_ms : 0.0},
           {"ours_ms", ours_ms},
           {"reference_ms", ref_ms},
           {"threads", o.threads}});
    return 0;
}
