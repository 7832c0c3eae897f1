// The message bus, the pump and timers on GLib's main context.
#include "launcher/ui/gtk/GtkUi.h"
#include "launcher/ui/gtk/TrayNotification.h"

#include <gtk/gtk.h>

namespace Zolva::Ui {

namespace {

// GLib sources that keep coming back (animations) must not hold the pump forever.
constexpr int kMostSourcesPerTake = 1000;

struct TimerData {
  GtkUi* ui;
  WindowId window;
  _dword id;
};

gboolean TimerThunk(gpointer data) {
  auto* timer = static_cast<TimerData*>(data);
  timer->ui->OnTimer(timer->window, timer->id);
  return G_SOURCE_CONTINUE;
}

void DeleteTimer(gpointer data) { delete static_cast<TimerData*>(data); }

gboolean SetFlag(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

} // namespace

bool GtkUi::Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The window table belongs to the pump's thread: only there is a dead window refused at
  // once; from elsewhere the message is queued and dropped when its window is gone.
  if (std::this_thread::get_id() == mOwner && window != kNoWindow && Find(window) == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    mQueue.push_back({window, message, wparam, lparam, Delivery::Posted});
  }
  g_main_context_wakeup(nullptr);
  return true;
}

std::intptr_t GtkUi::Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  const Delivery delivery = std::this_thread::get_id() == mOwner ? Delivery::Sent : Delivery::SentFromOtherThread;
  return DeliverMessage({window, message, wparam, lparam, delivery});
}

std::intptr_t GtkUi::DeliverMessage(const Message& message) {
  GtkWindowRecord* w = Find(message.window);
  if (w == nullptr || w->handler == nullptr) return 0;
  std::intptr_t result = 0;
  return w->handler->OnMessage(message.window, message, result) ? result : 0;
}

void GtkUi::PostQuit(int exitCode) {
  mQuitPending = true;
  mQuitCode = exitCode;
  g_main_context_wakeup(nullptr);
}

bool GtkUi::QueueEmpty() {
  std::lock_guard<std::mutex> lock(mQueueLock);
  return mQueue.empty();
}

void GtkUi::RunPendingSources() {
  for (int i = 0; i < kMostSourcesPerTake && g_main_context_iteration(nullptr, FALSE); i++) {}
}

bool GtkUi::TakeMessage(Message& message) {
  RunPendingSources();
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (!mQueue.empty()) {
      message = mQueue.front();
      mQueue.pop_front();
      return true;
    }
  }
  // An idle queue: paints, then the quit, as window systems order them.
  PaintPending();
  if (mQuitPending) {
    mQuitPending = false;
    message = {kNoWindow, kWmQuit, std::uintptr_t(mQuitCode), 0};
    return true;
  }
  return false;
}

void GtkUi::Dispatch(const Message& message) {
  if (message.window == kNoWindow) return;
  // The tray's notification is the window system's word to the window, as a Tray event.
  if (Event tray; message.message == kWmTrayNotify && TrayEventFromNotification(message.wparam, message.lparam, tray)) {
    Deliver(message.window, tray);
    return;
  }
  DeliverMessage(message);
}

// Runs GLib's main loop (GTK's own work goes on meanwhile) until a model was told something
// (input, a timer, a window change), a message is posted or a window asks to be painted, at
// most that long.
void GtkUi::WaitForEvents(_dword milliseconds) {
  if (!QueueEmpty() || mQuitPending) return;
  if (milliseconds == 0) {
    g_main_context_iteration(nullptr, FALSE);
    return;
  }
  bool expired = false;
  const guint deadline = milliseconds == kWaitForever ? 0 : g_timeout_add(milliseconds, SetFlag, &expired);
  const unsigned long delivered = mDelivered;
  // Only a new request counts: a window that marks itself while it paints would never let
  // the wait begin.
  const bool paintDue = PaintDue();
  while (!expired && QueueEmpty() && !mQuitPending && mDelivered == delivered && PaintDue() == paintDue)
    g_main_context_iteration(nullptr, TRUE);
  if (deadline != 0 && !expired) g_source_remove(deadline);
}

_dword GtkUi::Tick() { return _dword(g_get_monotonic_time() / 1000); }

bool GtkUi::SetTimer(WindowId window, _dword id, _dword milliseconds) {
  if (Find(window) == nullptr) return false;
  KillTimer(window, id);
  auto* data = new TimerData{this, window, id};
  mTimers[{window, id}] = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, TimerThunk, data, DeleteTimer);
  return true;
}

void GtkUi::KillTimer(WindowId window, _dword id) {
  auto it = mTimers.find({window, id});
  if (it == mTimers.end()) return;
  g_source_remove(it->second);
  mTimers.erase(it);
}

void GtkUi::OnTimer(WindowId window, _dword id) { Deliver(window, Event::WithId(EventKind::Timer, int(id))); }

} // namespace Zolva::Ui
