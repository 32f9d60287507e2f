/*
 * Runs the program's single GTK window around a WebKit view and connects the page to the rest of
 * the program. run_window builds a web context whose data and cache folders are named after the
 * identifier. It then registers the app scheme and the bridge, wires the navigation, load, close
 * and drag signals, publishes its state in current_host and blocks in gtk_main until the window is
 * destroyed. The callbacks reach that state only through current_host, and other threads reach the
 * page only by queuing work on the GLib main loop with post_to_main_thread. File drags from
 * outside the program become enter, over, leave and drop events for the page, and the event
 * plugin's listen, unlisten and emit commands share the same registry.
 */
#include "platform/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bridge_webkit.hpp"
#include "platform/events.hpp"
#include "platform/scheme.hpp"

namespace zt::platform {
namespace {

// One file drag from outside in progress. active is set by the first motion or drop, have_paths
// once the URI list has arrived, and drop_pending when the drop came before the list. leave_source
// is the id of the deferred leave, 0 when none is waiting. x and y are in device pixels.
struct DragState {
    bool active = false;
    bool have_paths = false;
    bool drop_pending = false;
    std::vector<std::string> paths;
    double x = 0;
    double y = 0;
    guint leave_source = 0;
};

struct WindowState {
    HostSettings settings;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    EventRegistry events;
    DragState drag;
};

// The one running host; touched only on the main thread.
WindowState* current_host = nullptr;

// The script's result is not waited for. The call does nothing once the destroy handler has
// cleared view, and does nothing for an empty script.
void run_script(std::string_view script) {
    if (current_host == nullptr || current_host->view == nullptr || script.empty()) return;
    webkit_web_view_evaluate_javascript(current_host->view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The registry supplies the page's current listeners for the event. This must run on the main
// thread because it reads current_host.
void emit_on_main(std::string_view event, const Json& payload) {
    if (current_host == nullptr) return;
    run_script(event_delivery_script(current_host->events, event, payload));
}

// --- navigation -------------------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE hands every other decision type, responses among them, to WebKit's default
    // handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The page stays inside its own origin; a dropped file or a foreign link never replaces it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
        is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    // TRUE tells WebKit the decision was made here. A new-window action is therefore always
    // ignored, because only a navigation action can reach the use branch.
    return TRUE;
}

// --- drag and drop of files ---------------------------------------------------------------------
// Drags of files from outside the program are taken from WebKit (which would otherwise open the
// file in place of the page) and handed to the page as events; drags inside the page stay
// WebKit's.

GdkAtom uri_list_atom() {
    return gdk_atom_intern_static_string("text/uri-list");
}

// A drag with a source widget started inside this process, and WebKit keeps it. A drag from
// outside is taken only when it offers text/uri-list.
bool is_file_drag(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    }
    return false;
}

// The pending leave is removed before the state is cleared; otherwise it could fire later and end
// a new drag.
void reset_drag(DragState& drag) {
    if (drag.leave_source != 0) g_source_remove(drag.leave_source);
    drag = DragState{};
}

void emit_drag(DragKind kind) {
    const DragState& drag = current_host->drag;
    emit_on_main(drag_drop_event, drag_drop_payload(kind, drag.paths, drag.x, drag.y));
}

// GTK reports logical coordinates, and the page receives device pixels: at scale 2, (100, 40)
// becomes (200, 80).
void note_position(GtkWidget* widget, gint x, gint y) {
    const int scale = gtk_widget_get_scale_factor(widget);
    current_host->drag.x = static_cast<double>(x) * scale;
    current_host->drag.y = static_cast<double>(y) * scale;
}

// The page hears the drop before GTK is told that the drop succeeded as a copy (no delete of the
// source). The state is then cleared for the next drag.
void finish_drop(GdkDragContext* context, guint time) {
    emit_drag(DragKind::drop);
    gtk_drag_finish(context, TRUE, FALSE, time);
    reset_drag(current_host->drag);
}

// Returning FALSE for a drag that is not a file drag leaves it to WebKit. A motion after a leave
// means the pointer came back, so the waiting leave is cancelled. The first motion only requests
// the URI list, and on_drag_data_received sends enter when the list arrives. Later motions send
// over, but only once the paths are known.
gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer) {
    DragState& drag = current_host->drag;
    if (!drag.active && !is_file_drag(context)) return FALSE;
    if (drag.leave_source != 0) {
        g_source_remove(drag.leave_source);
        drag.leave_source = 0;
    }
    note_position(widget, x, y);
    if (!drag.active) {
        drag.active = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (drag.have_paths) {
        emit_drag(DragKind::over);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

// Stopping the emission keeps WebKit's own handler from seeing the data, so it never opens the
// file. A URI that is not a local file fails g_filename_from_uri and is skipped, so paths can end
// up empty.
void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer) {
    DragState& drag = current_host->drag;
    if (!drag.active) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    drag.paths.clear();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** u = uris; *u != nullptr; ++u) {
            if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                drag.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    // first makes enter go out once per drag, even if the data arrives again.
    const bool first = !drag.have_paths;
    drag.have_paths = true;
    // The drop came before the data, so it is finished here rather than in on_drag_drop.
    if (drag.drop_pending) {
        finish_drop(context, time);
    } else if (first) {
        emit_drag(DragKind::enter);
    }
}

// GTK sends a leave just before every drop, so the leave waits for the next turn of the loop
// and a drop in between cancels it.
void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer) {
    DragState& drag = current_host->drag;
    if (!drag.active) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // Only one deferred leave waits at a time.
    if (drag.leave_source != 0) return;
    drag.leave_source = g_idle_add(
        [](gpointer) -> gboolean {
            // The idle can fire after run_window has returned and cleared current_host.
            if (current_host == nullptr) return G_SOURCE_REMOVE;
            current_host->drag.leave_source = 0;
            if (current_host->drag.have_paths) emit_drag(DragKind::leave);
            reset_drag(current_host->drag);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// A drop may arrive without an accepted motion, so it marks the drag active itself. With paths
// known it finishes at once; otherwise it requests the list and on_drag_data_received finishes the
// drop.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer) {
    DragState& drag = current_host->drag;
    if (!drag.active && !is_file_drag(context)) return FALSE;
    if (drag.leave_source != 0) {
        g_source_remove(drag.leave_source);
        drag.leave_source = 0;
    }
    drag.active = true;
    note_position(widget, x, y);
    if (drag.have_paths) {
        finish_drop(context, time);
    } else {
        drag.drop_pending = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    }
    return TRUE;
}

// --- automation
// -----------------------------------------------------------------------------------

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
    return current_host != nullptr ? current_host->view : nullptr;
}

// The version's first three dot-separated numbers are parsed. For "1.4.2", the loop reads 1 and
// drops "1.", reads 4 and drops "4.", then reads 2 and stops at the end, giving {1, 4, 2}. "2.0"
// gives {2, 0, 0}. A part that is not a number leaves it and the later parts at 0.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    if (current_host == nullptr) return;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, current_host->settings.product_name.c_str());
    std::array<guint64, 3> parts{};
    std::string_view version = current_host->settings.version;
    for (guint64& part : parts) {
        auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), part);
        if (ec != std::errc{} || end == version.data() + version.size() || *end != '.') break;
        version.remove_prefix(static_cast<std::size_t>(end - version.data()) + 1);
    }
    webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // A session is always given the one existing view rather than a new one.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view),
                     nullptr);
}

