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
  view = mUi.HostPage(host, rect);
  if (view == _null)
    return false;
  view->SetEvents(this);
  return true;
}

// The shell's page callbacks see every event; without them a page goes where it likes.
bool WebWindow::OnBeforeNavigate(const char16_t* url, bool topFrame) {
  return callbacks == _null || callbacks->OnBeforeNavigate(url, topFrame);
}

void WebWindow::OnNavigateComplete(const char16_t* url, bool topFrame) {
  if (callbacks != _null)
    callbacks->OnNavigateComplete(url, topFrame);
}

void WebWindow::OnDocumentComplete(const char16_t* url, bool topFrame) {
  if (callbacks != _null)
    callbacks->OnDocumentComplete(url, topFrame);
}

void WebWindow::OnNavigateError(const char16_t* url, bool topFrame, int status) {
  if (callbacks != _null)
    callbacks->OnNavigateError(url, topFrame, status);
}

void WebWindow::OnBeforeScriptExecute(bool topFrame) {
  if (callbacks != _null)
    callbacks->OnBeforeScriptExecute(topFrame);
}

bool WebWindow::OnNewWindow(const char16_t* url) {
  return callbacks == _null || callbacks->OnNewWindow(url);
}

void WebWindow::OnParam(const char16_t* name, const char16_t* value) {
  if (callbacks != _null)
    callbacks->OnParam(name, value);
}

void WebWindow::OnExternalCall(const char16_t* name, const char16_t* argument) {
  if (callbacks != _null)
    callbacks->OnExternalCall(name, argument);
}

} // namespace Zolva
