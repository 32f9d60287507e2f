#pragma once
// Writes a UTF-8 text file with a byte-order mark, replacing what the file held.

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

// Replaces `path` (used as given; its folder is not created) with EF BB BF followed by
// `contents` unchanged. Fails with "Could not write {path}: {system text} (os error {n})", and
// then leaves the file that stood there as it was.
Result<void> write_text_file(const std::string& path, std::string_view contents);

}  // namespace zt
