#include "shell/bridge_gtk.hpp"

#include "core/records.hpp"
#include "shell/main_thread_gtk.hpp"
#include "shell/page_origin.hpp"

#include <sys/random.h>

namespace kestrova::shell {

namespace {

// The name of the script message handler: window.webkit.messageHandlers.kestrova.
constexpr const char* handlerName = "kestrova";

struct BridgeState {
    WebKitWebView* view;
    const bridge::Dispatcher* dispatcher;
    // Known to the script in the page's main frame only.
    std::string token;
};

// Settles one call. The reply and the context that make the answer's value
// belong to the main thread; `reply` and `context` carry one reference each,
// released here.
void settle(WebKitScriptMessageReply* reply, JSCContext* context, bool resolved, const std::string& payload)
{
    // WebKit turns an error message into an Error object in the page, but the
    // page must see the plain text. So every answer is a value: {ok:true, value}
    // with the dispatcher's JSON, or {ok:false, error} with the text, and the
    // injected script rejects with that string itself.
    const std::string envelope = resolved ? R"({"ok":true,"value":)" + payload + "}"
                                          : dumpJson(Json { { "ok", false }, { "error", payload } });
    JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    const auto* state = static_cast<BridgeState*>(data);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    webkit_script_message_reply_ref(reply);

    std::string operation;
    std::string arguments;
    {
        char* json = jsc_value_to_json(message, 0);
        const Json call = Json::parse(json ? json : "", nullptr, false);
        g_free(json);
        // The token lives only in the closure of the script injected into the
        // page's main frame: a message without it comes from another frame.
        const char* uri = webkit_web_view_get_uri(state->view);
        const bool fromPage = uri && isPageAddress(uri) && call.is_object() && call.contains("token")
            && call["token"].is_string() && call["token"].get<std::string>() == state->token;
        if (!fromPage) {
            settle(reply, context, false, "calls are accepted only from the application's own page");
            return TRUE;
        }
        if (call.contains("op") && call["op"].is_string() && call.contains("args")
            && call["args"].is_array()) {
            operation = call["op"].get<std::string>();
            arguments = dumpJson(call["args"]);
        } else {
            settle(reply, context, false, "malformed call: expected {op, args}");
            return TRUE;
        }
    }

    state->dispatcher->dispatch(
        std::move(operation), std::move(arguments), [reply, context](bridge::Settlement outcome) {
            runOnMainThread([reply, context, outcome = std::move(outcome)] {
                settle(reply, context, outcome.resolved, outcome.payload);
            });
        });
    return TRUE;
}

// Hands one event to the page's dispatcher function; runs on the main thread.
void deliverEvent(WebKitWebView* view, const std::string& name, const std::string& payloadJson)
{
    const std::string script = eventScript(name, payloadJson);
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

std::string eventScript(const std::string& name, const std::string& payloadJson)
{
    return "window.kestrova && window.kestrova.onEvent(" + dumpJson(Json(name)) + ", " + payloadJson + ");";
}

std::string bridgeToken()
{
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 0x0F];
    }
    return token;
}

std::string bridgeScript(const std::vector<std::string>& operationNames, const std::string& token)
{
    return R"JS((() => {
  "use strict";
  const channel = window.webkit.messageHandlers.)JS"
        + std::string(handlerName) + R"JS(;
  const operations = Object.freeze()JS"
        + dumpJson(Json(operationNames)) + R"JS();
  const token = )JS" + dumpJson(Json(token)) + R"JS(;
  const call = (op, args) =>
    channel.postMessage({ op, args, token }).then((answer) => {
      if (answer && answer.ok === true) return answer.value;
      throw answer && typeof answer.error === "string" ? answer.error : "malformed answer from the backend";
    }, (reason) => {
      throw String(reason && reason.message !== undefined ? reason.message : reason);
    });
  const App = {};
  for (const op of operations) App[op] = (...args) => call(op, args);
  // Backend-to-page events: the shell calls onEvent(name, payload); the page
  // listens on `events` and reads the payload from the event's detail.
  const events = new EventTarget();
  const onEvent = (name, payload) => {
    events.dispatchEvent(new CustomEvent(String(name), { detail: payload }));
  };
  Object.defineProperty(window, "kestrova", {
    value: Object.freeze({ App: Object.freeze(App), operations, events, onEvent }),
    enumerable: true,
  });
})();
)JS";
}

void installBridge(WebKitUserContentManager* manager, WebKitWebView* view, const bridge::Dispatcher& dispatcher)
{
    const std::string token = bridgeToken();
    const std::string source = bridgeScript(dispatcher.operationNames(), token);
    const gchar* const allowList[] = { "kestrova://app/*", nullptr };
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    // Lives as long as the window, that is, as long as the process.
    auto* state = new BridgeState { view, &dispatcher, token };
    const std::string signal = std::string("script-message-with-reply-received::") + handlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), state);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handlerName, nullptr);

    dispatcher.events().connect([view](const std::string& name, const std::string& payloadJson) {
        runOnMainThread([view, name, payloadJson] { deliverEvent(view, name, payloadJson); });
    });
}

} // namespace kestrova::shell
