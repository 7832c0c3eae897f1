#pragma once
// The web engine's state shared by every hosted page: one WebKit context and its cookie store.
// With a data folder the cookies persist there (a player stays logged in); without one
// (tests) everything stays in memory.
#include "Common/WString.h"

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;

namespace Zolva::Ui {

class GtkPageContext {
public:
  explicit GtkPageContext(const std::string& dataFolder);
  ~GtkPageContext();
  GtkPageContext(const GtkPageContext&) = delete;
  GtkPageContext& operator=(const GtkPageContext&) = delete;

  WebKitWebContext* Context() { return mContext; }
  // "name=value; name2=value2" for an http(s) URL, HTTP-only cookies included. WebKit answers
  // asynchronously, so the main context runs (bounded) until it has.
  WString CookiesFor(const char16_t* url);

private:
  WebKitWebsiteDataManager* mData = nullptr;
  WebKitWebContext* mContext = nullptr;
};

} // namespace Zolva::Ui
