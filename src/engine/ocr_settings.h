#pragma once
// The parameter map of the OCR pipeline: dotted keys ("Det.limit_side_len") to typed values.
#include <map>
#include <string>
#include <variant>

namespace tirven::engine {

using OcrParam = std::variant<bool, int, double, std::string>;
using OcrParams = std::map<std::string, OcrParam>;

// The pipeline's settings; unset keys keep these defaults.
struct OcrSettings {
    bool use_cls = false;            // Global.use_cls: only false is supported (no angle classifier)
    double text_score = 0.5;         // Global.text_score: lines scoring below are dropped
    std::string limit_type = "max";  // Det.limit_type: "max" (never enlarges) or "min"
    int limit_side_len = 960;        // Det.limit_side_len; with "max" raised by the image's size
    double det_thresh = 0.3;         // Det.thresh: probability threshold of the text map
    double box_thresh = 0.5;         // Det.box_thresh: minimum mean probability of a box
    double unclip_ratio = 2.4;       // Det.unclip_ratio; below 2.4 boxes often end before a line's last full stop
    bool use_dilation = true;        // Det.use_dilation
    bool whole_lines = true;         // Det.whole_lines: a line's box levelled, its parts joined, its ends widened for reading
    int max_candidates = 1000;       // Det.max_candidates
    int rec_batch_num = 6;           // Rec.rec_batch_num
    double gap_space_min = 0.05;     // Rec.gap_space_min: a space scored below the blank kept from here
    std::string det_model_path;      // Det.model_path; empty: the default file in ocr_model_dir()
    std::string rec_model_path;      // Rec.model_path
    std::string rec_keys_path;       // Rec.rec_keys_path; empty: the dictionary in the model
    int intra_op_num_threads = 0;    // EngineConfig.onnxruntime.intra_op_num_threads; 0: ONNX Runtime's
    bool use_dml = false;            // EngineConfig.onnxruntime.use_dml

    // Throws std::invalid_argument for an unknown key, a value of the wrong type or out of range.
    static OcrSettings from(const OcrParams& params);
};

}  // namespace tirven::engine
