/*
 * Backs the opener plugin. "open_url" opens a URL only when it parses as a URI, holds no blank or
 * control byte, and starts with one of the call's scope "urlPrefixes", with the scheme compared
 * without regard to case. "reveal_item_in_dir" accepts only an absolute path that exists. Both
 * then pass the request to one shared Launcher. recording_launcher is a Launcher that appends each
 * request to a log as a JSON line, and new_window_link_script builds page script that sends
 * new-window clicks on allowed links to "open_url".
 */
#include "platform/plugins/opener/opener.hpp"

#include <glib.h>

#include <fstream>
#include <mutex>

namespace zt::platform::opener {
namespace {

namespace fs = std::filesystem;

// ASCII only, so the locale cannot change the result.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Quotes and escapes text so that it can be placed in the generated script as a string literal.
std::string js_string(std::string_view text) {
    return json_text(Json(std::string(text)));
}

}  // namespace

Launcher recording_launcher(fs::path log) {
    // One mutex is shared by both callbacks, so concurrent requests append whole lines. With an
    // empty log path, nothing is recorded and both succeed.
    auto mutex = std::make_shared<std::mutex>();
    auto record = [mutex, log](const Json& line) -> Result<void> {
        if (log.empty()) return {};
        std::lock_guard lock(*mutex);
        std::ofstream out(log, std::ios::app);
        out << json_text(line) << '\n';
        // Failing to open or to write the log is reported as the launcher's error.
        if (!out) return fail("could not write " + log.string());
        return {};
    };
    return Launcher{[record](const std::string& url) {
                        return record({{"command", "open_url"}, {"url", url}});
                    },
                    [record](const fs::path& path) {
                        return record({{"command", "reveal_item_in_dir"}, {"path", path.string()}});
                    }};
}

// Non-string entries are skipped; a missing or malformed scope gives an empty list, which allows
// no URL at all.
std::vector<std::string> url_prefixes(const Json& scope) {
    std::vector<std::string> prefixes;
    if (!scope.is_object()) return prefixes;
    auto found = scope.find("urlPrefixes");
    if (found == scope.end() || !found->is_array()) return prefixes;
    for (const Json& prefix : *found) {
        if (prefix.is_string()) prefixes.push_back(prefix.get<std::string>());
    }
    return prefixes;
}

bool url_allowed(std::string_view url, const std::vector<std::string>& prefixes) {
    // No address holds blanks or control characters; GLib's parser lets some of them through.
    for (char c : url) {
        // Covers space, every byte below it and DEL; bytes from 0x80 up pass this test.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    // The parse only validates; the parsed URI is released unused.
    GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (parsed == nullptr) return false;
    g_uri_unref(parsed);
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string normalized(url);
    for (std::size_t i = 0; i < colon; ++i) normalized[i] = ascii_lower(normalized[i]);
    for (const std::string& prefix : prefixes) {
        std::string lower = prefix;
        for (char& c : lower) c = ascii_lower(c);
        // An empty prefix never matches, so an empty entry does not allow every URL.
        if (!lower.empty() && normalized.starts_with(lower)) return true;
    }
    return false;
}

std::string not_allowed_url_text(std::string_view url) {
    return "Not allowed to open url " + std::string(url);
}

// The script lowercases the whole href before matching, so its test can differ from url_allowed;
// the native open_url still decides.
std::string new_window_link_script(const std::vector<std::string>& prefixes) {
    std::string list = "[";
    for (const std::string& prefix : prefixes) {
        if (list.size() > 1) list += ",";
        std::string lower = prefix;
        for (char& c : lower) c = ascii_lower(c);
        list += js_string(lower);
    }
    list += "]";
    return "(function () {\n"
           "  const prefixes = " +
           list +
           ";\n"
           "  window.addEventListener('click', function (event) {\n"
           "    if (event.defaultPrevented || event.button !== 0) return;\n"
           "    const target = event.target;\n"
           "    const link = target && target.closest ? target.closest('a[href]') : null;\n"
           "    if (!link) return;\n"
           "    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;\n"
           "    const url = link.href;\n"
           "    if (!newWindow || !prefixes.some((p) => url.toLowerCase().startsWith(p))) "
           "return;\n"
           "    event.preventDefault();\n"
           "    window.__ZENTALLY__.invoke('plugin:opener|open_url', { url: url });\n"
           "  });\n"
           "})();\n";
}

Plugin make_opener_plugin(Launcher launcher) {
    auto shared = std::make_shared<Launcher>(std::move(launcher));

    auto open_url = [shared](const Call& call) {
        const Request& r = call.request;
        const std::string url = r.args["url"].get<std::string>();
        // The prefixes come from the call's scope, not from the plugin.
        if (!url_allowed(url, url_prefixes(call.scope))) {
            return answer_error(not_allowed_url_text(url));
        }
        // Only the desktop's default handler is used; naming a program is not offered.
        auto with = r.args.find("with");
        if (with != r.args.end() && !with->is_null()) {
            return answer_error("Not allowed to open url " + url + " with " +
                                with->get<std::string>());
        }
        // A launcher failure is answered with its reason; success answers null.
        if (Result<void> opened = shared->open_url(url); !opened) {
            return answer_error("Could not open " + url + ": " + opened.error());
        }
        return answer_json(nullptr);
    };
    auto reveal_item_in_dir = [shared](const Call& call) {
        const fs::path path = call.request.args["path"].get<std::string>();
        std::error_code ec;
        // A relative path is refused before any lookup, so it is never resolved against the
        // working directory; an error from exists counts as missing.
        if (!path.is_absolute() || !fs::exists(path, ec)) {
            return answer_error("Could not reveal " + path.string() + ": no such file or folder");
        }
        if (Result<void> revealed = shared->reveal(path); !revealed) {
            return answer_error("Could not reveal " + path.string() + ": " + revealed.error());
        }
        return answer_json(nullptr);
    };

    Plugin plugin{"opener", {}, {}};
    // These arg specs name url as text and with as optional text, which open_url's direct
    // get<std::string> calls depend on.
    plugin.commands.push_back({.name = "open_url",
                               .fn = open_url,
                               .args = {{"url", ArgKind::text}, {"with", ArgKind::optional_text}}});
    plugin.commands.push_back({.name = "reveal_item_in_dir",
                               .fn = reveal_item_in_dir,
                               .args = {{"path", ArgKind::text}}});
    return plugin;
}

}  // namespace zt::platform::opener
