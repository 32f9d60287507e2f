#pragma once
// Opening a file the seller chose as a report. Only regular files are reports: a named pipe, a
// device, a socket or a folder is refused before anything reads from it, so that a path which
// would block or never end cannot hold the program.

#include <cstdio>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

// The reason given for such a path, after the command's own failure wording.
inline constexpr std::string_view kNotRegularFile = "it is not a regular file";

// A descriptor open for reading (close-on-exec), or the reason it is not: the operating
// system's text, or kNotRegularFile. Never blocks, not even on a FIFO. The caller closes it.
Result<int> open_report_file(const std::string& path);

// The same as an unbuffered stdio stream, for readers that keep a buffer of their own.
Result<std::FILE*> open_report_stream(const std::string& path);

// The whole file. A file larger than the memory the process may have is a failure with the
// system's text for ENOMEM, rather than an exception.
Result<std::string> read_report_bytes(const std::string& path);

}  // namespace zt
