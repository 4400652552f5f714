/*
 * Adapts a Reader to the TextReader interface by owning one and forwarding each call to it, and
 * offers a factory function that returns the adapter as a shared pointer to the interface.
 */
#pragma once
// The program's text reader: the OCR reader behind the reader port.
#include "engine/ocr_reader.h"
#include "engine/text_reader.h"

#include <memory>
#include <optional>

namespace tirven::engine {

class OcrTextReader : public TextReader {
public:
    OcrTextReader(std::optional<int> threads, bool use_gpu) : reader_(threads, use_gpu) {}
    // Leaves out max_side, so detection runs with the reader's default bound of 1280.
    std::vector<text::TextBox> detect(const BgrFrame& frame) override { return reader_.detect(frame); }
    std::vector<text::OcrItem> read(const BgrFrame& frame) override { return reader_.read(frame); }
    QString device() const override { return QString::fromStdString(reader_.device()); }

private:
    Reader reader_;
};

// The program's TextReaderFactory.
inline std::shared_ptr<TextReader> make_ocr_text_reader(std::optional<int> threads, bool use_gpu) {
    return std::make_shared<OcrTextReader>(threads, use_gpu);
}

}  // namespace tirven::engine
