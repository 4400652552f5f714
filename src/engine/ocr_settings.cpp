/*
 * Converts a map of dotted keys into a typed settings struct by looking up each entry in a table
 * of setters, which write straight into the struct being built. Type checks go through one strict
 * helper, and any rejected entry ends in a single function that throws with the key in its
 * message. Keys missing from the map leave the struct's defaults in place. The first bad entry
 * stops the conversion, so the caller never gets half-applied settings.
 */
#include "engine/ocr_settings.h"

#include <functional>
#include <stdexcept>

namespace tirven::engine {
namespace {

[[noreturn]] void bad(const std::string& key, const char* what) {
    throw std::invalid_argument("OCR parametresi " + key + ": " + what);
}

template <class T>
T as(const std::string& key, const OcrParam& v) {
    // The one conversion allowed is int to double, so 960 and 960.0 both work for
    // Det.limit_side_len; a double given for an int field is refused.
    if constexpr (std::is_same_v<T, double>) {
        if (const int* i = std::get_if<int>(&v)) return *i;
    }
    const T* p = std::get_if<T>(&v);
    if (!p) bad(key, "türü yanlış");
    return *p;
}

}  // namespace

OcrSettings OcrSettings::from(const OcrParams& params) {
    OcrSettings s;
    using Setter = std::function<void(const std::string&, const OcrParam&)>;
    // The returned setter keeps a reference to the field inside s, so the table may only be used
    // while s is alive, as it is in the loop below.
    auto positive = [](int& field) {
        return [&field](const std::string& k, const OcrParam& v) {
            field = as<int>(k, v);
            if (field <= 0) bad(k, "pozitif olmalı");
        };
    };
    auto number = [](double& field) { return [&field](const std::string& k, const OcrParam& v) { field = as<double>(k, v); }; };
    auto flag = [](bool& field) { return [&field](const std::string& k, const OcrParam& v) { field = as<bool>(k, v); }; };
    auto text = [](std::string& field) {
        return [&field](const std::string& k, const OcrParam& v) { field = as<std::string>(k, v); };
    };
    const std::map<std::string, Setter> setters = {
        {"Global.use_cls",
         [&s](const std::string& k, const OcrParam& v) {
             s.use_cls = as<bool>(k, v);
             if (s.use_cls) bad(k, "bu hatta açı sınıflandırıcısı yok");
         }},
        {"Global.text_score", number(s.text_score)},
        {"Det.limit_type",
         [&s](const std::string& k, const OcrParam& v) {
             s.limit_type = as<std::string>(k, v);
             if (s.limit_type != "max" && s.limit_type != "min") bad(k, "\"max\" ya da \"min\" olmalı");
         }},
        {"Det.limit_side_len",
         [&s](const std::string& k, const OcrParam& v) {
             // The check comes before the truncation: 0.5 is refused instead of becoming 0, and
             // 736.9 is stored as 736.
             const double side = as<double>(k, v);
             if (side < 1) bad(k, "pozitif olmalı");
             s.limit_side_len = static_cast<int>(side);
         }},
        {"Det.thresh", number(s.det_thresh)},
        {"Det.box_thresh", number(s.box_thresh)},
        {"Det.unclip_ratio", number(s.unclip_ratio)},
        {"Det.use_dilation", flag(s.use_dilation)},
        {"Det.whole_lines", flag(s.whole_lines)},
        {"Det.max_candidates", positive(s.max_candidates)},
        {"Rec.rec_batch_num", positive(s.rec_batch_num)},
        {"Rec.gap_space_min", number(s.gap_space_min)},
        {"Det.model_path", text(s.det_model_path)},
        {"Rec.model_path", text(s.rec_model_path)},
        {"Rec.rec_keys_path", text(s.rec_keys_path)},
        {"EngineConfig.onnxruntime.intra_op_num_threads",
         [&s](const std::string& k, const OcrParam& v) {
             s.intra_op_num_threads = as<int>(k, v);
             if (s.intra_op_num_threads < 0) bad(k, "negatif olamaz");
         }},
        {"EngineConfig.onnxruntime.use_dml", flag(s.use_dml)},
    };
    // The map iterates in key order, so of several bad entries the one with the smallest key is
    // reported.
    for (const auto& [key, value] : params) {
        auto it = setters.find(key);
        if (it == setters.end()) bad(key, "bilinmeyen anahtar");
        it->second(key, value);
    }
    return s;
}

}  // namespace tirven::engine