// A new document has its own callback ids, so the old document's listeners must not hear its
// events.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED && current_host != nullptr) {
        current_host->events.listeners.clear();
    }
}

// A page that closes itself destroys the toplevel window, which runs the destroy handler and ends
// gtk_main.
void on_view_close(WebKitWebView*, gpointer) {
    if (current_host != nullptr && current_host->window != nullptr) {
        gtk_widget_destroy(current_host->window);
    }
}

// The unique_ptr frees the g_build_filename result with g_free after it has been copied into the
// returned string.
std::string user_folder(const char* base, const std::string& identifier) {
    std::unique_ptr<char, decltype(&g_free)> path(
        g_build_filename(base, identifier.c_str(), nullptr), &g_free);
    return path.get();
}

}  // namespace

// Returns nothing on success, otherwise a message that names the DISPLAY value or says it is
// unset.
std::optional<std::string> init_windowing(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv)) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return "cannot open display: DISPLAY is not set";
        }
        return std::string("cannot open display: ") + display;
    }
    return std::nullopt;
}

// Blocks until the window is destroyed, and refuses a second call while a window runs. Returns
// nothing after a normal close.
std::optional<std::string> run_window(const HostSettings& settings, CommandSink sink) {
    if (current_host != nullptr) return "the window is already running";
    auto host = std::make_unique<WindowState>();
    host->settings = settings;

    // Folders named after the identifier keep this program's storage apart, for example under the
    // user data folder joined with the identifier.
    const std::string data_dir = user_folder(g_get_user_data_dir(), settings.identifier);
    const std::string cache_dir = user_folder(g_get_user_cache_dir(), settings.identifier);
    WebKitWebsiteDataManager* data_manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    // Drops this function's reference to the data manager after the context has been made with it.
    g_object_unref(data_manager);
    register_app_scheme(context, settings.assets);
    if (settings.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", settings.automation ? TRUE : FALSE, nullptr));
    host->view = view;
    install_bridge(content, view, std::move(sink), settings.page_scripts);
    // Drops this function's reference once the view has been created with it and install_bridge
    // has used it.
    g_object_unref(content);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);

    const WindowConfig& w = settings.window;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    host->window = window;
    gtk_widget_set_name(window, w.label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), w.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
    // Minimum-size hints are set only when at least one minimum is positive.
    if (w.min_width > 0 || w.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = w.min_width;
        hints.min_height = w.min_height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (w.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Clearing view and window makes run_script and on_view_close do nothing afterwards, and
    // quitting the loop lets run_window return.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         if (current_host != nullptr) {
                             current_host->window = nullptr;
                             current_host->view = nullptr;
                         }
                         gtk_main_quit();
                     }),
                     nullptr);

    // current_host is published before loading starts so that the callbacks the load triggers can
    // find the state.
    current_host = host.get();
    // The start address is the app origin, then "/", then the configured path; "index.html" yields
    // the origin followed by "/index.html".
    const std::string start = std::string(app_origin) + "/" + w.url;
    webkit_web_view_load_uri(view, start.c_str());
    gtk_widget_show_all(window);
    gtk_main();

    // Cancels any deferred leave before the state it points at is freed with host on return.
    reset_drag(host->drag);
    current_host = nullptr;
    g_object_unref(context);
    return std::nullopt;
}

