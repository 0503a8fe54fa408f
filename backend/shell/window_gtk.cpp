#include "shell/window_gtk.hpp"

#include "shell/asset_scheme_gtk.hpp"
#include "shell/bridge_gtk.hpp"
#include "shell/embedded_files.hpp"
#include "shell/page_origin.hpp"

#include <set>
#include <string_view>

namespace kestrova::shell {

namespace {

constexpr int initialWidth = 980;
constexpr int initialHeight = 700;
constexpr int minimumWidth = 900;
constexpr int minimumHeight = 700;
// #050810, the page's own background: seen wherever the page has not painted yet.
constexpr GdkRGBA backgroundColour { 5 / 255.0, 8 / 255.0, 16 / 255.0, 1.0 };
constexpr const char* windowCss = "window.kestrova-window { background-color: #050810; }";

void applyDarkStyle()
{
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, windowCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(
        gdk_screen_get_default(), GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

GList* loadIcons()
{
    GList* icons = nullptr;
    for (const EmbeddedFile& file : windowIcons()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        const bool loaded = gdk_pixbuf_loader_write(
                                loader, reinterpret_cast<const guchar*>(file.bytes.data()), file.bytes.size(), nullptr)
            && gdk_pixbuf_loader_close(loader, nullptr);
        if (loaded) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                icons = g_list_append(icons, g_object_ref(pixbuf));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    // Smallest first: the X backend stops at the first icon that no longer fits
    // in the window property, so the small sizes must come before 256 px.
    return g_list_sort(icons, [](gconstpointer a, gconstpointer b) {
        return gdk_pixbuf_get_width(GDK_PIXBUF(a)) - gdk_pixbuf_get_width(GDK_PIXBUF(b));
    });
}

// Only the page's own addresses load in the view. The page has no frames
// (its policy forbids them), so every navigation is the main frame's, and an
// empty document such as about:blank would leave the window without its page.
bool mayLoad(std::string_view uri) { return isPageAddress(uri); }

// Addresses that may be handed to the user's browser: web pages and mail.
bool mayOpenOutside(std::string_view uri)
{
    return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

// Whatever takes the main frame away from the page without a policy decision
// (a failed load's error page, a history entry), the page is loaded again.
void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer)
{
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && *uri && !isPageAddress(uri))
        webkit_web_view_load_uri(view, pageAddress);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && mayLoad(uri))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        // A link or window.open that asks for a new window: the user's browser
        // shows it; the view itself never opens a second page.
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && mayOpenOutside(uri))
            g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // Nothing is downloaded: a response the view cannot show is dropped.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

// Browser shortcut keys that must do nothing: reload, zoom, find, print,
// caret browsing, developer tools, history navigation.
bool isBrowserShortcut(const GdkEventKey* event)
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool control = modifiers & GDK_CONTROL_MASK;
    const bool alt = modifiers & GDK_MOD1_MASK;
    const guint key = gdk_keyval_to_lower(event->keyval);
    switch (key) {
    case GDK_KEY_F5:
    case GDK_KEY_F7:
    case GDK_KEY_F12:
    case GDK_KEY_Refresh:
    case GDK_KEY_Reload:
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_ZoomIn:
    case GDK_KEY_ZoomOut:
        return true;
    case GDK_KEY_r:
    case GDK_KEY_p:
    case GDK_KEY_f:
    case GDK_KEY_g:
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
    case GDK_KEY_i:
    case GDK_KEY_j:
        return control;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Home:
        return alt && !control;
    default:
        return false;
    }
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) { return isBrowserShortcut(event); }

// Ctrl with the wheel would zoom; the page never sees it.
gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer) { return (event->state & GDK_CONTROL_MASK) != 0; }

// The mouse's back and forward buttons.
gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer) { return event->button == 8 || event->button == 9; }

// Pinch gestures: a touchpad pinch is dropped; on a touch screen every finger
// after the first is hidden from the view, so two fingers never make a pinch
// while one finger still scrolls.
struct TouchState {
    std::set<GdkEventSequence*> active;
    std::set<GdkEventSequence*> hidden;
};

