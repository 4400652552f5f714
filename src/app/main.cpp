/*
 * Hands the command line to run and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return tirven::app::run(argc, argv);
}
