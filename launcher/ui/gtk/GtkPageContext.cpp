/*
 * Creates one WebKit web context on a website data manager, which keeps its data on disk in the
 * given folder or only in memory when the folder is empty. CookiesFor wraps WebKit's asynchronous
 * cookie call so it can be called synchronously. It starts the query, passing a heap-held shared
 * pointer to a CookieQuery, then runs the default main context until CookiesArrived marks the
 * query done or a 5000 ms timeout sets a flag.
 */
#include "launcher/ui/gtk/GtkPageContext.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace Zolva::Ui {

namespace {

// How long a cookie query may keep the caller waiting before it gives up with none.
constexpr guint kCookieWaitMilliseconds = 5000;

struct CookieQuery {
  bool done = false;
  std::string text;
};

void CookiesArrived(GObject* source, GAsyncResult* result, gpointer data) {
  // The query may have given up (and its state gone): the shared pointer keeps it.
  auto* query = static_cast<std::shared_ptr<CookieQuery>*>(data);
  GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
  for (GList* item = cookies; item != nullptr; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    // Only pairs after the first get a separator: cookies a=1 and b=2 give "a=1; b=2".
    if (!(*query)->text.empty()) (*query)->text += "; ";
    (*query)->text += std::string(soup_cookie_get_name(cookie)) + "=" + soup_cookie_get_value(cookie);
  }
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  (*query)->done = true;
  // The callback owns this heap copy of the pointer. If the caller timed out, this copy is the
  // last reference and frees the query.
  delete query;
}

gboolean WakeUp(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

} // namespace

GtkPageContext::GtkPageContext(const std::string& dataFolder) {
  if (dataFolder.empty()) {
    mData = webkit_website_data_manager_new_ephemeral();
  } else {
    mData = webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(), "base-cache-directory",
                                            dataFolder.c_str(), nullptr);
  }
  mContext = webkit_web_context_new_with_website_data_manager(mData);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(mData);
  if (!dataFolder.empty())
    webkit_cookie_manager_set_persistent_storage(cookies, (dataFolder + "/cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

GtkPageContext::~GtkPageContext() {
  g_object_unref(mContext);
  g_object_unref(mData);
}

WString GtkPageContext::CookiesFor(const char16_t* url) {
  const WString address(url != nullptr ? url : u"");
  const std::string uri = address.ToUtf8();
  // A null url becomes empty, and any scheme other than http or https returns an empty string
  // without asking WebKit.
  if (uri.rfind("http://", 0) != 0 && uri.rfind("https://", 0) != 0) return WString();
  auto query = std::make_shared<CookieQuery>();
  webkit_cookie_manager_get_cookies(webkit_website_data_manager_get_cookie_manager(mData), uri.c_str(), nullptr,
                                    CookiesArrived, new std::shared_ptr<CookieQuery>(query));
  bool late = false;
  const guint timer = g_timeout_add(kCookieWaitMilliseconds, WakeUp, &late);
  while (!query->done && !late) g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has already removed itself by returning G_SOURCE_REMOVE, so only a pending
  // one is removed here.
  if (!late) g_source_remove(timer);
  return query->done ? WString::FromUtf8(query->text.c_str()) : WString();
}

} // namespace Zolva::Ui
