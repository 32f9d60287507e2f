#include "common/workbook_reader.hpp"
namespace zt {
Result<std::unique_ptr<WorkbookReader>> open_ods(std::string_view, const ReadLimits&) {
    return fail("Ods error: todo");
}
}  // namespace zt
