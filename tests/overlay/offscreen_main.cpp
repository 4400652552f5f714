// The overlay tests that need no X server run on Qt's offscreen platform.
#include "overlay/app_main.h"

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return tirven::testing::run_gui_tests(argc, argv);
}
