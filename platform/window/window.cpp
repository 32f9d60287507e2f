/*
 * Runs the program's single GTK window with its WebKit view, and carries work from other threads
 * onto the main loop. run_window builds a web context with per-program data and cache folders, the
 * app scheme and the bridge, and connects the view's signals. It then publishes its WindowState as
 * current_host and runs gtk_main until the window is destroyed. Handlers reach the window through
 * current_host and do nothing once it is null. post_to_main_thread queues closures on the GLib
 * main loop, and the page events and channel messages from other threads go through it.
 */
#include "platform/window/window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/events.hpp"
#include "platform/single_instance.hpp"
#include "platform/window/automation.hpp"
#include "platform/window/bridge_webkit.hpp"
#include "platform/window/drag_drop.hpp"
#include "platform/window/navigation.hpp"
#include "platform/window/page_endings.hpp"
#include "platform/window/scheme.hpp"

namespace zt::platform {
namespace {

// Owns what the window needs between signals. settings is a copy, and window and view are cleared
// when the window is destroyed.
struct WindowState {
    HostSettings settings;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    EventRegistry events;
    FileDrag drag;
    PageEndings endings;
};

// The one running host; touched only on the main thread.
WindowState* current_host = nullptr;

void run_script(std::string_view script) {
    // Neither the script's result nor its errors are awaited: all callbacks are null.
    if (current_host == nullptr || current_host->view == nullptr || script.empty()) return;
    webkit_web_view_evaluate_javascript(current_host->view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void emit_on_main(std::string_view event, const Json& payload) {
    if (current_host == nullptr) return;
    run_script(event_delivery_script(current_host->events, event, payload));
}

// A new document has its own callback ids, so the old document's listeners must not hear its
// events.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED && current_host != nullptr) {
        current_host->events.listeners.clear();
    }
}

// The start page, with the marker that tells it it was loaded again after its page stopped.
void load_page(bool reloaded) {
    if (current_host == nullptr || current_host->view == nullptr) return;
    // With url "index.html" this loads app_origin followed by "/index.html", and a reload appends
    // "?reloaded".
    std::string uri = std::string(app_origin) + "/" + current_host->settings.window.url;
    if (reloaded) uri += "?reloaded";
    webkit_web_view_load_uri(current_host->view, uri.c_str());
}

PageEnd page_end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return PageEnd::crashed;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return PageEnd::memory_limit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return PageEnd::ended_by_program;
    }
    // Any reason outside the three listed maps to unknown.
    return PageEnd::unknown;
}

// Closing the message closes the window, which then holds nothing.
void show_page_gone(PageEnd last) {
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(current_host->window),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", page_gone_headline);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             page_gone_text(last).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), current_host->settings.window.title.c_str());
    // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer) {
                         gtk_widget_destroy(GTK_WIDGET(self));
                         // The window may already be gone when the message is answered.
                         if (current_host != nullptr && current_host->window != nullptr) {
                             gtk_widget_destroy(current_host->window);
                         }
                     }),
                     nullptr);
    gtk_widget_show(dialog);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    if (current_host == nullptr) return;
    const PageEnd end = page_end_of(reason);
    // Every ending is counted, even after the window has given up, and each is logged to stderr
    // whether or not the page reloads.
    const bool reload = current_host->endings.reload_after(PageEndings::Clock::now());
    std::fputs(page_end_log(end, reload).c_str(), stderr);
    // The ended page's listeners and owed replies belong to a document that no longer exists.
    current_host->events.listeners.clear();
    forget_page_calls();
    // Out of WebKit's own handling of the ending.
    post_to_main_thread([reload, end] {
        // The window may have closed between the ending and this task.
        if (current_host == nullptr || current_host->window == nullptr) return;
        if (reload) {
            load_page(true);
        } else {
            show_page_gone(end);
        }
    });
}

void on_view_close(WebKitWebView*, gpointer) {
    if (current_host != nullptr && current_host->window != nullptr) {
        gtk_widget_destroy(current_host->window);
    }
}

// In front of the desktop's other windows, and shown again when minimised. Under X the
// server's own time stands in for the user's click, which was made in the later copy.
void present_window() {
    if (current_host == nullptr || current_host->window == nullptr) return;
    // Without X, GDK_CURRENT_TIME is passed as the time.
    guint32 when = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* shown = gtk_widget_get_window(current_host->window);
    if (shown != nullptr && GDK_IS_X11_WINDOW(shown)) when = gdk_x11_get_server_time(shown);
#endif
    gtk_window_present_with_time(GTK_WINDOW(current_host->window), when);
}

// One connection from a later copy, read as its bytes arrive; one that never completes its
// request is dropped after a moment. The watch owns it and closes its descriptor.
struct RequestConnection {
    // fd is the accepted socket. received gathers bytes across reads until read_request sees a
    // whole request. watch and timeout are GLib source ids, and timeout is zero once it has fired
    // or been removed.
    int fd = -1;
    std::string received;
    guint watch = 0;
    guint timeout = 0;
};

gboolean on_request_bytes(gint fd, GIOCondition, gpointer data) {
    auto* connection = static_cast<RequestConnection*>(data);
    const RaiseRequest request = read_request(fd, connection->received);
    // Keeping the watch waits for more bytes. Removing it runs end_connection, which closes the
    // socket whether or not the request raised the window.
    if (request == RaiseRequest::incomplete) return G_SOURCE_CONTINUE;
    if (request == RaiseRequest::raise) {
        present_window();
        confirm_raised(fd);
    }
    return G_SOURCE_REMOVE;
}

void end_connection(gpointer data) {
    auto* ended = static_cast<RequestConnection*>(data);
    // Removes the timer when the request ended first, so the timer never reaches freed memory.
    if (ended->timeout != 0) g_source_remove(ended->timeout);
    close(ended->fd);
    delete ended;
}

