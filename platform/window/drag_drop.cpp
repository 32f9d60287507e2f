/*
 * Turns GTK drag signals on the web view into enter, over, drop and leave events for the page, but
 * only for file drags that come from outside the program. A FileDrag record carries the state
 * between signals. Motion or drop marks it active and asks for the URI list. Data-received fills
 * in the paths and emits enter, or finishes a drop that was waiting for them. Leave is deferred to
 * an idle callback so a following drop can cancel it. end_file_drag resets the record after each
 * drop or leave.
 */
#include "platform/window/drag_drop.hpp"

#include <utility>

#include "platform/events.hpp"

namespace zt::platform {
namespace {

GdkAtom uri_list_atom() {
    return gdk_atom_intern_static_string("text/uri-list");
}

bool is_file_drag(GdkDragContext* context) {
    // A source widget in this process means the drag started inside the program, so it is left to
    // WebKit.
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    }
    return false;
}

void emit_drag(const FileDrag& drag, DragKind kind) {
    drag.emit(drag_drop_payload(kind, drag.paths, drag.x, drag.y));
}

void note_position(FileDrag& drag, GtkWidget* widget, gint x, gint y) {
    // GTK gives logical coordinates; multiplying by the scale factor gives device pixels, so (100,
    // 40) at scale 2 becomes (200, 80).
    const int scale = gtk_widget_get_scale_factor(widget);
    drag.x = static_cast<double>(x) * scale;
    drag.y = static_cast<double>(y) * scale;
}

void cancel_leave(FileDrag& drag) {
    if (drag.leave_source != 0) {
        g_source_remove(drag.leave_source);
        drag.leave_source = 0;
    }
}

void finish_drop(FileDrag& drag, GdkDragContext* context, guint time) {
    emit_drag(drag, DragKind::drop);
    gtk_drag_finish(context, TRUE, FALSE, time);
    end_file_drag(drag);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
    FileDrag& drag = *static_cast<FileDrag*>(data);
    // Once a drag is active, later motions are taken without checking its targets again.
    if (!drag.active && !is_file_drag(context)) return FALSE;
    cancel_leave(drag);
    note_position(drag, widget, x, y);
    if (!drag.active) {
        drag.active = true;
        // The paths are requested once per drag; over events wait until they have arrived.
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (drag.have_paths) {
        emit_drag(drag, DragKind::over);
    }
    // Announces a copy so the source shows the drop as allowed. Returning TRUE ends the signal's
    // emission before WebKit's own handler runs.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
    FileDrag& drag = *static_cast<FileDrag*>(data);
    // Data requested by WebKit's own drags passes through untouched.
    if (!drag.active) return;
    // Keeps WebKit's handler from also acting on this URI list.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    drag.paths.clear();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** u = uris; *u != nullptr; ++u) {
            // URIs that do not convert to local file names are skipped.
            if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                drag.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    // Enter is emitted only when the paths first arrive. A drop that is waiting for them is
    // finished instead, with no enter before it.
    const bool first = !drag.have_paths;
    drag.have_paths = true;
    if (drag.drop_pending) {
        finish_drop(drag, context, time);
    } else if (first) {
        emit_drag(drag, DragKind::enter);
    }
}

// GTK sends a leave just before every drop, so the leave waits for the next turn of the loop
// and a drop in between cancels it.
void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    FileDrag& drag = *static_cast<FileDrag*>(data);
    if (!drag.active) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // At most one leave is pending per drag.
    if (drag.leave_source != 0) return;
    drag.leave_source = g_idle_add(
        [](gpointer data) -> gboolean {
            FileDrag& drag = *static_cast<FileDrag*>(data);
            drag.leave_source = 0;
            if (drag.have_paths) emit_drag(drag, DragKind::leave);
            // leave_source is already zero here, so end_file_drag does not remove the source that
            // is running.
            end_file_drag(drag);
            return G_SOURCE_REMOVE;
        },
        &drag);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data) {
    FileDrag& drag = *static_cast<FileDrag*>(data);
    // A drop can come without any earlier motion having taken the drag, so the file check is
    // repeated here.
    if (!drag.active && !is_file_drag(context)) return FALSE;
    cancel_leave(drag);
    drag.active = true;
    note_position(drag, widget, x, y);
    if (drag.have_paths) {
        finish_drop(drag, context, time);
    } else {
        // on_drag_data_received finishes the drop once the URI list arrives.
        drag.drop_pending = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    }
    return TRUE;
}

}  // namespace

void take_file_drops(WebKitWebView* view, FileDrag& drag) {
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), &drag);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), &drag);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &drag);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &drag);
}

void end_file_drag(FileDrag& drag) {
    // The pending leave is removed before the reset. emit is moved aside because assigning a fresh
    // FileDrag would clear it.
    if (drag.leave_source != 0) g_source_remove(drag.leave_source);
    auto emit = std::move(drag.emit);
    drag = FileDrag{};
    drag.emit = std::move(emit);
}

}  // namespace zt::platform
