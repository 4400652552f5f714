// tirven-nmt-convert CHECKPOINT_DIR OUT_DIR: a Hugging Face Marian checkpoint to the
// converted 8-bit folder of the translation runner.

#include <exception>
#include <iostream>

#include "nmt/convert.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tirven-nmt-convert CHECKPOINT_DIR OUT_DIR\n";
        return 2;
    }
    try {
        tirven::nmt::convert_marian(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "tirven-nmt-convert: " << e.what() << '\n';
        return 1;
    }
}
