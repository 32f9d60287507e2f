/*
 * Shows GTK file choosers and message dialogs for worker threads and hands their answers back as
 * JSON. A backend function posts the dialog's start to the main thread through the host, then
 * blocks on a future until a Finish callback fulfils it. Each dialog keeps a heap state object,
 * and the handler that ends the dialog takes it into a unique_ptr, so it is freed once whichever
 * way the dialog ends. File dialogs also watch the parent window's destroy signal, so a closed
 * window answers null and does not leave the worker waiting.
 */
#include "platform/window/dialog_gtk.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace zt::platform::dialog {
namespace {

namespace fs = std::filesystem;

// Plain ASCII test, independent of locale, so extension_pattern folds case only for a-z and A-Z.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

using Finish = std::function<void(Answer)>;

// Starts a dialog on the main thread and waits on this worker until it was answered.
Answer on_main_thread(Host& host, std::function<void(Finish)> start) {
    // The promise is shared by the posted task and the Finish callback. Each dialog path below
    // calls finish once before deleting its state, so set_value runs once.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answered = promise->get_future();
    host.post_to_main([start = std::move(start), promise] {
        start([promise](Answer answer) { promise->set_value(std::move(answer)); });
    });
    // Blocks the calling thread, so this must not run on the main thread, which has to stay free
    // to run the posted task.
    return answered.get();
}

// The program's visible window, so that the dialog is modal over it.
GtkWindow* parent_window() {
    // The list is freed but its windows are not, since the list holds no references to them. The
    // first visible toplevel wins; null leaves the dialog without a parent.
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

void apply_default_path(GtkFileChooser* chooser, const FileRequest& request) {
    if (!request.default_path) return;
    const fs::path path = *request.default_path;
    std::error_code ec;
    // A directory opens the chooser inside it. Otherwise the existing parent folder is used; a
    // save then proposes the file name, and an open preselects the file only if it exists. For
    // "/tmp/a/report.csv" in a save this gives folder /tmp/a and name report.csv. Filesystem
    // errors count as "no".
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
            // extension_pattern makes each filter match its extensions in any letter case.
            gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Shared by the response and parent-destroy handlers. Whichever runs first deletes it and
// disconnects the other. parent_destroyed is the handler id on parent, and stays 0 when there is
// no parent.
struct FileDialogState {
    bool multiple = false;
    Finish finish;
    GtkNativeDialog* native = nullptr;
    GtkWindow* parent = nullptr;
    gulong parent_destroyed = 0;
};

// Closing the window ends the event loop; a dialog still open then answers as cancelled, so
// the command waiting for it can end and the program can shut down.
void on_parent_destroyed(GtkWidget*, gpointer data) {
    // Takes ownership of the state. The response handler is disconnected first, so destroying the
    // dialog cannot reach it while this state is being freed.
    std::unique_ptr<FileDialogState> state(static_cast<FileDialogState*>(data));
    g_signal_handlers_disconnect_by_data(state->native, state.get());
    gtk_native_dialog_destroy(state->native);
    // Drops the reference from gtk_file_chooser_native_new, which on_file_response drops on the
    // other path.
    g_object_unref(state->native);
    state->finish(answer_json(nullptr));
}

void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<FileDialogState> state(static_cast<FileDialogState*>(data));
    // With no parent there is no destroy handler to disconnect.
    if (state->parent != nullptr)
        g_signal_handler_disconnect(state->parent, state->parent_destroyed);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    Json answer = nullptr;
    // Any response other than accept, such as cancel or close, leaves the answer null.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (state->multiple) {
            // Multiple selection answers a JSON array of paths, possibly empty. Single selection
            // answers a string, or null when no file name comes back.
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
    // Releases the reference taken in show_file_dialog; the destroy path releases it instead when
    // the window goes first.
    g_object_unref(native);
    state->finish(answer_json(answer));
}

void show_file_dialog(const FileRequest& request, Finish finish) {
    // Save takes precedence over directory, so folder selection applies only to open requests.
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    if (request.action == FileAction::save) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
    } else if (request.directory) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    }
    const char* title = request.title ? request.title->c_str() : nullptr;
    GtkWindow* parent = parent_window();
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // Local only, so each chosen entry can be read back as a file name.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    if (request.action == FileAction::save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    }
    add_filters(chooser, request.filters);
    apply_default_path(chooser, request);
    // From here on the state belongs to the signal handlers, and whichever of them ends the dialog
    // frees it.
    auto* state =
        new FileDialogState{request.multiple, std::move(finish), GTK_NATIVE_DIALOG(native), parent};
    g_signal_connect(native, "response", G_CALLBACK(on_file_response), state);
    if (parent != nullptr) {
        state->parent_destroyed =
            g_signal_connect(parent, "destroy", G_CALLBACK(on_parent_destroyed), state);
    }
    // Returns at once; the answer arrives later through the response or parent-destroy handler on
    // the main loop.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Any other kind, an empty one included, shows as information.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

struct MessageDialogState {
    Finish finish;
    bool ok = false;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    // Only the OK button answers true; cancel or closing the dialog give false. The state is not
    // freed here: destroying the dialog runs on_message_destroyed, which answers.
    static_cast<MessageDialogState*>(data)->ok = response == GTK_RESPONSE_OK;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also reached when the window goes away under the dialog, which then answers false.
void on_message_destroyed(GtkWidget*, gpointer data) {
    std::unique_ptr<MessageDialogState> state(static_cast<MessageDialogState*>(data));
    state->finish(answer_json(state->ok));
}

void show_message_dialog(const MessageRequest& request, Finish finish) {
    // DESTROY_WITH_PARENT destroys the dialog along with the window, which reaches
    // on_message_destroyed and answers false.
    auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* dialog = gtk_message_dialog_new(parent_window(), flags, message_type(request.kind),
                                               GTK_BUTTONS_NONE, "%s", request.message.c_str());
    if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
    // The cancel button exists only when a label is given. The OK button is always added, labelled
    // "Ok" by default, and is the default response.
    if (request.cancel_label) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label->c_str(),
                              GTK_RESPONSE_CANCEL);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.value_or("Ok").c_str(),
                          GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    auto* state = new MessageDialogState{std::move(finish)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_message_destroyed), state);
    gtk_widget_show_all(dialog);
}

}  // namespace

std::string extension_pattern(std::string_view extension) {
    // "*" on its own matches every file, without the "*." prefix.
    if (extension == "*") return "*";
    // For a letter, c | 0x20 gives its lower case and c & ~0x20 its upper case, so 'C' becomes
    // "[cC]". Other characters such as dots and digits are kept, so "tar.gz" gives
    // "*.[tT][aA][rR].[gG][zZ]".
    std::string pattern = "*.";
    for (char c : extension) {
        if (is_ascii_letter(c)) {
            pattern += '[';
            pattern += static_cast<char>(c | 0x20);
            pattern += static_cast<char>(c & ~0x20);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // Pattern characters stand for themselves inside brackets.
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

Backend gtk_backend() {
    // Each request is captured by copy into the task that runs on the main thread.
    return Backend{[](const FileRequest& request, Host& host) {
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
