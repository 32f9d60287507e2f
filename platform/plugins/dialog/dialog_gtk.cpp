/*
 * Implements the dialog Backend with GTK. Each backend call is made on a worker thread and posts a
 * task to the host's main thread; that task builds and shows a native file chooser or a message
 * dialog, while the worker blocks on a future. The Finish callback travels from on_main_thread
 * into the show function and then, on the heap, to the dialog's "response" handler. That handler
 * takes ownership of it, disposes of the dialog and resolves the promise with the answer.
 */
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "platform/plugins/dialog/dialog.hpp"

namespace zt::platform::dialog {
namespace {

namespace fs = std::filesystem;

using Finish = std::function<void(Answer)>;

// Starts a dialog on the main thread and waits on this worker until it was answered.
Answer on_main_thread(Host& host, std::function<void(Finish)> start) {
    // The promise is shared, so the posted task and the finish callback each keep it alive.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answered = promise->get_future();
    host.post_to_main([start = std::move(start), promise] {
        start([promise](Answer answer) { promise->set_value(std::move(answer)); });
    });
    // Blocks until finish runs. Called on the main thread itself, this would block the thread that
    // must run the posted task.
    return answered.get();
}

// The program's visible window, so that the dialog is modal over it.
GtkWindow* parent_window() {
    // The first visible toplevel in GTK's list wins; with none the dialog has no parent. Only the
    // list is freed, not the windows.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* parent = nullptr;
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) &&
            gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
            parent = window;
            break;
        }
    }
    g_list_free(windows);
    return parent;
}

// A folder path opens that folder. Otherwise the parent folder is opened if it exists, and save
// prefills the file name, while open selects the file if it exists: "/tmp/out/report.csv" for save
// opens /tmp/out with the name report.csv.
void apply_default_path(GtkFileChooser* chooser, const FileRequest& request) {
    if (!request.default_path) return;
    const fs::path path = *request.default_path;
    // The error_code overloads make a missing or unreadable path test false instead of throwing.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (path.has_parent_path() && fs::is_directory(path.parent_path(), ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    }
    if (request.action == FileAction::save) {
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else if (fs::exists(path, ec)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& extension : f.extensions) {
            gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Lives on the heap from show_file_dialog until on_file_response takes and frees it.
struct FileDialogState {
    bool multiple = false;
    Finish finish;
};

// Any response but accept, such as cancel or closing the dialog, answers null; an accepted single
// choice without a file name also gives null.
void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<FileDialogState> state(static_cast<FileDialogState*>(data));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    Json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (state->multiple) {
            answer = Json::array();
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* n = names; n != nullptr; n = n->next) {
                answer.push_back(static_cast<char*>(n->data));
            }
            g_slist_free_full(names, g_free);
        } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            answer = name;
            g_free(name);
        }
    }
    // Drops the reference from gtk_file_chooser_native_new, after the names were read.
    g_object_unref(native);
    // Resolves the promise that the worker thread waits on.
    state->finish(answer_json(answer));
}

void show_file_dialog(const FileRequest& request, Finish finish) {
    // Save takes precedence over directory, so directory only matters for open.
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    if (request.action == FileAction::save) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
    } else if (request.directory) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    }
    const char* title = request.title ? request.title->c_str() : nullptr;
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title, parent_window(), action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // Local-only choices keep every chosen item a local file name for
    // gtk_file_chooser_get_filename(s).
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    if (request.action == FileAction::save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    }
    add_filters(chooser, request.filters);
    apply_default_path(chooser, request);
    // Ownership of state passes to on_file_response through the signal's data pointer.
    auto* state = new FileDialogState{request.multiple, std::move(finish)};
    g_signal_connect(native, "response", G_CALLBACK(on_file_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// parse_message_request already limits kind to these three texts; anything else maps to info.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    // Frees the heap Finish when the handler returns; the dialog is destroyed before answering.
    std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    (*finish)(answer_json(response == GTK_RESPONSE_OK));
}

void show_message_dialog(const MessageRequest& request, Finish finish) {
    // The "%s" format keeps a '%' in the message from being read as a format directive.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_window(), GTK_DIALOG_MODAL, message_type(request.kind),
                               GTK_BUTTONS_NONE, "%s", request.message.c_str());
    if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
    if (request.cancel_label) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label->c_str(),
                              GTK_RESPONSE_CANCEL);
    }
    // OK is added after cancel and defaults to "Ok". Only GTK_RESPONSE_OK answers true; cancel,
    // Escape or closing answer false.
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.value_or("Ok").c_str(),
                          GTK_RESPONSE_OK);
    // Enter chooses OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                     new Finish(std::move(finish)));
    gtk_widget_show_all(dialog);
}

}  // namespace

Backend gtk_backend() {
    return Backend{[](const FileRequest& request, Host& host) {
                       // The request is copied into the task that runs on the main thread.
                       return on_main_thread(host, [request](Finish finish) {
                           show_file_dialog(request, std::move(finish));
                       });
                   },
                   [](const MessageRequest& request, Host& host) {
                       return on_main_thread(host, [request](Finish finish) {
                           show_message_dialog(request, std::move(finish));
                       });
                   }};
}

}  // namespace zt::platform::dialog
