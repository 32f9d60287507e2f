#pragma once
// The dispatcher's bodies of the two Amazon preview commands.

#include <nlohmann/json.hpp>
#include <string>

#include "common/result.hpp"

namespace zt {

// `path` (a text, checked by the dispatcher) in; the `ReportPreview` JSON text or the preview's
// failure text out.
Result<std::string> preview_orders_file_command(const nlohmann::json& args);
Result<std::string> preview_transactions_file_command(const nlohmann::json& args);

}  // namespace zt
