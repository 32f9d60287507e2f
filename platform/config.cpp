/*
 * Turns the embedded configuration JSON into an AppConfig, reporting any exception from the JSON
 * library as a failed result, and offers the same parse on a dedicated thread with a fixed stack
 * size. It also builds the "app" plugin, whose commands answer the product's name, identifier and
 * version, and finds the data folder from the environment.
 */
#include "platform/config.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace zt::platform {
namespace {

constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;

// Only "label" is required; each other field falls back to the same default as WindowConfig, and a
// present field of the wrong type throws, which parse_config turns into a failure.
WindowConfig read_window(const Json& w) {
    WindowConfig window;
    window.label = w.at("label").get<std::string>();
    window.url = w.value("url", std::string("index.html"));
    window.title = w.value("title", std::string());
    window.width = w.value("width", 800);
    window.height = w.value("height", 600);
    window.min_width = w.value("minWidth", 0);
    window.min_height = w.value("minHeight", 0);
    window.center = w.value("center", false);
    return window;
}

struct ThreadJob {
    std::string_view text;
    // Stays this failure text if the thread never writes its result.
    Result<AppConfig> outcome = fail("configuration thread: it did not run");
};

void* config_thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    job->outcome = parse_config(job->text);
    return nullptr;
}

}  // namespace

Result<AppConfig> parse_config(std::string_view json_text) {
    try {
        // Throws on text that is not JSON; at() throws for a missing field and get() for a
        // mistyped one, and each is caught below.
        Json root = Json::parse(json_text);
        AppConfig config;
        config.product_name = root.at("productName").get<std::string>();
        config.identifier = root.at("identifier").get<std::string>();
        config.version = root.at("version").get<std::string>();
        config.description = root.value("description", std::string());
        const Json& app = root.at("app");
        for (const Json& w : app.at("windows")) config.windows.push_back(read_window(w));
        if (app.contains("security")) {
            // A csp that is absent or not a string leaves config.csp empty.
            const Json& csp = app["security"].value("csp", Json(nullptr));
            if (csp.is_string()) config.csp = csp.get<std::string>();
        }
        config.plugins = root.value("plugins", Json::object());
        // Once an updater entry is present, its endpoints and pubkey are required and their
        // absence fails the whole configuration.
        if (config.plugins.contains("updater")) {
            const Json& u = config.plugins["updater"];
            config.updater.endpoints = u.at("endpoints").get<std::vector<std::string>>();
            config.updater.pubkey = u.at("pubkey").get<std::string>();
            if (u.contains("windows")) {
                config.updater.install_mode = u["windows"].value("installMode", std::string());
            }
        }
        // A missing permission list reads as an empty array, so the page may then call no command.
        auto acl = acl_from_json(root.value("permissions", Json::array()));
        if (!acl) return fail("configuration: the permission list is malformed");
        config.acl = std::move(*acl);
        return config;
    } catch (const std::exception& error) {
        return fail(std::string("configuration: ") + error.what());
    }
}

Result<AppConfig> build_config(std::string_view json_text) {
    // The job lives on this stack, and the view into json_text stays valid because the thread is
    // joined before either goes away.
    ThreadJob job{json_text};
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0) {
        return fail(std::string("configuration thread: ") + std::strerror(e));
    }
    pthread_attr_setstacksize(&attr, config_thread_stack);
    pthread_t thread;
    int started = pthread_create(&thread, &attr, config_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (started != 0) {
        return fail(std::string("configuration thread: ") + std::strerror(started));
    }
    pthread_join(thread, nullptr);
    return std::move(job.outcome);
}

Plugin make_app_plugin(const AppConfig& config) {
    auto text_command = [](std::string name, std::string value) {
        return PluginCommand{
            std::move(name),
            [answer = Json(std::move(value)).dump()](const Call&) { return answer_value(answer); },
            Runs::main_thread};
    };
    Plugin plugin{"app", {}, {}};
    plugin.commands.push_back(text_command("version", config.version));
    plugin.commands.push_back(text_command("name", config.product_name));
    plugin.commands.push_back(text_command("identifier", config.identifier));
    return plugin;
}

std::optional<std::filesystem::path> app_data_dir(std::string_view identifier) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // XDG says a relative value is to be ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // With no absolute XDG_DATA_HOME, an unset or empty HOME leaves no folder to answer.
        if (home == nullptr || home[0] == '\0') return std::nullopt;
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / std::string(identifier);
}

}  // namespace zt::platform
