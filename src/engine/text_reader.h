#pragma once
// What a run needs of text recognition: the port through which the worker and the screen watcher
// read frames, so that a run can be scripted in tests.
#include "engine/frame.h"
#include "text/ocr_types.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tirven::engine {

class TextReader {
public:
    virtual ~TextReader() = default;
    // Text regions of the frame, in its pixels (detection only).
    virtual std::vector<text::TextBox> detect(const BgrFrame& frame) = 0;
    // Text lines of the frame, in its pixels.
    virtual std::vector<text::OcrItem> read(const BgrFrame& frame) = 0;
    // "Ekran kartı (DirectML)" or "CPU".
    virtual QString device() const = 0;
};

// Makes a reader with `threads` (none: the reader's own choice), on the graphics card when
// `use_gpu` and it can.
using TextReaderFactory = std::function<std::shared_ptr<TextReader>(std::optional<int> threads, bool use_gpu)>;

}  // namespace tirven::engine
