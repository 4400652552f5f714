#pragma once

namespace tirven::app {

// The program's start: folders, logging, crash reports, then the application; the exit code.
int run(int argc, char** argv);

}  // namespace tirven::app
