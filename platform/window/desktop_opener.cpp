/*
 * Opens addresses and reveals files through GIO for the window's opener backend. Both actions
 * return Result<void>, and take_error turns any GError into a failure that carries its message.
 * Reveal first asks the session bus's file-manager interface to show the item. Only when that
 * fails does it open the item's parent folder with that folder's default handler.
 */
#include "platform/window/desktop_opener.hpp"

#include <gio/gio.h>

#include <string>

namespace zt::platform::opener {
namespace {

namespace fs = std::filesystem;

// Takes ownership of the GError: the message is copied before the error is freed, and a null error
// yields "unknown error".
Error take_error(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(std::move(text));
}

Result<void> launch_default(const std::string& uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
    return take_error(error);
}

Result<void> show_in_file_manager(const fs::path& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) return take_error(error);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_free(uri);
        return take_error(error);
    }
    // The "(^ass)" format reads this array up to its terminating nullptr as the list of URIs, then
    // takes an empty startup id; the call waits at most 5000 ms.
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_free(uri);
    g_object_unref(bus);
    if (reply == nullptr) return take_error(error);
    g_variant_unref(reply);
    return {};
}

Result<void> reveal_in_folder(const fs::path& path) {
    // Any failure of the D-Bus path, such as a missing bus or file manager, is dropped here; only
    // the fallback's error reaches the caller.
    if (show_in_file_manager(path)) return {};
    GError* error = nullptr;
    gchar* folder = g_filename_to_uri(path.parent_path().c_str(), nullptr, &error);
    if (folder == nullptr) return take_error(error);
    Result<void> failed = launch_default(folder);
    g_free(folder);
    return failed;
}

}  // namespace

Launcher desktop_launcher() {
    return Launcher{launch_default, reveal_in_folder};
}

}  // namespace zt::platform::opener
