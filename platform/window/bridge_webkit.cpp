#include "platform/window/bridge_webkit.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/answer_store.hpp"

namespace zt::platform {
namespace {

// Counts the page's web processes that have ended; a call remembers the count it came under.
// Main thread only.
std::uint64_t ended_pages = 0;

struct BridgeData {
    WebKitWebView* view;
    CommandSink sink;
};

// The script value of an answer's JSON text: the text itself, or for a large answer [text] (the
// page reads it after a frame), or [text, ticket] when `keep`, the text then kept under that
// ticket (platform/answer_store.hpp).
JSCValue* answer_value(JSCContext* context, std::string text, bool keep) {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    if (text.size() < AnswerStore::min_bytes) return value;
    JSCValue* list = jsc_value_new_array(context, G_TYPE_NONE);
    jsc_value_object_set_property_at_index(list, 0, value);
    g_object_unref(value);
    if (keep) {
        const std::string ticket = kept_answers().put(std::move(text));
        JSCValue* ticket_value = jsc_value_new_string(context, ticket.c_str());
        jsc_value_object_set_property_at_index(list, 1, ticket_value);
        g_object_unref(ticket_value);
    }
    return list;
}

// How long a large answer waits for the window's frames: two at 60 Hz.
constexpr guint large_answer_delay_ms = 33;

// One pending page call. Answered once on the main thread; if the handler drops it unanswered
// the call is rejected rather than left pending forever.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, bool keep)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))),
          keep_(keep),
          page_(ended_pages) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (reply_ != nullptr) {
            send(answer_error("The command ended without an answer."));
        }
    }

    void send(Answer answer) {
        if (reply_ == nullptr) return;
        struct Delivery {
            WebKitScriptMessageReply* reply;
            JSCContext* context;
            Answer answer;
            bool keep;
            std::uint64_t page;
        };
        const bool large = answer.ok && answer.text.size() >= AnswerStore::min_bytes;
        auto* delivery =
            new Delivery{std::exchange(reply_, nullptr), std::exchange(context_, nullptr),
                         std::move(answer), keep_, page_};
        GSourceFunc deliver = [](gpointer p) -> gboolean {
            auto* d = static_cast<Delivery*>(p);
            // The page that asked is gone: the reply is let go unanswered, and nothing is kept.
            if (d->page != ended_pages) return G_SOURCE_REMOVE;
            if (d->answer.ok) {
                JSCValue* value = answer_value(d->context, std::move(d->answer.text), d->keep);
                webkit_script_message_reply_return_value(d->reply, value);
                g_object_unref(value);
            } else {
                webkit_script_message_reply_return_error_message(d->reply, d->answer.text.c_str());
            }
            return G_SOURCE_REMOVE;
        };
        GDestroyNotify release = [](gpointer p) {
            auto* d = static_cast<Delivery*>(p);
            webkit_script_message_reply_unref(d->reply);
            g_object_unref(d->context);
            delete d;
        };
        if (large) {
            // Handing over a large answer holds the main thread again, right after the command
            // that made it may have held it long: the window draws its frames first.
            g_timeout_add_full(G_PRIORITY_DEFAULT, large_answer_delay_ms, deliver, delivery,
                               release);
        } else {
            g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, delivery, release);
        }
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool keep_;
    std::uint64_t page_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
    auto* data = static_cast<BridgeData*>(user_data);
    JSCContext* context = jsc_value_get_context(value);
    const char* uri = webkit_web_view_get_uri(data->view);
    if (uri == nullptr || !is_app_uri(uri)) {
        PendingReply(reply, context, false).send(answer_error(std::string(foreign_origin_message)));
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        PendingReply(reply, context, false)
            .send(answer_error("The call is not a command request."));
        return TRUE;
    }
    MessageText text(jsc_value_to_string(value), &g_free);
    // Only the program's own answers (its reports) are ever sent back; no plugin answer is kept.
    std::optional<std::string_view> name = peek_command_name(text.get());
    auto pending =
        std::make_shared<PendingReply>(reply, context, name && !name->starts_with("plugin:"));
    data->sink(std::move(text), [pending](Answer answer) { pending->send(std::move(answer)); });
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, CommandSink sink,
                    const std::vector<std::string>& page_scripts) {
    const std::string name(bridge_handler_name);
    auto* data = new BridgeData{view, std::move(sink)};
    const std::string signal = "script-message-with-reply-received::" + name;
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(on_message), data,
        [](gpointer p, GClosure*) { delete static_cast<BridgeData*>(p); }, GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                           nullptr);
    auto add_script = [manager](const std::string& source) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    };
    add_script(std::string(bridge_runtime_script()));
    for (const std::string& source : page_scripts) add_script(source);
}

void forget_page_calls() {
    ++ended_pages;
    kept_answers().clear();
}

}  // namespace zt::platform
