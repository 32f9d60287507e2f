#pragma once
// The files the program reads reports from and writes them to, and the operating system's words
// for what went wrong. Only regular files are reports: a named pipe, a device, a socket or a
// folder is refused before anything reads from it, so that a path which would block or never end
// cannot hold the program.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace zt {

// The operating system's text for an errno value ("No such file or directory").
std::string system_error_text(int error);

// The same followed by " (os error {error})", as write failures word it.
std::string os_error_text(int error);

// The reason given for such a path, after the command's own failure wording.
inline constexpr std::string_view kNotRegularFile = "it is not a regular file";

// The reason given for a path with a NUL byte, which the system would cut short and so open
// another file than the one named.
inline constexpr std::string_view kPathHoldsNul = "the path holds a NUL character";

// A descriptor open for reading (close-on-exec), or the reason it is not: the operating
// system's text, kNotRegularFile or kPathHoldsNul. Never blocks, not even on a FIFO. The caller
// closes it.
Result<int> open_report_file(const std::string& path);

// The same as an unbuffered stdio stream, for readers that keep a buffer of their own.
Result<std::FILE*> open_report_stream(const std::string& path);

// Closes a stream of open_report_stream, for std::unique_ptr.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A whole file in memory, in storage that was never cleared (the read filled it), so that a
// reader may rewrite it in place.
class FileBytes {
public:
    FileBytes(std::unique_ptr<char[]> data, std::size_t size)
        : data_(std::move(data)), size_(size) {}
    std::string_view view() const { return {data_.get(), size_}; }
    char* data() { return data_.get(); }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// The whole file. Open failures are open_report_file's text after `open_prefix`, read failures
// the system's text after `read_prefix`; a file larger than the memory the process may have is
// a read failure with the text for ENOMEM, rather than an exception.
Result<FileBytes> load_report_bytes(const std::string& path, std::string_view open_prefix = {},
                                    std::string_view read_prefix = {});

// The same as a string.
Result<std::string> read_report_bytes(const std::string& path, std::string_view open_prefix = {},
                                      std::string_view read_prefix = {});

// Replaces `path` (its folder is not created) with a file holding `bytes`: written beside it
// under a passing name, flushed to disk and renamed over it, so that a failed write (disk full,
// file size limit, I/O error) leaves what stood there exactly as it was and removes the passing
// file. The new file keeps the old one's permission bits; a link at `path` has the file it leads
// to replaced. A device or a named pipe is written in place, and one that nobody reads fails at
// once instead of holding the program. Fails with the reason alone: os_error_text's, "file name
// contained an unexpected NUL byte" or "failed to write whole buffer".
Result<void> replace_whole_file(const std::string& path, std::string_view bytes);

// Creates or truncates `name` inside the folder open as `folder_fd` (or, with AT_FDCWD, the
// path `name`), not following a link that stands at its last part, writes `bytes` whole and
// closes it; the close's own failure (a delayed write error) counts. Fails as
// replace_whole_file does; a failed write leaves the file as far as it got.
Result<void> write_whole_file_in(int folder_fd, const std::string& name, std::string_view bytes);

}  // namespace zt
