#pragma once
// Writes a UTF-8 text file with a byte-order mark, replacing what the file held.

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

// Creates or truncates `path` (used as given; its folder is not created) and writes EF BB BF
// followed by `contents` unchanged. Fails with "Could not write {path}: {system text} (os error
// {n})". A failed write leaves the file as far as it got.
Result<void> write_text_file(const std::string& path, std::string_view contents);

}  // namespace zt
