#include "launcher/ui/gtk/GtkBrowserView.h"

#include "kPageBridgeSource.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace Zolva::Ui {

namespace {

constexpr const char* kHandlerName = "zolva";
// Hides the page's scroll bars; wheel scrolling still works.
constexpr const char* kNoScrollBars = "::-webkit-scrollbar{display:none}";

gboolean DecidePolicyThunk(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer data) {
  return static_cast<GtkBrowserView*>(data)->OnDecidePolicy(decision, int(type)) ? TRUE : FALSE;
}

void LoadChangedThunk(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  static_cast<GtkBrowserView*>(data)->OnLoadChanged(int(event));
}

gboolean LoadFailedThunk(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  return static_cast<GtkBrowserView*>(data)->OnLoadFailed(uri, int(error->domain), error->code) ? TRUE : FALSE;
}

void ScriptMessageThunk(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  static_cast<GtkBrowserView*>(data)->OnScriptMessage(webkit_javascript_result_get_js_value(result));
}

gboolean ScriptDialogThunk(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
  // TRUE: handled, so alert returns at once and the script goes on.
  return static_cast<GtkBrowserView*>(data)->ScriptDialogsSuppressed() ? TRUE : FALSE;
}

gboolean ContextMenuThunk(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  return static_cast<GtkBrowserView*>(data)->ContextMenuSuppressed() ? TRUE : FALSE;
}

GtkWidget* CreateThunk(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  static_cast<GtkBrowserView*>(data)->OnNewWindow(request != nullptr ? webkit_uri_request_get_uri(request) : "");
  return nullptr; // never a second view: an accepted window opens outside
}

void ResourceStartedThunk(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
  static_cast<GtkBrowserView*>(data)->OnResourceStarted(resource);
}

// A frame's resource may outlive its view: the handler finds out whether the view is still there.
struct FrameWatch {
  GtkBrowserView* view;
  std::shared_ptr<bool> alive;
};

void ResourceFailedThunk(WebKitWebResource* resource, GError* error, gpointer data) {
  auto* watch = static_cast<FrameWatch*>(data);
  if (*watch->alive)
    watch->view->OnFrameLoadFailed(webkit_web_resource_get_uri(resource), int(error->domain), error->code);
}

void DeleteFrameWatch(gpointer data, GClosure*) { delete static_cast<FrameWatch*>(data); }

// Only web addresses go to the desktop: a page's file: or custom-scheme address would start
// whatever program the desktop has for it.
bool IsWebAddress(const std::string& uri) {
  return g_ascii_strncasecmp(uri.c_str(), "http://", 7) == 0 || g_ascii_strncasecmp(uri.c_str(), "https://", 8) == 0;
}

gboolean KeyThunk(GtkWidget*, GdkEventKey* event, gpointer data) {
  static_cast<GtkBrowserView*>(data)->OnKey(event->keyval);
  return FALSE; // the page gets every key
}

std::string Property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* utf8 = jsc_value_to_string(value);
    text = utf8 != nullptr ? utf8 : "";
    g_free(utf8);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

bool BoolProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const bool result = value != nullptr && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  return result;
}

WString Text(const std::string& utf8) { return WString::FromUtf8(utf8.c_str()); }

} // namespace

