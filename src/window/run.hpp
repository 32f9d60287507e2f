#pragma once
// The program's start-up: builds the application (its plugins, the program's commands, the
// built-in configuration) and runs the window until it closes.

namespace zt {

// Answers the process's exit status: 0 when the window closed, 101 when the application could
// not be set up. The only option is --automation, which lets a WebDriver session drive the
// window (the end-to-end tests).
int run(int argc, char** argv);

}  // namespace zt