gboolean onEvent(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto* touches = static_cast<TouchState*>(data);
    switch (event->type) {
    case GDK_TOUCHPAD_PINCH:
        return TRUE;
    case GDK_TOUCH_BEGIN: {
        GdkEventSequence* sequence = event->touch.sequence;
        if (!touches->active.empty()) {
            touches->hidden.insert(sequence);
            return TRUE;
        }
        touches->active.insert(sequence);
        return FALSE;
    }
    case GDK_TOUCH_UPDATE:
        return touches->hidden.contains(event->touch.sequence);
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: {
        GdkEventSequence* sequence = event->touch.sequence;
        if (touches->hidden.erase(sequence))
            return TRUE;
        touches->active.erase(sequence);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void onZoomChanged(WebKitWebView* view, GParamSpec*, gpointer)
{
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

gboolean onViewClose(WebKitWebView*, gpointer window)
{
    gtk_widget_destroy(GTK_WIDGET(window));
    return TRUE;
}

WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Kestrova");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), view);
}

} // namespace

MainWindow::MainWindow(const WindowOptions& options, const bridge::Dispatcher& dispatcher)
{
    applyDarkStyle();

    const std::string cacheFolder = options.webDataFolder + "/cache";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", options.webDataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    registerAssetScheme(context);
    // One page that never navigates: no back-forward cache, small memory caches.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSettings* settings = webkit_settings_new_with_settings("enable-developer-extras", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-caret-browsing", FALSE,
        "javascript-can-open-windows-automatically", FALSE, "zoom-text-only", FALSE, nullptr);
    webkit_settings_set_hardware_acceleration_policy(settings,
        options.compositing == platform::Compositing::On ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserContentManager* content = webkit_user_content_manager_new();

    const bool automated = options.automation == Automation::On;
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
        "user-content-manager", content, "is-controlled-by-automation", automated, nullptr));
    installBridge(content, m_view, dispatcher);
    g_object_unref(settings);
    g_object_unref(content);
    webkit_web_view_set_background_color(m_view, &backgroundColour);
    webkit_web_view_set_zoom_level(m_view, 1.0);

    if (automated) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), m_view);
    }
    // The view holds the context from here on.
    g_object_unref(context);

    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(m_window)), "kestrova-window");
    gtk_window_set_title(m_window, options.title.c_str());
    gtk_window_set_default_size(m_window, initialWidth, initialHeight);
    gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(m_window, TRUE);
    GdkGeometry hints {};
    hints.min_width = minimumWidth;
    hints.min_height = minimumHeight;
    gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (GList* icons = loadIcons()) {
        gtk_window_set_default_icon_list(icons);
        gtk_window_set_icon_list(m_window, icons);
        g_list_free_full(icons, g_object_unref);
    }

    // The X server fills a newly mapped window with its background before GTK
    // draws anything: make that the dark colour too, not black or white.
    gtk_widget_realize(GTK_WIDGET(m_window));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(GTK_WIDGET(m_window)), &backgroundColour);
    G_GNUC_END_IGNORE_DEPRECATIONS

    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));

    g_signal_connect(m_window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(m_view, "scroll-event", G_CALLBACK(onScroll), nullptr);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    g_signal_connect(m_view, "event", G_CALLBACK(onEvent), new TouchState);
    g_signal_connect(m_view, "notify::zoom-level", G_CALLBACK(onZoomChanged), nullptr);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(m_view, "notify::uri", G_CALLBACK(onUriChanged), nullptr);
    g_signal_connect(m_view, "create", G_CALLBACK(onCreate), nullptr);
    g_signal_connect(m_view, "close", G_CALLBACK(onViewClose), m_window);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

void MainWindow::load() { webkit_web_view_load_uri(m_view, pageAddress); }

void MainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    // Also after a failed load, which ends with LOAD_FINISHED as well.
    if (event == WEBKIT_LOAD_FINISHED)
        static_cast<MainWindow*>(self)->showOnce();
}

void MainWindow::showOnce()
{
    if (m_shown)
        return;
    m_shown = true;
    gtk_widget_show(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

} // namespace kestrova::shell