GtkBrowserView::GtkBrowserView(WindowId window, GtkWidget* container, WebKitWebContext* context, int width, int height)
    : mWindow(window) {
  mContent = webkit_user_content_manager_new();
  WebKitUserScript* bridge = webkit_user_script_new(kPageBridgeSource, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(mContent, bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler(mContent, kHandlerName);
  g_signal_connect(mContent, "script-message-received::zolva", G_CALLBACK(ScriptMessageThunk), this);
  // Pages may start their media as the browser control lets them, until option 'a' is turned
  // off (the engine's default would hold back any media with sound).
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  mView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", mContent,
                                       "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_ref_sink(mView);
  WebKitSettings* settings = webkit_web_view_get_settings(mView);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(mView, "decide-policy", G_CALLBACK(DecidePolicyThunk), this);
  g_signal_connect(mView, "load-changed", G_CALLBACK(LoadChangedThunk), this);
  g_signal_connect(mView, "load-failed", G_CALLBACK(LoadFailedThunk), this);
  g_signal_connect(mView, "script-dialog", G_CALLBACK(ScriptDialogThunk), this);
  g_signal_connect(mView, "context-menu", G_CALLBACK(ContextMenuThunk), this);
  g_signal_connect(mView, "create", G_CALLBACK(CreateThunk), this);
  g_signal_connect(mView, "resource-load-started", G_CALLBACK(ResourceStartedThunk), this);
  g_signal_connect(mView, "key-press-event", G_CALLBACK(KeyThunk), this);
  GtkWidget* widget = Widget();
  Resize(width, height);
  gtk_fixed_put(GTK_FIXED(container), widget, 0, 0);
  gtk_widget_show(widget);
}

GtkBrowserView::~GtkBrowserView() {
  *mAlive = false;
  if (onDestroyed) onDestroyed();
  g_signal_handlers_disconnect_by_data(mView, this);
  g_signal_handlers_disconnect_by_data(mContent, this);
  webkit_user_content_manager_unregister_script_message_handler(mContent, kHandlerName);
  // The page window may be gone already (and the view with it); destroying twice is harmless.
  gtk_widget_destroy(Widget());
  g_object_unref(mView);
  g_object_unref(mContent);
}

GtkWidget* GtkBrowserView::Widget() { return GTK_WIDGET(mView); }

void GtkBrowserView::Resize(int width, int height) {
  gtk_widget_set_size_request(Widget(), width > 1 ? width : 1, height > 1 ? height : 1);
}

bool GtkBrowserView::Navigate(const char16_t* url) {
  if (url == nullptr || url[0] == 0) return false;
  mState = LoadState::Loading;
  webkit_web_view_load_uri(mView, WString(url).ToUtf8().c_str());
  return true;
}

void GtkBrowserView::Refresh() {
  if (!mLocation.empty()) webkit_web_view_reload(mView);
}

void GtkBrowserView::SetOption(PageOption option, bool enabled) {
  switch (option) {
    case PageOption::ScrollBars:
      mScrollBars = enabled;
      ApplyStyleSheets();
      break;
    case PageOption::ContextMenu:
      mContextMenu = enabled;
      break;
    case PageOption::ScriptErrors:
      // Script errors never show a dialog here; what the option turns off is the page's own
      // message boxes (alert, confirm, prompt).
      mScriptDialogs = enabled;
      break;
    case PageOption::Accelerators:
      // Option 'a': what the page would run by itself. The engine runs no plug-ins at all, so
      // what is left is media that starts without the player asking; it takes effect from the
      // next document. The view's history keys never navigate whatever the option (back and
      // forward are refused in OnDecidePolicy).
      mAutoplay = enabled;
      break;
  }
}

void GtkBrowserView::ApplyStyleSheets() {
  webkit_user_content_manager_remove_all_style_sheets(mContent);
  if (mScrollBars) return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(mContent, sheet);
  webkit_user_style_sheet_unref(sheet);
}

bool GtkBrowserView::CollectParams(Array<WString>& names, Array<WString>& values) {
  if (mState != LoadState::Complete) return false;
  for (const auto& [name, value] : mParams) {
    names.Add(name);
    values.Add(value);
  }
  return true;
}

bool GtkBrowserView::OnDecidePolicy(WebKitPolicyDecision* decision, int type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // Backspace, Left and Right (with any modifier) never move through history; the page's own
    // history.back() still does.
    const bool history = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
    if (history && mHistoryKey) {
      mHistoryKey = false;
      webkit_policy_decision_ignore(decision);
      return true;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const WString url = Text(uri);
    // WebKit does not say which frame navigates; the page's own frames report their loads
    // through the bridge, so a navigation here counts as the top document's.
    if (mEvents != nullptr && !mEvents->OnBeforeNavigate(url.CStr(), true)) {
      webkit_policy_decision_ignore(decision);
      return true;
    }
    if (mAutoplay) {
      webkit_policy_decision_use(decision);
    } else {
      WebKitWebsitePolicies* policies =
          webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_DENY, nullptr);
      webkit_policy_decision_use_with_policies(decision, policies);
      g_object_unref(policies);
    }
    if (uri != nullptr) mNavigations.insert(uri);
    return true;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
    const int status = int(webkit_uri_response_get_status_code(answer));
    if (status < 400) return false; // WebKit's own handling (show, or refuse what it cannot)
    const bool top = webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE;
    const std::string uri = webkit_uri_response_get_uri(answer);
    if (top) {
      // An error status is a failed load: the shell shows its own page, not the server's.
      mFailed = uri;
      mState = LoadState::Complete;
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    if (mEvents != nullptr) mEvents->OnNavigateError(Text(uri).CStr(), top, status);
    return true;
  }
  return false; // new-window decisions: WebKit asks "create" next
}

void GtkBrowserView::OnLoadChanged(int event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      mFailed.clear();
      mNavigations.clear(); // the top document's own request started: what comes now are frames
      mState = LoadState::Loading;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      const char* uri = webkit_web_view_get_uri(mView);
      mLocation = uri != nullptr ? uri : "";
      mParams.clear();
      mState = LoadState::Interactive;
      if (mEvents != nullptr) mEvents->OnNavigateComplete(Text(mLocation).CStr(), true);
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      mState = LoadState::Complete;
      // A failed load finishes too; it was reported as the failure.
      if (!mFailed.empty()) return;
      if (mEvents != nullptr) mEvents->OnDocumentComplete(Text(mLocation).CStr(), true);
      break;
    default:
      break;
  }
}

bool GtkBrowserView::OnLoadFailed(const char* uri, int domain, int code) {
  const std::string failing = uri != nullptr ? uri : "";
  const bool reported = !mFailed.empty();
  mFailed = failing.empty() ? std::string("-") : failing;
  mState = LoadState::Complete;
  // Stopped by our own refusal (policy), by a newer load (cancelled), or reported already
  // from the response's status: nothing more to tell.
  const bool ours =
      (domain == int(WEBKIT_POLICY_ERROR) && code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      (domain == int(WEBKIT_NETWORK_ERROR) && code == WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!reported && !ours && mEvents != nullptr) mEvents->OnNavigateError(Text(failing).CStr(), true, 0);
  return true; // no WebKit error page: the shell decides what to show
}

void GtkBrowserView::OnScriptMessage(JSCValue* message) {
  if (message == nullptr || !jsc_value_is_object(message)) return;
  const std::string kind = Property(message, "kind");
  const bool top = BoolProperty(message, "top");
  const std::string href = Property(message, "href");
  if (mEvents == nullptr) {
    if (kind != "params") return;
  } else if (kind == "call") {
    const std::string name = Property(message, "name");
    JSCValue* argument = jsc_value_object_get_property(message, "argument");
    const bool hasArgument = argument != nullptr && jsc_value_is_string(argument);
    if (argument != nullptr) g_object_unref(argument);
    const WString text = Text(Property(message, "argument"));
    mEvents->OnExternalCall(Text(name).CStr(), hasArgument ? text.CStr() : nullptr);
    return;
  } else if (kind == "scripts") {
    mEvents->OnBeforeScriptExecute(top);
    return;
  } else if (kind == "navigated" && !top) {
    mEvents->OnNavigateComplete(Text(href).CStr(), false);
    return;
  } else if (kind == "complete" && !top) {
    mEvents->OnDocumentComplete(Text(href).CStr(), false);
    return;
  }
  if (kind != "params") return;
  JSCValue* list = jsc_value_object_get_property(message, "list");
  if (list == nullptr) return;
  std::vector<std::pair<WString, WString>> found;
  if (jsc_value_is_array(list)) {
    JSCValue* length = jsc_value_object_get_property(list, "length");
    const int count = length != nullptr ? jsc_value_to_int32(length) : 0;
    if (length != nullptr) g_object_unref(length);
    for (int i = 0; i < count; i++) {
      JSCValue* pair = jsc_value_object_get_property_at_index(list, unsigned(i));
      if (pair == nullptr) continue;
      JSCValue* name = jsc_value_object_get_property_at_index(pair, 0);
      JSCValue* value = jsc_value_object_get_property_at_index(pair, 1);
      if (name != nullptr && value != nullptr && jsc_value_is_string(name)) {
        char* n = jsc_value_to_string(name);
        char* v = jsc_value_to_string(value);
        found.emplace_back(Text(n != nullptr ? n : ""), Text(v != nullptr ? v : ""));
        g_free(n);
        g_free(v);
      }
      if (name != nullptr) g_object_unref(name);
      if (value != nullptr) g_object_unref(value);
      g_object_unref(pair);
    }
  }
  g_object_unref(list);
  const std::shared_ptr<bool> alive = mAlive;
  for (auto& [name, value] : found) {
    if (!*alive) return;
    mParams.emplace_back(name, value);
    if (mEvents != nullptr) mEvents->OnParam(name.CStr(), value.CStr());
  }
}

void GtkBrowserView::OnKey(unsigned keyval) {
  mHistoryKey = keyval == GDK_KEY_BackSpace || keyval == GDK_KEY_Left || keyval == GDK_KEY_Right ||
                keyval == GDK_KEY_KP_Left || keyval == GDK_KEY_KP_Right || keyval == GDK_KEY_Back ||
                keyval == GDK_KEY_Forward;
}

bool GtkBrowserView::OnNewWindow(const char* uri) {
  const std::string address = uri != nullptr ? uri : "";
  if (mEvents == nullptr || !mEvents->OnNewWindow(Text(address).CStr())) return false;
  if (IsWebAddress(address) && onOpenOutside) onOpenOutside(address);
  return true;
}

// WebKit reports failed loads of the top document only (load-failed). A frame's document is a
// navigation the view allowed that is not the main resource: its own failure is watched here.
void GtkBrowserView::OnResourceStarted(WebKitWebResource* resource) {
  if (resource == webkit_web_view_get_main_resource(mView)) return;
  const char* uri = webkit_web_resource_get_uri(resource);
  if (uri == nullptr || mNavigations.erase(uri) == 0) return;
  g_signal_connect_data(resource, "failed", G_CALLBACK(ResourceFailedThunk), new FrameWatch{this, mAlive},
                        DeleteFrameWatch, GConnectFlags(0));
}

void GtkBrowserView::OnFrameLoadFailed(const char* uri, int domain, int code) {
  // A frame stopped because its page went on, or refused by our own policy, did not fail.
  if ((domain == int(WEBKIT_NETWORK_ERROR) && code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
      (domain == int(WEBKIT_POLICY_ERROR) && code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return;
  if (mEvents != nullptr) mEvents->OnNavigateError(Text(uri != nullptr ? uri : "").CStr(), false, 0);
}

} // namespace Zolva::Ui
