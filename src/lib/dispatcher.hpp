#pragma once
// The program's command dispatcher: the nine native commands of the page, each an entry of the
// table in commands.cpp. Arguments are checked against the entry's declarations before its body
// runs; a body answers the JSON text of its value or one message text.

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/router.hpp"

namespace zt {

using ArgKind = platform::ArgKind;
using ArgSpec = platform::ArgSpec;

// `args` has passed the entry's declarations: every declared key holds a value of its kind
// (an optional key may be absent or null).
using CommandBody = Result<std::string> (*)(const nlohmann::json& args);

// What the command answers when memory runs out inside its body, in its own wording.
using OutOfMemoryText = std::string (*)(const nlohmann::json& args);

struct CommandEntry {
    std::string_view name;
    std::vector<ArgSpec> args;  // in reading order
    CommandBody body;
    // Null: "command {name} failed: there is not enough memory to run it."
    OutOfMemoryText out_of_memory = nullptr;
};

// The table of the program's commands (commands.cpp).
std::span<const CommandEntry> command_table();

struct CommandRequest {
    std::string_view name;
    const nlohmann::json& args;
    bool bytes_payload = false;
};

// Nothing when the name is not one of the table's (byte for byte); otherwise the answer: the
// body's value or message, or the refusal of the first argument that failed its check. An
// exception out of the body is answered as a failure: an allocation failure with the entry's
// out-of-memory text, any other as "command {name} failed: {what}".
std::optional<Result<std::string>> dispatch_command(const CommandRequest& request);
std::optional<Result<std::string>> dispatch_command(std::span<const CommandEntry> table,
                                                    const CommandRequest& request);

// The dispatcher as the router's program handler.
platform::ProgramHandler dispatcher_handler();

// Readers for bodies, over arguments that passed their declarations.
std::string arg_text(const nlohmann::json& args, std::string_view key);
std::vector<std::string> arg_text_list(const nlohmann::json& args, std::string_view key);
std::optional<std::string> arg_optional_text(const nlohmann::json& args, std::string_view key);

}  // namespace zt
