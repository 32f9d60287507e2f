#pragma once

#include <iosfwd>

namespace zt {

// zentally-headless: the program's commands and plugins over the line protocol of
// platform/headless, without a window. Answers the process's exit status.
int run_headless(std::istream& in, std::ostream& out);

}  // namespace zt
