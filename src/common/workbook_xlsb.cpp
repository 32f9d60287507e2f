#include "common/workbook_reader.hpp"
namespace zt {
Result<std::unique_ptr<WorkbookReader>> open_xlsb(std::string_view, const ReadLimits&) {
    return fail("Xlsb error: todo");
}
}  // namespace zt
