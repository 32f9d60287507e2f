#pragma once
// The two sample Amazon reports of an invented seller's August 2026, carried inside the program,
// and the two commands that write them out: the demo report, and saving the files so that the
// seller can try the upload with them.

#include <string>
#include <string_view>
#include <vector>

#include "common/report.hpp"
#include "common/result.hpp"

namespace zt {

inline constexpr std::string_view sample_orders_name = "sample-orders.txt";
inline constexpr std::string_view sample_payments_name = "sample-payments.csv";

// The carried bytes, exactly those of src/samples/data/ (CR LF line ends, no byte-order mark).
std::string_view sample_orders_bytes();
std::string_view sample_payments_bytes();

// The demo's folder: "zentally-sample-{uid}" inside the system's temporary folder ($TMPDIR,
// $TMP, $TEMP or $TEMPDIR, else /tmp), so that users of one machine never share it. Missing
// parents are created; the folder itself is created with mode 0700, an existing one must be a
// real folder (not a link) of the current user and is made private again. Fails with "Could not
// prepare the demo report: {reason}".
Result<std::string> prepare_demo_folder();

// Writes both sample files into the demo folder (replacing what it held) and answers the Amazon
// analysis of them, report or message, unchanged. Fails with "Could not prepare the demo report:
// {reason}", "Could not write the sample orders file: {reason}" or "Could not write the sample
// payments file: {reason}".
Result<MarketplaceReport> parse_sample_reports();

// Writes the orders file, then the payments file, into `dir` (not created) and answers their
// paths in that order; a link standing at either name is not followed. An empty `dir` fails
// with "Could not write the sample files: no folder was given". The first failure stops: "Could
// not write {that file's path}: {reason}"; an orders file already written stays.
Result<std::vector<std::string>> write_sample_files_to(const std::string& dir);

}  // namespace zt
