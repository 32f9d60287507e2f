#pragma once
// Shared by the harnesses that go as far as the report: its answer is built as the command
// builds it, within the program's own text budget. A report refused for its size is an answer
// like any other; an answer past the budget is a finding, and so is one whose building takes
// more memory than the run's resident-memory limit.

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/report.hpp"

namespace zt::fuzz {

inline void answer_report(MarketplaceReport report) {
    const std::uint64_t texts = report_text_json_bytes(report);
    auto answer = marketplace_report_json(std::move(report));
    if (!answer.ok()) {
        if (texts <= kReportTextBudget || answer.error() != kReportTooLargeMessage) std::abort();
        return;
    }
    if (texts > kReportTextBudget || answer->size() < texts) std::abort();
    if (!nlohmann::json::accept(*answer)) std::abort();
}

}  // namespace zt::fuzz