// The task lives on the heap and belongs to the idle source, whose destroy notify deletes it
// whether or not the task ran.
void post_to_main_thread(std::function<void()> task) {
    auto* owned = new std::function<void()>(std::move(task));
    // Always queued, also from the main thread, so tasks keep their order and never run inside
    // their poster.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void WindowHost::post_to_main(std::function<void()> task) {
    post_to_main_thread(std::move(task));
}

// event and payload are copied into the task because the caller's objects may be gone when it
// runs.
void WindowHost::emit(const std::string& event, const Json& payload) {
    post_to_main_thread([event, payload] { emit_on_main(event, payload); });
}

void WindowHost::send_channel(std::uint64_t channel, const Json& message) {
    post_to_main_thread(
        [channel, message] { run_script(channel_delivery_script(channel, message)); });
}

// on_registry turns a registry command into a call handler that refuses when no window is running.
Plugin window_event_plugin() {
    auto on_registry = [](Answer (*command)(EventRegistry&, const Request&)) {
        return [command](const Call& call) {
            if (current_host == nullptr) return answer_error("The window is not running.");
            return command(current_host->events, call.request);
        };
    };
    Plugin plugin;
    plugin.name = "event";
    plugin.commands.push_back({"listen", on_registry(&listen_command), Runs::main_thread});
    plugin.commands.push_back({"unlisten", on_registry(&unlisten_command), Runs::main_thread});
    // The page's own events go to its listeners; there is only the one window to target.
    auto emit = [](const Call& call) {
        static constexpr std::array<ArgSpec, 1> specs{{{"event", ArgKind::text}}};
        const Request& r = call.request;
        // Only "event" is required, as text; the payload is optional and becomes a null Json when
        // absent.
        if (auto refusal = check_args(r.name, r.args, r.bytes_payload, specs)) {
            return answer_error(*refusal);
        }
        emit_on_main(r.args["event"].get<std::string>(), r.args.value("payload", Json()));
        return answer_json(nullptr);
    };
    plugin.commands.push_back({"emit", emit, Runs::main_thread});
    // emit_to shares emit's handler, since the single window is every target.
    plugin.commands.push_back({"emit_to", emit, Runs::main_thread});
    return plugin;
}

}  // namespace zt::platform
