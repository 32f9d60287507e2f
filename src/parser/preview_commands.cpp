/*
 * Previews the orders or transaction file named by the JSON argument path and answers with the
 * serialized preview, or with the preview's failure unchanged.
 */
#include "parser/preview_commands.hpp"

#include "common/report.hpp"
#include "parser/preview.hpp"

namespace zt {

namespace {

Result<std::string> answer(Result<ReportPreview> preview) {
    if (!preview.ok()) return std::move(preview).take_error();
    return serialize_report_preview(std::move(preview).value());
}

std::string path_argument(const nlohmann::json& args) {
    // nlohmann's at throws if path is absent, and get throws if it is not a string; nothing here
    // catches either.
    return args.at("path").get<std::string>();
}

}  // namespace

Result<std::string> preview_orders_file_command(const nlohmann::json& args) {
    return answer(preview_orders_file(path_argument(args)));
}

Result<std::string> preview_transactions_file_command(const nlohmann::json& args) {
    return answer(preview_transactions_file(path_argument(args)));
}

}  // namespace zt
