#include "launcher/WebWindow.h"

namespace Zolva {

WebWindow::~WebWindow() {
  if (view != _null) {
    const Ui::WindowId window = view->Window();
    view->Destroy();
    view = _null;
    mUi.DestroyWindow(window);
  }
}

bool WebWindow::Create(Ui::WindowId host, const Ui::Rect& rect) {
  view = mUi.CreateBrowserView(host, rect);
  if (view == _null)
    return false;
  view->SetEvents(this);
  return true;
}

bool WebWindow::OnBeforeNavigate(const char16_t* url) {
  return callbacks == _null || callbacks->OnBeforeNavigate(url);
}

void WebWindow::OnNavigateComplete(const char16_t* url) {
  if (callbacks != _null)
    callbacks->OnNavigateComplete(url);
}

void WebWindow::OnDocumentComplete(const char16_t* url) {
  if (callbacks != _null)
    callbacks->OnDocumentComplete(url);
}

void WebWindow::OnExternalCall(const char16_t* name, const char16_t* argument) {
  if (callbacks != _null)
    callbacks->OnExternalCall(name, argument);
}

} // namespace Zolva