gboolean on_connection_late(gpointer data) {
    auto* late = static_cast<RequestConnection*>(data);
    late->timeout = 0;
    // Removing the watch runs end_connection, which frees the connection. timeout is cleared first
    // so end_connection does not remove the timer that is running.
    g_source_remove(late->watch);
    return G_SOURCE_REMOVE;
}

gboolean on_raise_request(gint listener, GIOCondition, gpointer) {
    // Accepts every waiting connection until accept_request returns a negative value, giving each
    // its own watch and a two-second limit.
    for (int fd = accept_request(listener); fd >= 0; fd = accept_request(listener)) {
        auto* connection = new RequestConnection;
        connection->fd = fd;
        connection->watch = g_unix_fd_add_full(
            G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
            on_request_bytes, connection, end_connection);
        connection->timeout = g_timeout_add(2000, on_connection_late, connection);
    }
    return G_SOURCE_CONTINUE;
}

std::string user_folder(const char* base, const std::string& identifier) {
    std::unique_ptr<char, decltype(&g_free)> path(
        g_build_filename(base, identifier.c_str(), nullptr), &g_free);
    // The path is copied into the returned string before the unique_ptr frees it; base "/tmp/data"
    // with identifier "app.id" gives "/tmp/data/app.id".
    return path.get();
}

}  // namespace

Result<void> init_windowing(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv)) {
        // DISPLAY is read only for the message; when it is unset or empty the message says so.
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return fail("cannot open display: DISPLAY is not set");
        }
        return fail(std::string("cannot open display: ") + display);
    }
    return {};
}

Result<void> run_window(const HostSettings& settings, CommandSink sink) {
    // Only one window runs at a time, since the handlers reach it through the single current_host.
    if (current_host != nullptr) return fail("the window is already running");
    auto host = std::make_unique<WindowState>();
    host->settings = settings;
    // Drag events go straight to emit_on_main, because drag signals already arrive on the main
    // thread.
    host->drag.emit = [](const Json& payload) { emit_on_main(drag_drop_event, payload); };

    const std::string data_dir = user_folder(g_get_user_data_dir(), settings.identifier);
    const std::string cache_dir = user_folder(g_get_user_cache_dir(), settings.identifier);
    WebKitWebsiteDataManager* data_manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    // The context keeps the data manager it was built with, so this reference can be dropped.
    g_object_unref(data_manager);
    register_app_scheme(context, settings.assets);
    if (settings.automation) {
        // The view getter reads current_host when it is called, so automation finds no view before
        // the window runs or after it closes.
        allow_automation(context,
                         {settings.product_name, settings.version,
                          [] { return current_host != nullptr ? current_host->view : nullptr; }});
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", settings.automation ? TRUE : FALSE, nullptr));
    host->view = view;
    install_bridge(content, view, std::move(sink), settings.page_scripts);
    // The view was built with this content manager, so the local reference is dropped once the
    // bridge is installed.
    g_object_unref(content);

    keep_to_app_origin(view);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     nullptr);
    take_file_drops(view, host->drag);

    const WindowConfig& w = settings.window;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    host->window = window;
    gtk_widget_set_name(window, w.label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), w.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
    // Size hints are set only when at least one minimum is positive.
    if (w.min_width > 0 || w.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = w.min_width;
        hints.min_height = w.min_height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (w.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         if (current_host != nullptr) {
                             // Clearing the pointers makes run_script, load_page and the other
                             // handlers skip the destroyed widgets.
                             current_host->window = nullptr;
                             current_host->view = nullptr;
                         }
                         gtk_main_quit();
                     }),
                     nullptr);

    // current_host is set before the first load so that handlers fired by it find the window.
    current_host = host.get();
    load_page(false);
    gtk_widget_show_all(window);
    // A negative raise_requests means there is no listener. Otherwise raise requests from later
    // copies are accepted on the main loop.
    const guint requests =
        settings.raise_requests >= 0
            ? g_unix_fd_add(settings.raise_requests, G_IO_IN, on_raise_request, nullptr)
            : 0;
    gtk_main();
    // After gtk_main returns, the listener watch is removed, the drag state is reset and
    // current_host is cleared before the context is released. The WindowState itself is freed when
    // host leaves scope.
    if (requests != 0) g_source_remove(requests);

    end_file_drag(host->drag);
    current_host = nullptr;
    g_object_unref(context);
    return {};
}

void post_to_main_thread(std::function<void()> task) {
    auto* owned = new std::function<void()>(std::move(task));
    // Always queued, also from the main thread, so tasks keep their order and never run inside
    // their poster.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            // Runs once; the destroy notify then deletes the closure.
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Uses the same queue as post_to_main_thread, so tasks from both keep one order.
void WindowHost::post_to_main(std::function<void()> task) {
    post_to_main_thread(std::move(task));
}

void WindowHost::emit(const std::string& event, const Json& payload) {
    // event and payload are copied into the task, since the caller's values may be gone by the
    // time the main loop runs it.
    post_to_main_thread([event, payload] { emit_on_main(event, payload); });
}

void WindowHost::send_channel(std::uint64_t channel, const Json& message) {
    // Delivered as a script to whatever document is current; run_script drops it when the view is
    // gone.
    post_to_main_thread(
        [channel, message] { run_script(channel_delivery_script(channel, message)); });
}

Plugin window_event_plugin() {
    // The registry getter answers null when no window is running, so the plugin sees no registry
    // then.
    return make_event_plugin(
        {[]() -> EventRegistry* {
             return current_host != nullptr ? &current_host->events : nullptr;
         },
         [](const std::string& event, const Json& payload) { emit_on_main(event, payload); }});
}

}  // namespace zt::platform
